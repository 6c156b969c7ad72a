/*
 * Writes and reads the quoted comma-separated records. AppendQuotedRecord builds each line out of
 * AppendQuoted fields, and ParseRecords reads back what they write as well as unquoted or loosely
 * spaced fields.
 */
#include "grading/quoted_fields.h"

namespace tallyon {

// For example a"b is written as "a""b", with both outer quotes added.
void AppendQuoted(std::string& out, std::string_view field)
{
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// An empty field list writes just CR LF, which ParseRecords reads back as one empty field.
void AppendQuotedRecord(std::string& out, const std::vector<std::string_view>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendQuoted(out, fields[i]);
    }
    out += "\r\n";
}

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

} // namespace

std::vector<std::vector<std::string>> ParseRecords(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // One pass per record; stopping at the end of the text keeps a final line end from starting
    // another record.
    while (i < n) {
        std::vector<std::string> fields;
        bool recordDone = false;
        while (!recordDone) {
            // Leading blanks are skipped for both quoted and unquoted fields.
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n) {
                    if (text[i] == '"') {
                        // Only a quote not followed by another closes the field; a field with no
                        // closing quote runs to the end of the text.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
                // Anything between the closing quote and the separator is dropped.
                while (i < n && text[i] != ',' && !IsLineEnd(text[i]))
                    ++i;
            } else {
                // Leading blanks were skipped above, so only trailing blanks are cut here.
                const std::size_t start = i;
                while (i < n && text[i] != ',' && !IsLineEnd(text[i]))
                    ++i;
                std::size_t end = i;
                while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
                    --end;
                field.assign(text.substr(start, end - start));
            }
            fields.push_back(std::move(field));
            // A comma always starts another field, so "a," at a line end gives the fields a and an
            // empty one.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            recordDone = true;
        }
        // A CR LF pair is one line end; a lone CR or LF is one too.
        if (i < n && text[i] == '\r') {
            ++i;
            if (i < n && text[i] == '\n')
                ++i;
        } else if (i < n && text[i] == '\n') {
            ++i;
        }
        records.push_back(std::move(fields));
    }
    return records;
}

} // namespace tallyon
