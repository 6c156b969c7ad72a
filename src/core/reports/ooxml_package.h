#pragma once
// An office file (.xlsx, .docx and their templates) is a zip package of XML
// parts. OoxmlPackage holds every part of one package in memory, in the order
// of the archive, so an export reads a template, edits some parts and writes a
// new package; parts it does not touch are copied as they were.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// A part made piece by piece while the package is written, so that a large
// part is never held whole.
class PartStream {
public:
    virtual ~PartStream() = default;
    // Appends the next piece of the part to `out`; false once the part is
    // complete (nothing more was appended).
    virtual bool next(std::string& out) = 0;
};
using PartStreamFactory = std::function<std::unique_ptr<PartStream>()>;

class OoxmlPackage {
public:
    // Reads a package from its bytes. BadFormat (with the reason in the detail)
    // when the bytes are not a zip archive, a part cannot be read or the parts
    // would unpack to more than kMaxUnpackedBytes.
    static Result<OoxmlPackage> Open(std::string_view bytes);

    // The content of a part by its name in the archive ("xl/workbook.xml");
    // nullptr when the package has no such part.
    const std::string* part(std::string_view name) const;
    // Whether the package holds a part of that name, stored or streamed.
    bool hasPart(std::string_view name) const;

    // Replaces a part, or adds it at the end.
    void setPart(std::string_view name, std::string content);
    // The same with a part made while the package is written: each write
    // opens a fresh stream. part() gives nullptr for it.
    void setPartStream(std::string_view name, PartStreamFactory open);
    // Removes a part; false when there is none.
    bool removePart(std::string_view name);

    std::vector<std::string> partNames() const;

    // The package as zip bytes (deflated parts, [Content_Types].xml first as
    // the template had it).
    Result<std::string> toBytes() const;
    // The same package written straight to `file` (replaced when it exists);
    // streamed parts pass through in pieces, and the file is flushed to disk.
    // WriteFailed when it cannot be written; a failed write leaves `file` as
    // it was.
    Result<void> writeTo(const std::filesystem::path& file) const;

    // Report templates are small; more than this unpacked is a damaged or
    // hostile file, not a template.
    static constexpr std::size_t kMaxUnpackedBytes = 64u << 20;

    // The parts as the writers see them (internal to the package code).
    struct PartView {
        const std::string* name;
        const std::string* content;
        const PartStreamFactory* stream; // nullptr for a part held whole
    };

private:
    std::vector<PartView> partViews() const;

    struct Part {
        std::string name;
        std::string content;
        PartStreamFactory stream; // when set, the content comes from it
    };
    std::vector<Part> m_parts;
};

// The target of a relationship, resolved against the folder of the part that
// owns the relationships: ResolvePartName("xl/workbook.xml", "worksheets/sheet1.xml")
// is "xl/worksheets/sheet1.xml"; an absolute target ("/xl/styles.xml") drops
// its slash; ".." steps up.
std::string ResolvePartName(std::string_view sourcePart, std::string_view target);

// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartName(std::string_view sourcePart);

// Changes the content type of `partName` in [Content_Types].xml (an Override
// element; added when missing). BadFormat when the content-types part is
// missing or malformed.
Result<void> SetContentType(OoxmlPackage& package, std::string_view partName,
                            std::string_view contentType);

} // namespace tallyon
