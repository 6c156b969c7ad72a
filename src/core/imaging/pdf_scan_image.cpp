/*
 * Finds, without rendering, the JPEG stream that a plain scanner page consists of, by reading just
 * enough PDF syntax to check every condition. Lexer turns bytes into loose Object values. PdfFile
 * finds the newest cross-reference table through "startxref", follows /Prev to collect object
 * offsets, and resolves references and stream data when asked. FindScanJpeg walks Root, Pages and
 * the page tree with FindPage, checks rotation and boxes, parses the single content stream with
 * PlainImageContent, and checks the named image against the page size at `dpi`; the span it
 * returns points into the caller's bytes, which must outlive it.
 */
#include "imaging/pdf_scan_image.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace tallyon {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Bounds that keep a hostile file from costing time: a scanner's page needs
// none of them.
constexpr int kMaxDepth = 32;          // nesting of objects, references, page tree
constexpr int kMaxXrefSections = 64;   // /Prev chain
// Both the size of Inflate's output buffer and the largest unfiltered content stream accepted.
constexpr std::size_t kMaxContentBytes = 64 * 1024;
constexpr int kMaxTreeNodes = 100'000;  // page-tree nodes looked at: a tree that loops ends here

// The six whitespace bytes of PDF syntax, NUL included; with IsDelimiter they decide where token()
// stops.
bool IsWhite(std::uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsDelimiter(std::uint8_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}
bool IsRegular(std::uint8_t c) { return !IsWhite(c) && !IsDelimiter(c); }

// One parsed value; which fields mean anything depends on kind. Strings keep no content, since
// nothing here reads it, and a Bool keeps 1 or 0 in number. Dictionary keys and values are
// parallel vectors in file order.
struct Object {
    enum class Kind { Null, Bool, Number, Name, String, Array, Dict, Ref, Keyword } kind = Kind::Null;
    double number = 0;
    std::string text; // name (without "/"), keyword
    std::vector<Object> items;      // array items, dict values
    std::vector<std::string> keys;  // dict keys
    // Object number of a Ref; the generation is parsed but not kept.
    int refNumber = 0;
    // A stream's data, when this dictionary was followed by "stream".
    bool isStream = false;
    // Absolute offset into the file's bytes of the first data byte, after the end-of-line that
    // follows "stream".
    std::size_t streamStart = 0;

    // Linear search; with a repeated key the first occurrence wins. The pointer is valid only
    // while this object is left unchanged.
    const Object* get(std::string_view key) const
    {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
    bool isName(std::string_view name) const { return kind == Kind::Name && text == name; }
};

// Reads objects from a byte span starting at a given offset; the position is an absolute index
// into that span, so PdfFile can seek straight to offsets taken from the cross-reference table.
class Lexer {
public:
    Lexer(Bytes bytes, std::size_t position) : m_bytes(bytes), m_pos(position) {}
    std::size_t position() const { return m_pos; }
    void seek(std::size_t position) { m_pos = position; }
    // Skips whitespace and comments first, so trailing blanks and comments count as the end.
    bool atEnd() { skipWhite(); return m_pos >= m_bytes.size(); }

    void skipWhite()
    {
        while (m_pos < m_bytes.size()) {
            if (IsWhite(m_bytes[m_pos])) {
                ++m_pos;
            } else if (m_bytes[m_pos] == '%') {
                // A comment runs up to the next CR or LF; that end-of-line is then skipped as
                // whitespace.
                while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n' && m_bytes[m_pos] != '\r')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // Compares raw bytes without consuming them and without checking that the match ends at a
    // delimiter, so peek("stream") also matches a longer word.
    bool peek(std::string_view text)
    {
        skipWhite();
        return m_pos + text.size() <= m_bytes.size()
            && std::memcmp(m_bytes.data() + m_pos, text.data(), text.size()) == 0;
    }

    // One object; false when the bytes hold none.
    bool parse(Object& out, int depth = 0)
    {
        // Bounds the recursion through nested arrays and dictionaries, so deep nesting fails
        // instead of exhausting the stack.
        if (depth > kMaxDepth)
            return false;
        skipWhite();
        if (m_pos >= m_bytes.size())
            return false;
        const std::uint8_t c = m_bytes[m_pos];
        // "<<" opens a dictionary; a single "<" is a hex string.
        if (c == '<' && m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '<') {
            m_pos += 2;
            out = Object{};
            out.kind = Object::Kind::Dict;
            for (;;) {
                if (peek(">>")) {
                    m_pos += 2;
                    return true;
                }
                Object key;
                // A key that is not a name fails the whole dictionary.
                if (!parse(key, depth + 1) || key.kind != Object::Kind::Name)
                    return false;
                Object value;
                if (!parse(value, depth + 1))
                    return false;
                out.keys.push_back(std::move(key.text));
                out.items.push_back(std::move(value));
            }
        }
        if (c == '[') {
            ++m_pos;
            out = Object{};
            out.kind = Object::Kind::Array;
            for (;;) {
                if (peek("]")) {
                    ++m_pos;
                    return true;
                }
                Object item;
                if (!parse(item, depth + 1))
                    return false;
                out.items.push_back(std::move(item));
            }
        }
        if (c == '(')
            return literalString(out);
        // Skipped up to the first '>'; the hex digits are not decoded.
        if (c == '<') {
            const auto end = std::find(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), m_bytes.end(), std::uint8_t{'>'});
            if (end == m_bytes.end())
                return false;
            m_pos = static_cast<std::size_t>(end - m_bytes.begin()) + 1;
            out = Object{};
            out.kind = Object::Kind::String;
            return true;
        }
        if (c == '/') {
            ++m_pos;
            out = Object{};
            out.kind = Object::Kind::Name;
            out.text = token();
            return true;
        }
        // Delimiters that start no object, such as ")", ">", "]" or "}", give false.
        if (!IsRegular(c))
            return false;
        const std::string word = token();
        if (word.empty())
            return false;
        out = Object{};
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod must consume the whole word and the word must start like a number, so words
        // strtod also accepts, such as "inf" or "nan", become keywords.
        if (end == word.c_str() + word.size() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'
                                                  || word[0] == '+' || word[0] == '.')) {
            out.kind = Object::Kind::Number;
            out.number = value;
            // "12 0 R" is a reference.
            const std::size_t after = m_pos;
            // Only an unsigned integer can be an object number. For "12 0 R" the lookahead yields
            // Ref 12; for "12 0 obj" or "0 0 612 792" the position goes back to `after`, and the
            // second number is read again as an object of its own.
            if (word.find_first_not_of("0123456789") == std::string::npos) {
                skipWhite();
                const std::string generation = token();
                if (!generation.empty() && generation.find_first_not_of("0123456789") == std::string::npos) {
                    skipWhite();
                    if (m_pos < m_bytes.size() && m_bytes[m_pos] == 'R'
                        && (m_pos + 1 >= m_bytes.size() || !IsRegular(m_bytes[m_pos + 1]))) {
                        ++m_pos;
                        out.kind = Object::Kind::Ref;
                        // Clamped to 1e9 so that the conversion to int stays in range.
                        out.refNumber = static_cast<int>(std::min(value, 1e9));
                        return true;
                    }
                }
                m_pos = after;
            }
            return true;
        }
        if (word == "true" || word == "false") {
            out.kind = Object::Kind::Bool;
            out.number = word == "true";
        } else if (word == "null") {
            out.kind = Object::Kind::Null;
        } else {
            out.kind = Object::Kind::Keyword;
            out.text = word;
        }
        return true;
    }

    // The run of regular bytes at the position, empty when there is none; whitespace is not
    // skipped here.
    std::string token()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_bytes.size() && IsRegular(m_bytes[m_pos]))
            ++m_pos;
        return std::string(reinterpret_cast<const char*>(m_bytes.data()) + start, m_pos - start);
    }

private:
    // Called at the opening "(", which raises nesting to 1; balanced inner parentheses stay
    // inside, and the string ends at the ")" that brings nesting back to 0. A backslash skips the
    // next byte, so "\)" does not close it. False when the string is unterminated.
    bool literalString(Object& out)
    {
        int nesting = 0;
        while (m_pos < m_bytes.size()) {
            const std::uint8_t c = m_bytes[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '(')
                ++nesting;
            else if (c == ')' && --nesting == 0) {
                out = Object{};
                out.kind = Object::Kind::String;
                return true;
            }
        }
        return false;
    }

    Bytes m_bytes;
    std::size_t m_pos;
};

// Holds the file's bytes, the object-number-to-offset map and the newest trailer; resolve and
// streamData find no referenced object until open() has filled the map.
class PdfFile {
public:
    explicit PdfFile(Bytes bytes) : m_bytes(bytes) {}

    // Reads the cross-reference tables; false for anything but classic ones.
    bool open()
    {
        // "startxref" is looked for only in the last 1024 bytes, and its last occurrence is used;
        // 9 is the length of "startxref".
        const std::size_t tailStart = m_bytes.size() > 1024 ? m_bytes.size() - 1024 : 0;
        const std::string_view tail(reinterpret_cast<const char*>(m_bytes.data()) + tailStart, m_bytes.size() - tailStart);
        const std::size_t at = tail.rfind("startxref");
        if (at == std::string_view::npos)
            return false;
        Lexer lexer(m_bytes, tailStart + at + 9);
        Object offset;
        if (!lexer.parse(offset) || offset.kind != Object::Kind::Number)
            return false;
        double next = offset.number;
        for (int section = 0; section < kMaxXrefSections; ++section) {
            // The negated comparison rejects NaN as well as offsets outside the file.
            if (!(next >= 0 && next < static_cast<double>(m_bytes.size())))
                return false;
            Object trailer;
            if (!readXrefSection(static_cast<std::size_t>(next), trailer))
                return false;
            // Only the newest trailer is kept; older trailers serve only for their /Prev.
            if (section == 0)
                m_trailer = trailer;
            // Encrypted files and hybrid files with a cross-reference stream
            // are the renderer's business.
            if (trailer.get("Encrypt") || trailer.get("XRefStm"))
                return false;
            const Object* prev = trailer.get("Prev");
            if (!prev)
                return true;
            if (prev->kind != Object::Kind::Number)
                return false;
            next = prev->number;
        }
        // Reached when the chain has more than kMaxXrefSections sections, as a chain that loops
        // does.
        return false;
    }

    const Object& trailer() const { return m_trailer; }

    // The object a reference stands for (the object itself otherwise).
    bool resolve(const Object& object, Object& out, int depth = 0)
    {
        if (object.kind != Object::Kind::Ref) {
            out = object;
            return true;
        }
        if (depth > kMaxDepth)
            return false;
        const auto found = m_offsets.find(object.refNumber);
        if (found == m_offsets.end())
            return false;
        Lexer lexer(m_bytes, found->second);
        Object number, generation, keyword;
        if (!lexer.parse(number) || !lexer.parse(generation) || !lexer.parse(keyword) || keyword.text != "obj"
            || number.number != object.refNumber)
            return false;
        if (!lexer.parse(out))
            return false;
        if (out.kind == Object::Kind::Ref)
            return resolve(Object(out), out, depth + 1);
        if (out.kind == Object::Kind::Dict && lexer.peek("stream")) {
            // 6 is the length of "stream"; an optional CR and then an optional LF are skipped, so
            // "stream\r\n" and "stream\n" both put streamStart on the first data byte.
            std::size_t p = lexer.position() + 6;
            if (p < m_bytes.size() && m_bytes[p] == '\r')
                ++p;
            if (p < m_bytes.size() && m_bytes[p] == '\n')
                ++p;
            out.isStream = true;
            out.streamStart = p;
        }
        return true;
    }

    // The raw data of a stream object, by its /Length.
    std::optional<Bytes> streamData(const Object& stream, int depth = 0)
    {
        // /Length may be a reference to a number object. The range test keeps the view inside the
        // file: with 1000 bytes, streamStart 900 and length 150, it is rejected. A fractional
        // length is truncated.
        if (!stream.isStream || !stream.get("Length"))
            return std::nullopt;
        Object length;
        if (!resolve(*stream.get("Length"), length, depth + 1) || length.kind != Object::Kind::Number)
            return std::nullopt;
        if (!(length.number >= 0) || stream.streamStart > m_bytes.size()
            || length.number > static_cast<double>(m_bytes.size() - stream.streamStart))
            return std::nullopt;
        return m_bytes.subspan(stream.streamStart, static_cast<std::size_t>(length.number));
    }

private:
    // Reads "xref", then subsections of "first count" each followed by count 20-byte entries,
    // until "trailer" and its dictionary. In an entry, the first 10 bytes are the offset and byte
    // 17 is the type, 'n' in use or 'f' free.
    bool readXrefSection(std::size_t offset, Object& trailer)
    {
        Lexer lexer(m_bytes, offset);
        if (!lexer.peek("xref"))
            return false;
        lexer.seek(lexer.position() + 4);
        for (;;) {
            if (lexer.peek("trailer")) {
                lexer.seek(lexer.position() + 7);
                return lexer.parse(trailer) && trailer.kind == Object::Kind::Dict;
            }
            Object first, count;
            if (!lexer.parse(first) || !lexer.parse(count) || first.kind != Object::Kind::Number
                || count.kind != Object::Kind::Number || first.number < 0 || count.number < 0 || first.number > 1e9)
                return false;
            lexer.skipWhite();
            std::size_t p = lexer.position();
            const auto n = static_cast<std::size_t>(count.number);
            // All n entries must fit in the bytes left before any is read, so entry[17] stays
            // inside the file; 100 bytes left allow 5 entries.
            if (n > (m_bytes.size() - p) / 20)
                return false;
            for (std::size_t i = 0; i < n; ++i, p += 20) {
                const char* entry = reinterpret_cast<const char*>(m_bytes.data()) + p;
                const int number = static_cast<int>(first.number) + static_cast<int>(i);
                // Entries of newer sections (read first) win.
                if (entry[17] == 'n' && !m_offsets.count(number))
                    m_offsets[number] = static_cast<std::size_t>(std::strtoull(std::string(entry, 10).c_str(), nullptr, 10));
                else if (entry[17] == 'f')
                    m_offsets.emplace(number, SIZE_MAX);
            }
            // Continues after the entries, at the next subsection header or "trailer".
            lexer.seek(p);
        }
    }

    Bytes m_bytes;
    std::map<int, std::size_t> m_offsets;
    Object m_trailer;
};

// Page `index` (0-based) of the page tree, with the inherited attributes
// filled in.
bool FindPage(PdfFile& pdf, const Object& node, int& index, Object inherited, Object& page, int depth, int& budget)
{
    // Depth-first walk: index drops by one for each leaf passed and by /Count for each subtree
    // skipped, and the leaf reached at index 0 is the page. For page 5 (index 4) under kids of
    // Count 3 and 4, the first is skipped (index 1) and the second entered. budget is shared by
    // the whole walk.
    if (depth > kMaxDepth || --budget < 0) {
        index = -1; // give up the whole search
        return false;
    }
    // `inherited` is a copy, so attributes added here reach only this node's descendants, never
    // its siblings.
    for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"})
        if (const Object* value = node.get(key)) {
            inherited.keys.push_back(key);
            inherited.items.push_back(*value);
        }
    const Object* kids = node.get("Kids");
    if (!kids) {
        // A leaf that is not the target only uses up one index.
        if (index != 0) {
            --index;
            return false;
        }
        // The nearest ancestor's value wins: the list runs from the root down.
        page = node;
        // Walking backwards adds the deepest ancestor's entry first; outer entries with the same
        // key then find it present and are skipped.
        for (std::size_t i = inherited.keys.size(); i-- > 0;)
            if (!page.get(inherited.keys[i])) {
                page.keys.push_back(inherited.keys[i]);
                page.items.push_back(inherited.items[i]);
            }
        return true;
    }
    Object list;
    if (!pdf.resolve(*kids, list) || list.kind != Object::Kind::Array)
        return false;
    for (const Object& kid : list.items) {
        Object child;
        if (!pdf.resolve(kid, child) || child.kind != Object::Kind::Dict)
            return false;
        const Object* count = child.get("Count");
        // /Count is used to skip only for an intermediate node with a sane number; otherwise the
        // walk descends and counts leaves itself.
        if (child.get("Kids") && count && count->kind == Object::Kind::Number && count->number >= 0
            && count->number <= 1e9 && index >= count->number) {
            index -= static_cast<int>(count->number);
            continue;
        }
        if (FindPage(pdf, child, index, inherited, page, depth + 1, budget))
            return true;
        // A negative index means the depth or budget ran out, which ends the whole walk.
        if (index < 0)
            return false;
    }
    return false;
}

// Resolves references, so a value like "/Width 12 0 R" is accepted.
bool Number(PdfFile& pdf, const Object* object, double& out)
{
    Object value;
    if (!object || !pdf.resolve(*object, value) || value.kind != Object::Kind::Number)
        return false;
    out = value.number;
    return true;
}

// A box as [x0 y0 x1 y1].
bool Box(PdfFile& pdf, const Object* object, double box[4])
{
    Object value;
    if (!object || !pdf.resolve(*object, value) || value.kind != Object::Kind::Array || value.items.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Number(pdf, &value.items[static_cast<std::size_t>(i)], box[i]))
            return false;
    return true;
}

// The only filter of a stream: "" none, the filter's name, or "?" for
// anything more.
std::string SingleFilter(PdfFile& pdf, const Object& stream)
{
    // No filter gives an empty string, so callers test with empty(); a failed resolve and a chain
    // of several filters both give "?".
    const Object* filter = stream.get("Filter");
    if (!filter)
        return {};
    Object value;
    if (!pdf.resolve(*filter, value))
        return "?";
    if (value.kind == Object::Kind::Name)
        return value.text;
    if (value.kind == Object::Kind::Array && value.items.size() == 1 && value.items[0].kind == Object::Kind::Name)
        return value.items[0].text;
    return "?";
}

std::optional<std::vector<std::uint8_t>> Inflate(Bytes data)
{
    // One inflate call with Z_FINISH into a buffer of kMaxContentBytes; data that inflates to more
    // never reaches Z_STREAM_END and gives nullopt. inflateInit expects the zlib header that
    // FlateDecode streams carry.
    std::vector<std::uint8_t> out(kMaxContentBytes);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    out.resize(produced);
    return out;
}

// The content "q a 0 0 d e f cm /Name Do Q": the matrix and the name.
bool PlainImageContent(Bytes content, double matrix[6], std::string& name)
{
    // Non-keywords are collected as operands, at most six (what cm takes), and each operator
    // consumes them. q and Q take no operands; exactly one cm must come before exactly one Do. "q
    // 1700 0 0 2200 0 0 cm /Im0 Do Q" gives that matrix and the name "Im0".
    Lexer lexer(content, 0);
    std::vector<Object> operands;
    int drawn = 0, placed = 0;
    while (!lexer.atEnd()) {
        Object token;
        if (!lexer.parse(token))
            return false;
        if (token.kind != Object::Kind::Keyword) {
            operands.push_back(std::move(token));
            if (operands.size() > 6)
                return false;
            continue;
        }
        if (token.text == "q" || token.text == "Q") {
            if (!operands.empty())
                return false;
        } else if (token.text == "cm") {
            if (operands.size() != 6 || placed++ > 0 || drawn > 0)
                return false;
            for (int i = 0; i < 6; ++i) {
                if (operands[static_cast<std::size_t>(i)].kind != Object::Kind::Number)
                    return false;
                matrix[i] = operands[static_cast<std::size_t>(i)].number;
            }
        } else if (token.text == "Do") {
            if (operands.size() != 1 || operands[0].kind != Object::Kind::Name || drawn++ > 0 || placed == 0)
                return false;
            name = operands[0].text;
        } else {
            return false;
        }
        operands.clear();
    }
    // An empty operand list rejects trailing operands with no operator.
    return drawn == 1 && operands.empty();
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

} // namespace

std::optional<Bytes> FindScanJpeg(Bytes bytes, int pageNumber, double dpi)
{
    // Page numbers below 1 and a dpi that is zero, negative or NaN are rejected at once.
    if (pageNumber < 1 || !(dpi > 0))
        return std::nullopt;
    PdfFile pdf(bytes);
    if (!pdf.open())
        return std::nullopt;
    Object catalog, pages, page;
    const Object* root = pdf.trailer().get("Root");
    if (!root || !pdf.resolve(*root, catalog) || !catalog.get("Pages") || !pdf.resolve(*catalog.get("Pages"), pages))
        return std::nullopt;
    // FindPage counts pages from 0.
    int index = pageNumber - 1;
    int budget = kMaxTreeNodes;
    if (!FindPage(pdf, pages, index, Object{}, page, 0, budget))
        return std::nullopt;

    double rotate = 0, media[4], crop[4];
    // A rotation that is a multiple of 360, such as 360 or -720, leaves the page upright; 90 is
    // rejected.
    if (page.get("Rotate") && (!Number(pdf, page.get("Rotate"), rotate) || std::fmod(rotate, 360) != 0))
        return std::nullopt;
    // With the media box at the origin, media[2] and media[3] are the page's width and height in
    // points.
    if (!Box(pdf, page.get("MediaBox"), media) || media[0] != 0 || media[1] != 0)
        return std::nullopt;
    // A crop box is accepted only when it equals the media box exactly.
    if (page.get("CropBox") && (!Box(pdf, page.get("CropBox"), crop) || !std::equal(crop, crop + 4, media)))
        return std::nullopt;
    const double width = media[2], height = media[3];

    // The content: one stream, plain or deflated.
    Object contents;
    if (!page.get("Contents") || !pdf.resolve(*page.get("Contents"), contents))
        return std::nullopt;
    // An array is accepted only with exactly one stream; the item is copied because `contents` is
    // overwritten.
    if (contents.kind == Object::Kind::Array) {
        if (contents.items.size() != 1 || !pdf.resolve(Object(contents.items[0]), contents))
            return std::nullopt;
    }
    const auto raw = pdf.streamData(contents);
    if (!raw || contents.get("DecodeParms"))
        return std::nullopt;
    std::vector<std::uint8_t> inflated;
    Bytes content = *raw;
    const std::string contentFilter = SingleFilter(pdf, contents);
    if (contentFilter == "FlateDecode") {
        auto out = Inflate(*raw);
        if (!out)
            return std::nullopt;
        inflated = std::move(*out);
        content = inflated;
    } else if (!contentFilter.empty() || raw->size() > kMaxContentBytes) {
        return std::nullopt;
    }
    double matrix[6];
    std::string name;
    if (!PlainImageContent(content, matrix, name))
        return std::nullopt;
    // At 200 dpi a pixel is 0.36 pt, so the matrix may differ from the page size by up to 0.18 pt;
    // its rotation and skew terms must be exactly zero.
    const double tolerance = 72.0 / dpi / 2; // half a rendered pixel
    if (!Near(matrix[0], width, tolerance) || matrix[1] != 0 || matrix[2] != 0 || !Near(matrix[3], height, tolerance)
        || !Near(matrix[4], 0, tolerance) || !Near(matrix[5], 0, tolerance))
        return std::nullopt;

    // The image.
    Object resources, xobjects, image;
    // The name is looked up in the page's own or inherited /Resources, through its /XObject
    // dictionary.
    if (!page.get("Resources") || !pdf.resolve(*page.get("Resources"), resources) || !resources.get("XObject")
        || !pdf.resolve(*resources.get("XObject"), xobjects) || !xobjects.get(name)
        || !pdf.resolve(*xobjects.get(name), image))
        return std::nullopt;
    Object colourSpace;
    double imageWidth = 0, imageHeight = 0, bits = 0;
    if (!image.get("Subtype") || !image.get("Subtype")->isName("Image") || SingleFilter(pdf, image) != "DCTDecode"
        || !Number(pdf, image.get("Width"), imageWidth) || !Number(pdf, image.get("Height"), imageHeight)
        || !Number(pdf, image.get("BitsPerComponent"), bits) || bits != 8 || !image.get("ColorSpace")
        || !pdf.resolve(*image.get("ColorSpace"), colourSpace)
        || !(colourSpace.isName("DeviceGray") || colourSpace.isName("DeviceRGB")))
        return std::nullopt;
    for (const char* key : {"Decode", "DecodeParms", "SMask", "Mask", "ImageMask"})
        if (image.get(key))
            return std::nullopt;
    // Exactly the size the renderer would draw the page at.
    if (!Near(imageWidth, width * dpi / 72, 1.0) || !Near(imageHeight, height * dpi / 72, 1.0))
        return std::nullopt;
    const auto jpeg = pdf.streamData(image);
    // The view must hold at least 3 bytes and start with the JPEG start marker FF D8.
    if (!jpeg || jpeg->size() < 3 || (*jpeg)[0] != 0xFF || (*jpeg)[1] != 0xD8)
        return std::nullopt;
    return jpeg;
}

} // namespace tallyon
