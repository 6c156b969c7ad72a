#pragma once
// XML helpers of the office-file code (internal to reports/: it includes
// pugixml, which the core links privately).

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "common/result.h"

namespace tallyon {

// Parses a part; BadFormat with the parser's message when it is not XML.
Result<void> LoadXml(std::string_view text, pugi::xml_document& document);

// The document as text, unindented, with its XML declaration.
std::string SaveXml(const pugi::xml_document& document);

// The element name without its namespace prefix ("w:tbl" -> "tbl").
std::string_view LocalName(const pugi::xml_node& node);
std::string_view LocalName(std::string_view qualified);

// `local` with the namespace prefix that `like` uses ("w:" + local).
std::string QualifiedName(const pugi::xml_node& like, std::string_view local);

// Sets (or adds) an attribute.
void SetAttribute(pugi::xml_node node, std::string_view name, std::string_view value);

// Text that XML 1.0 can carry: invalid UTF-8 bytes become U+FFFD, control
// characters other than tab, line feed and carriage return are dropped.
std::string CleanXmlText(std::string_view text);

// Appends `text` (already clean) escaped for element content or an attribute.
void AppendEscaped(std::string& out, std::string_view text);

} // namespace tallyon
