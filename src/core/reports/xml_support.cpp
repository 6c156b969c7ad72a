/*
 * Thin helpers around pugixml for the report code. LoadXml parses text into a document the caller
 * owns, and SaveXml turns a document back into one unindented UTF-8 string. The name helpers split
 * and rebuild namespace prefixes, so new elements can copy the prefix that an existing node uses.
 * When text is written by hand, CleanXmlText runs first and AppendEscaped second.
 */
#include "reports/xml_support.h"



namespace tallyon {

Result<void> LoadXml(std::string_view text, pugi::xml_document& document)
{
    // The declaration node is kept, and a whitespace-only text node survives when it is an
    // element's only child.
    const pugi::xml_parse_result parsed = document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single,
        pugi::encoding_utf8);
    // The offset counts bytes from the start of `text`, so the message points into the caller's
    // buffer.
    if (!parsed)
        return MakeFailure(FailureCode::BadFormat,
                           std::string("malformed XML at byte ") + std::to_string(parsed.offset) + ": "
                               + parsed.description());
    // A parse that succeeds but yields no root element is still rejected.
    if (!document.document_element())
        return MakeFailure(FailureCode::BadFormat, "XML part without a root element");
    return {};
}

namespace {

// Collects the chunks that pugixml emits during save into one string, in the order they arrive.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

} // namespace

std::string SaveXml(const pugi::xml_document& document)
{
    StringWriter writer;
    // An empty indent and raw formatting write the nodes back to back, with no whitespace added.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.text);
}

// Only the first colon splits, so "a:b:c" gives "b:c". A name with no colon comes back whole.
std::string_view LocalName(std::string_view qualified)
{
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view LocalName(const pugi::xml_node& node)
{
    return LocalName(std::string_view(node.name()));
}

// The prefix is copied together with its colon: `like` named "w:tbl" and local "tr" give "w:tr",
// while an unprefixed `like` gives just "tr".
std::string QualifiedName(const pugi::xml_node& like, std::string_view local)
{
    const std::string_view name = like.name();
    const std::size_t colon = name.find(':');
    std::string qualified = colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
    qualified += local;
    return qualified;
}

void SetAttribute(pugi::xml_node node, std::string_view name, std::string_view value)
{
    // The copies give pugixml the NUL-terminated strings it needs, because a string_view need not
    // end in one. An existing attribute is updated in place, so no duplicate is added and its
    // position stays.
    const std::string key(name);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute)
        attribute = node.append_attribute(key.c_str());
    attribute.set_value(std::string(value).c_str());
}

std::string CleanXmlText(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    // A valid sequence is copied byte for byte. Each byte that cannot start one becomes its own
    // replacement character, so the overlong "\xE0\x80\x80" fails on its code and yields three
    // replacements, one per byte.
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r')
                clean += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 leave length at 0, which makes
        // them invalid. Excluding 0xC0 and 0xC1 already rules out overlong two-byte forms.
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07u; }
        // A sequence cut off by the end of the text is invalid. Only its lead byte is replaced in
        // this pass, and its remaining bytes are replaced on later passes.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates, values beyond Unicode and the two
        // non-characters XML forbids.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF
                      || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF))
            valid = false;
        if (valid) {
            clean.append(text.substr(i, length));
            i += length;
        } else {
            clean += kReplacement;
            ++i;
        }
    }
    return clean;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A raw carriage return would be normalised away by an XML parser, but this character
        // reference survives. Single quotes pass through unchanged, so attributes built with this
        // must use double quotes.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

} // namespace tallyon
