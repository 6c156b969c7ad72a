#pragma once
// The main part of a word-processing document (word/document.xml), with the
// few edits the document export makes: replace a placeholder text, and fill
// the tables of the body (grow them by copying a row, write a cell's text).
//
// Tables are the body's top-level tables in document order; rows, columns and
// tables are numbered from 1, as the word processor numbers them.

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tallyon {

class WordDocument {
public:
    // BadFormat when the text is not a document part.
    static Result<WordDocument> Parse(std::string_view xml);

    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    ~WordDocument();

    // Replaces every occurrence of `marker` within one paragraph's text with
    // `replacement`, also where the word processor split the marker across
    // several runs (the replacement takes the look of the run where the
    // marker starts). Returns the number of occurrences replaced.
    int replaceText(std::string_view marker, std::string_view replacement);

    // The paragraph texts of the part, one line each (for tests and messages).
    std::string plainText() const;

    int tableCount() const;
    // 0 when there is no such table.
    int rowCount(int table) const;

    // Inserts `count` copies of row `row` right below it. Nothing happens for
    // a count below 1 or a missing row.
    void insertRowsBelow(int table, int row, int count);
    // Removes a row; nothing happens when it is missing.
    void removeRow(int table, int row);

    // Replaces a cell's text, keeping the look (alignment, font) of its first
    // paragraph. False when the cell does not exist.
    bool setCellText(int table, int row, int column, std::string_view text);
    std::string cellText(int table, int row, int column) const;

    std::string serialize() const;

private:
    struct Impl;
    explicit WordDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace tallyon
