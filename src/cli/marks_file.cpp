/*
 * Turns the text of a marks file into CardMarks in two passes. First, a small recursive-descent
 * JSON parser builds a tree of Json values, each tagged with the line it starts on. Then
 * ParseMarksJson walks the keys of the root object and checks the shape and range of each value.
 * An error in either pass returns a failure naming a line, and the first error ends the whole
 * parse.
 */
#include "cli/marks_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tallyon::cli {

namespace {

// Deeper nesting than a marks file needs is refused, so hostile input cannot
// exhaust the stack.
constexpr int kMaxDepth = 16;

struct Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::vector<std::pair<std::string, Json>>;
struct Json {
    // Arrays and objects are held through shared_ptr, so copying a Json shares its children
    // instead of duplicating them; an object keeps its pairs in document order, repeated keys
    // included.
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>> value;
    // The line of the value's first character, used in every error message about that value.
    int line = 1;
};

class Parser {
public:
    // Only a view is kept, so the text must outlive the parser.
    explicit Parser(std::string_view text) : m_text(text) {}

    bool parseDocument(Json& out)
    {
        if (!parseValue(out, 0))
            return false;
        skipBlanks();
        if (m_pos != m_text.size())
            return fail("unexpected text after the end of the document");
        return true;
    }
    const std::string& error() const { return m_error; }

private:
    // Keeps only the first message. Every caller returns false at once, so the reported error is
    // the innermost failure, which is the one found first.
    bool fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }
    // This is the only place that counts lines. A raw newline inside a string is refused as a
    // control character, so m_line cannot miss one.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
    }
    // Matches the word without looking at what follows, so "trueX" passes here and fails later as
    // unexpected text or a missing ',' or ']'.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }
    bool parseValue(Json& out, int depth)
    {
        // A value more than kMaxDepth levels below the root fails before any recursion into it.
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        skipBlanks();
        // Taken after the blanks are skipped, so the line is where the value itself begins.
        out.line = m_line;
        if (m_pos >= m_text.size())
            return fail("unexpected end of the document");
        const char c = m_text[m_pos];
        if (c == '{')
            return parseObject(out, depth);
        if (c == '[')
            return parseArray(out, depth);
        if (c == '"') {
            std::string s;
            if (!parseString(s))
                return false;
            out.value = std::move(s);
            return true;
        }
        if (literal("true")) { out.value = true; return true; }
        if (literal("false")) { out.value = false; return true; }
        if (literal("null")) { out.value = nullptr; return true; }
        // A leading '+' or '.' is not taken as a number and ends up as an unexpected character.
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return parseNumber(out);
        return fail(std::string("unexpected character '") + c + "'");
    }
    bool parseNumber(Json& out)
    {
        const std::size_t start = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        // Collects every character that could belong to a number and lets strtod decide. For
        // "1.2.3", strtod stops at the second dot, the end check fails and the number is refused;
        // a lone "-" fails the same way.
        while (m_pos < m_text.size()
               && (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.' || m_text[m_pos] == 'e'
                   || m_text[m_pos] == 'E' || m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            ++m_pos;
        const std::string number(m_text.substr(start, m_pos - start));
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (end != number.c_str() + number.size())
            return fail("malformed number '" + number + "'");
        out.value = value;
        return true;
    }
    bool parseString(std::string& out)
    {
        // Called with m_pos on the opening quote; on success m_pos ends just past the closing
        // quote. Bytes 0x80 and above are copied unchanged.
        ++m_pos; // the opening quote
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte falls through to the unterminated-string failure.
            if (m_pos >= m_text.size())
                break;
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (m_pos + 4 > m_text.size())
                    return fail("short \\u escape");
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = m_text[m_pos++];
                    if (!std::isxdigit(static_cast<unsigned char>(h)))
                        return fail("malformed \\u escape");
                    // Maps each hex digit to 0..15 in either letter case; for example "00e9" gives
                    // 0xE9.
                    code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                }
                // Marks files hold digits; anything else only needs to survive.
                if (code < 0x80) {
                    // The code is written as UTF-8: 0xE9 falls in the two-byte range and becomes
                    // C3 A9.
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default: return fail(std::string("unknown escape \\") + e);
            }
        }
        return fail("unterminated string");
    }
    bool parseArray(Json& out, int depth)
    {
        ++m_pos;
        // The empty list is handled apart, because the loop below requires at least one value.
        auto array = std::make_shared<JsonArray>();
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            out.value = array;
            return true;
        }
        for (;;) {
            Json element;
            if (!parseValue(element, depth + 1))
                return false;
            array->push_back(std::move(element));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') { ++m_pos; continue; }
            if (m_pos < m_text.size() && m_text[m_pos] == ']') { ++m_pos; break; }
            // A trailing comma as in [1,] reaches parseValue on ']' and fails there as an
            // unexpected character.
            return fail("expected ',' or ']' in a list");
        }
        out.value = array;
        return true;
    }
    bool parseObject(Json& out, int depth)
    {
        ++m_pos;
        auto object = std::make_shared<JsonObject>();
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            out.value = object;
            return true;
        }
        for (;;) {
            skipBlanks();
            // After a comma a key is required, so {"a": 1,} fails here.
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("expected a quoted key");
            std::string key;
            if (!parseString(key))
                return false;
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return fail("expected ':' after the key \"" + key + "\"");
            ++m_pos;
            Json value;
            if (!parseValue(value, depth + 1))
                return false;
            object->emplace_back(std::move(key), std::move(value));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') { ++m_pos; continue; }
            if (m_pos < m_text.size() && m_text[m_pos] == '}') { ++m_pos; break; }
            return fail("expected ',' or '}' in an object");
        }
        out.value = object;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

// The message names the line where the offending value starts, not where parsing stopped.
Failure Bad(const Json& at, const std::string& what)
{
    return MakeFailure(FailureCode::BadFormat, "line " + std::to_string(at.line) + ": " + what);
}

// Returns null for any value that is not a list; the pointer stays valid only while the Json it
// came from lives.
const JsonArray* AsArray(const Json& j)
{
    const auto* p = std::get_if<std::shared_ptr<JsonArray>>(&j.value);
    return p ? p->get() : nullptr;
}

} // namespace

Result<CardMarks> ParseMarksJson(std::string_view text)
{
    // The size is checked before parsing, which bounds the work the parser can be made to do.
    if (text.size() > kMaxMarksFileBytes)
        return MakeFailure(FailureCode::TooLarge, "the marks file is larger than 1 MiB");
    Parser parser(text);
    Json root;
    if (!parser.parseDocument(root))
        return MakeFailure(FailureCode::BadFormat, parser.error());
    const auto* object = std::get_if<std::shared_ptr<JsonObject>>(&root.value);
    if (!object)
        return Bad(root, "the marks file must hold one object {...}");

    CardMarks marks;
    // Keys are read in document order. A repeated "exam_number" replaces the earlier one, a
    // repeated "answers" or "items" appends to the earlier list, and any other key stops the
    // parse.
    for (const auto& [key, value] : **object) {
        if (key == "exam_number") {
            const auto* s = std::get_if<std::string>(&value.value);
            if (!s)
                return Bad(value, "\"exam_number\" must be a text such as \"20261234\"");
            marks.examNumber = *s;
        } else if (key == "answers") {
            const JsonArray* answers = AsArray(value);
            if (!answers)
                return Bad(value, "\"answers\" must be a list of texts such as [\"1\", \"\", \"24\"]");
            for (const Json& answer : *answers) {
                const auto* s = std::get_if<std::string>(&answer.value);
                if (!s)
                    return Bad(answer, "every answer must be a text of option digits, \"\" when unanswered");
                // An empty text passes this loop and stands for an unanswered question; "24"
                // passes because each character is checked on its own.
                for (const char c : *s)
                    if (c < '1' || c > '9')
                        return Bad(answer, "the answer \"" + *s + "\" holds something other than option digits 1..9");
                marks.answers.push_back(*s);
            }
        } else if (key == "items") {
            const JsonArray* items = AsArray(value);
            if (!items)
                return Bad(value, "\"items\" must be a list of items, each a list of fields, each a list of option numbers");
            for (const Json& item : *items) {
                const JsonArray* fields = AsArray(item);
                if (!fields)
                    return Bad(item, "every item must be a list of fields such as [[1], [3]]");
                // Entries are added before their contents are checked; a failure returns no marks
                // at all, so a half-filled entry is never seen.
                auto& itemMarks = marks.itemOptions.emplace_back();
                for (const Json& field : *fields) {
                    const JsonArray* options = AsArray(field);
                    if (!options)
                        return Bad(field, "every field must be a list of option numbers such as [2]");
                    auto& fieldMarks = itemMarks.emplace_back();
                    for (const Json& option : *options) {
                        const auto* n = std::get_if<double>(&option.value);
                        // Written as a negated range so that a value outside it fails, including
                        // the infinity strtod gives for "1e999"; 2.5 fails the whole-number test,
                        // while 3.0 or 3e0 is accepted as 3.
                        if (!n || !(*n >= 1 && *n <= 41) || *n != std::floor(*n))
                            return Bad(option, "an option number must be a whole number from 1 to 41");
                        fieldMarks.push_back(static_cast<int>(*n));
                    }
                }
            }
        } else {
            return Bad(value, "unknown key \"" + key + "\" (known: exam_number, answers, items)");
        }
    }
    return marks;
}

} // namespace tallyon::cli
