/*
 * Reads a zip office package into memory as an ordered list of named parts, lets callers replace,
 * add, stream or remove parts by name, and writes the result back as zip bytes or straight to a
 * file. Open copies every non-folder entry into a Part, capping the total unpacked size. toBytes
 * and writeTo both take pointer views of the parts and hand them to AddParts. AddParts gives
 * libzip a non-copying buffer source for each held part and a StreamSource callback for each
 * streamed part. libzip reads those sources only inside zip_close, so the views point into m_parts
 * until the write returns. Free helpers resolve relationship targets, name relationship parts and
 * set content types in [Content_Types].xml.
 */
#include "reports/ooxml_package.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/text.h"
#include "reports/xml_support.h"

namespace tallyon {
namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
// Compression level of written parts: the usual default of zip tools.
constexpr zip_uint32_t kDeflateLevel = 6;
// Streamed parts are the large ones (a sheet of every examinee's answers):
// deflating them at the default level would take most of an export's time.
// The fastest level costs them about a third more bytes.
constexpr zip_uint32_t kStreamDeflateLevel = 1;

// Discards rather than closes: Open only reads the archive, so nothing needs writing back.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Every failure while reading a package is reported as BadFormat.
Failure PackageFailure(std::string detail)
{
    return MakeFailure(FailureCode::BadFormat, std::move(detail));
}

// zip_error_strerror may give no text; a fixed message stands in so callers always get a reason.
std::string ZipErrorText(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

// A libzip source reading a streamed part: pieces from the stream, handed out
// as libzip asks for bytes.
struct StreamSource {
    // Points at the factory held in the owning Part, so the package must outlive the archive
    // write.
    const PartStreamFactory* open = nullptr;
    std::unique_ptr<PartStream> stream;
    // The current piece; offset counts how much of it libzip has already taken.
    std::string piece;
    std::size_t offset = 0;
    // Set once the stream has ended or could not be made; read then returns only what is left of
    // the piece.
    bool done = false;
    // Holds the last error for ZIP_SOURCE_ERROR; initialised by AddParts and released on
    // ZIP_SOURCE_FREE.
    zip_error_t error;

    // libzip's single entry point for this source. Once zip_source_function succeeds, the
    // heap-allocated state belongs to libzip and is deleted here on ZIP_SOURCE_FREE.
    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<StreamSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Each open calls the factory again, so a reopened source starts the part from its
            // first piece.
            self->stream = (*self->open)();
            self->piece.clear();
            self->offset = 0;
            // A factory that returns no stream gives an empty part rather than a failure.
            self->done = !self->stream;
            return 0;
        case ZIP_SOURCE_READ: return self->read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            self->stream.reset();
            // Assigning a fresh string releases the piece's memory, which clear() would keep as
            // capacity.
            self->piece = std::string();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            // No size or CRC flags are marked valid, so libzip treats the size as unknown and
            // computes it while reading.
            zip_stat_init(stat); // the size is not known before the part is made
            return 0;
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&self->error);
            delete self;
            return 0;
        // Only the readable commands are offered, so libzip reads the part once, front to back,
        // without seeking.
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
        default: zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

    // Fills up to `length` bytes across as many pieces as needed and returns fewer only once the
    // stream has ended; a return of 0 tells libzip the part is complete. Example: length 10 and a
    // 7-byte piece with offset 5 copy 2 bytes, then fetch the next piece and copy up to 8 more.
    zip_int64_t read(char* data, zip_uint64_t length)
    {
        zip_uint64_t given = 0;
        while (given < length) {
            if (offset == piece.size()) {
                if (done)
                    break;
                piece.clear();
                offset = 0;
                // The piece is emptied first because next() appends; a true result with an empty
                // piece simply loops for another.
                done = !stream->next(piece);
                continue;
            }
            const std::size_t n = std::min<std::size_t>(piece.size() - offset, length - given);
            std::copy_n(piece.data() + offset, n, data + given);
            offset += n;
            given += n;
        }
        return static_cast<zip_int64_t>(given);
    }
};

// Adds every part to an archive opened for writing; "" or the reason.
std::string AddParts(zip_t* archive, const std::vector<OoxmlPackage::PartView>& parts)
{
    for (const OoxmlPackage::PartView& part : parts) {
        zip_source_t* source = nullptr;
        if (part.stream) {
            // Freed here only when libzip refuses the source; otherwise the Callback frees it.
            auto* state = new StreamSource;
            state->open = part.stream;
            zip_error_init(&state->error);
            source = zip_source_function(archive, StreamSource::Callback, state);
            if (!source) {
                zip_error_fini(&state->error);
                delete state;
            }
        } else {
            // With freep 0 the buffer is not copied, so the part's content must stay unchanged
            // until zip_close has read it.
            source = zip_source_buffer(archive, part.content->data(), part.content->size(), 0);
        }
        if (!source)
            return "cannot add part " + *part.name;
        const zip_int64_t index = zip_file_add(archive, part.name->c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The source was not taken by the archive, so it is freed here; for a streamed part
            // this also deletes its StreamSource.
            zip_source_free(source);
            return "cannot add part " + *part.name + ": " + zip_strerror(archive);
        }
        // Set per entry: streamed parts use the faster level, held parts the usual one.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 part.stream ? kStreamDeflateLevel : kDeflateLevel);
    }
    return {};
}

} // namespace

// The views point into m_parts and are valid only while no part is added, removed or replaced;
// stream is null for a held part.
std::vector<OoxmlPackage::PartView> OoxmlPackage::partViews() const
{
    std::vector<PartView> views;
    for (const Part& part : m_parts)
        views.push_back(PartView{&part.name, &part.content, part.stream ? &part.stream : nullptr});
    return views;
}

Result<OoxmlPackage> OoxmlPackage::Open(std::string_view bytes)
{
    if (bytes.empty())
        return PackageFailure("not an office file: the file is empty");
    zip_error_t error;
    zip_error_init(&error);
    // The source wraps the caller's bytes without copying. This is safe only because every part is
    // copied out before Open returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return PackageFailure("cannot read the package: " + text);
    }
    ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The archive did not take the source, so it is still ours to free.
        zip_source_free(source);
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return PackageFailure("not an office file (zip archive): " + text);
    }
    zip_error_fini(&error);

    OoxmlPackage package;
    std::size_t unpacked = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Both name and size are required, because the size is used to allocate the content before
        // reading.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return PackageFailure("cannot read entry " + std::to_string(index) + " of the package");
        const std::string name = stat.name;
        // Zip folder entries have names ending in '/' and carry no content.
        if (name.empty() || name.back() == '/')
            continue; // a folder entry
        // Written as a subtraction so the check cannot overflow, since `unpacked` never exceeds
        // the limit. Example: with 60 MB already unpacked, a 5 MB entry fails because 5 MB exceeds
        // the 4 MB left.
        if (stat.size > kMaxUnpackedBytes - unpacked)
            return PackageFailure("the package unpacks to more than "
                                  + std::to_string(kMaxUnpackedBytes >> 20) + " MB");
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file)
            return PackageFailure("cannot open part " + name + " of the package");
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        zip_int64_t done = 0;
        // Reads until the buffer is full; a return of 0 (end) or -1 (error) stops the loop early.
        while (done < static_cast<zip_int64_t>(content.size())) {
            const zip_int64_t got = zip_fread(file.get(), content.data() + done,
                                              content.size() - static_cast<std::size_t>(done));
            if (got <= 0)
                break;
            done += got;
        }
        char extra = 0;
        // The data must fill exactly the stated size, and one further read must yield nothing, so
        // an entry shorter or longer than its header says is rejected.
        if (done != static_cast<zip_int64_t>(content.size()) || zip_fread(file.get(), &extra, 1) != 0)
            return PackageFailure("part " + name + " of the package is damaged");
        unpacked += content.size();
        package.m_parts.push_back(Part{name, std::move(content), nullptr});
    }
    return package;
}

// Linear search by exact name. A streamed part gives nullptr even though hasPart reports it.
const std::string* OoxmlPackage::part(std::string_view name) const
{
    for (const Part& part : m_parts)
        if (part.name == name)
            return part.stream ? nullptr : &part.content;
    return nullptr;
}

bool OoxmlPackage::hasPart(std::string_view name) const
{
    return std::any_of(m_parts.begin(), m_parts.end(), [&](const Part& part) { return part.name == name; });
}

// A replaced part keeps its position in the archive, and clearing the stream turns a streamed part
// back into a held one.
void OoxmlPackage::setPart(std::string_view name, std::string content)
{
    for (Part& part : m_parts) {
        if (part.name == name) {
            part.content = std::move(content);
            part.stream = nullptr;
            return;
        }
    }
    m_parts.push_back(Part{std::string(name), std::move(content), nullptr});
}

// The old content is dropped so a part that becomes streamed no longer holds memory.
void OoxmlPackage::setPartStream(std::string_view name, PartStreamFactory open)
{
    for (Part& part : m_parts) {
        if (part.name == name) {
            part.content = std::string();
            part.stream = std::move(open);
            return;
        }
    }
    m_parts.push_back(Part{std::string(name), std::string(), std::move(open)});
}

// Removes only the first part with that name.
bool OoxmlPackage::removePart(std::string_view name)
{
    const auto it = std::find_if(m_parts.begin(), m_parts.end(),
                                 [&](const Part& part) { return part.name == name; });
    if (it == m_parts.end())
        return false;
    m_parts.erase(it);
    return true;
}

std::vector<std::string> OoxmlPackage::partNames() const
{
    std::vector<std::string> names;
    for (const Part& part : m_parts)
        names.push_back(part.name);
    return names;
}

Result<std::string> OoxmlPackage::toBytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty in-memory source that the archive is written into.
    zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!output) {
        zip_error_fini(&error);
        return MakeFailure(FailureCode::WriteFailed, "cannot create the package in memory");
    }
    zip_t* archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(output);
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return MakeFailure(FailureCode::WriteFailed, "cannot create the package: " + text);
    }
    zip_error_fini(&error);
    // Adds a reference so zip_close does not free the buffer; each path below then drops that
    // reference exactly once.
    zip_source_keep(output); // the bytes are read back after the archive is closed

    // Discards the unfinished archive first, then drops the extra reference on the output buffer.
    auto fail = [&](std::string detail) -> Result<std::string> {
        zip_discard(archive);
        zip_source_free(output);
        return MakeFailure(FailureCode::WriteFailed, std::move(detail));
    };
    if (const std::string failure = AddParts(archive, partViews()); !failure.empty())
        return fail(failure);
    if (zip_close(archive) != 0)
        return fail(std::string("cannot write the package: ") + zip_strerror(archive));

    std::string bytes;
    // The output source is reopened for reading the bytes zip_close wrote into it.
    if (zip_source_open(output) != 0) {
        zip_source_free(output);
        return MakeFailure(FailureCode::WriteFailed, "cannot read the written package");
    }
    // Seeking to the end and telling gives the archive's size; the position is then rewound for
    // the read.
    zip_source_seek(output, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(output);
    zip_source_seek(output, 0, SEEK_SET);
    // A size of 0 or a failed tell leaves the result empty rather than reading.
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        if (zip_source_read(output, bytes.data(), bytes.size()) != size) {
            zip_source_close(output);
            zip_source_free(output);
            return MakeFailure(FailureCode::WriteFailed, "cannot read the written package");
        }
    }
    zip_source_close(output);
    zip_source_free(output);
    return bytes;
}

Result<void> OoxmlPackage::writeTo(const std::filesystem::path& file) const
{
    int errorCode = 0;
    // libzip writes a temporary file beside `file` and renames it over `file`
    // when the archive is closed.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot create the package: " + text);
    }
    if (const std::string failure = AddParts(archive, partViews()); !failure.empty()) {
        zip_discard(archive);
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + failure);
    }
    if (zip_close(archive) != 0) {
        // When zip_close fails the archive is still open, so its error text is copied before
        // zip_discard frees it.
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot write the package: " + text);
    }
    // Flushed to disk like every other save, so a crash cannot leave an
    // empty or half-written file under the name.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // fsync on a fresh read-only descriptor flushes the file that zip_close renamed into place.
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!flushed)
        return MakeFailure(FailureCode::WriteFailed, file.string() + ": cannot flush the package to disk");
    // Syncing the directory makes the rename itself durable. This step is attempted only; its
    // failure does not fail the save.
    const int dir = ::open(file.has_parent_path() ? file.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Splits both paths into segments, dropping empty and "." segments; ".." removes the previous
// segment but never rises above the package root. Example: ("xl/worksheets/sheet1.xml",
// "../media/a.png") gives [xl, worksheets], then [xl, media, a.png], so the result is
// "xl/media/a.png".
std::string ResolvePartName(std::string_view sourcePart, std::string_view target)
{
    std::vector<std::string> segments;
    auto push = [&](std::string_view path) {
        std::size_t start = 0;
        // Using <= processes the segment after the last slash too; start then passes size() and
        // the loop ends.
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string_view::npos)
                end = path.size();
            const std::string_view segment = path.substr(start, end - start);
            if (segment == "..") {
                if (!segments.empty())
                    segments.pop_back();
            } else if (!segment.empty() && segment != ".") {
                segments.emplace_back(segment);
            }
            start = end + 1;
        }
    };
    if (!target.empty() && target.front() == '/') {
        push(target.substr(1));
    } else {
        // A source part with no slash sits at the root, so only the target's own segments count.
        const std::size_t slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos)
            push(sourcePart.substr(0, slash));
        push(target);
    }
    std::string name;
    for (const std::string& segment : segments) {
        if (!name.empty())
            name += '/';
        name += segment;
    }
    return name;
}

// A root-level part gets "_rels/<name>.rels"; otherwise "_rels/" is inserted after the last slash.
std::string RelationshipsPartName(std::string_view sourcePart)
{
    const std::size_t slash = sourcePart.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(sourcePart) + ".rels";
    return std::string(sourcePart.substr(0, slash + 1)) + "_rels/"
           + std::string(sourcePart.substr(slash + 1)) + ".rels";
}

Result<void> SetContentType(OoxmlPackage& package, std::string_view partName, std::string_view contentType)
{
    const std::string* types = package.part(kContentTypesPart);
    if (!types)
        return PackageFailure("the package has no [Content_Types].xml");
    pugi::xml_document document;
    if (auto loaded = LoadXml(*types, document); !loaded)
        return loaded.error();
    pugi::xml_node root = document.document_element();
    // Override PartName values are absolute, so the stored name gets a leading slash.
    const std::string wanted = "/" + std::string(partName);
    pugi::xml_node found;
    for (pugi::xml_node node : root.children()) {
        // Matched ignoring case, so an existing entry written with different capitals is updated
        // rather than duplicated.
        if (LocalName(node) == "Override" && EqualsIgnoreCase(node.attribute("PartName").value(), wanted)) {
            found = node;
            break;
        }
    }
    if (!found) {
        found = root.append_child(QualifiedName(root, "Override").c_str());
        found.append_attribute("PartName") = wanted.c_str();
    }
    SetAttribute(found, "ContentType", contentType);
    package.setPart(kContentTypesPart, SaveXml(document));
    return {};
}

} // namespace tallyon
