/*
 * Edits a document body, header or footer part in place through pugixml. It replaces markers in
 * paragraphs even when they are split across runs, copies or removes table rows, and sets or reads
 * cell texts. Parse keeps the body element, or the header or footer root, and every lookup starts
 * from it. Tables, rows and cells are numbered from 1, and only top-level tables count. Impl keeps
 * the row list of the last table asked for, and the methods that add or remove rows drop that
 * list. serialize returns the edited XML.
 */
#include "reports/word_document.h"

#include <vector>

#include "reports/xml_support.h"

namespace tallyon {
namespace {

// Matches by local name only, so the element's namespace prefix is not assumed.
bool Is(const pugi::xml_node& node, std::string_view local)
{
    return node.type() == pugi::node_element && LocalName(node) == local;
}

// The text nodes (w:t) of one paragraph in reading order, without those of
// paragraphs nested in it (text boxes).
void CollectTexts(pugi::xml_node node, std::vector<pugi::xml_node>& texts)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A nested paragraph is skipped so its text is not counted twice: CollectParagraphs lists
        // it on its own.
        if (Is(child, "p"))
            continue;
        if (Is(child, "t")) {
            texts.push_back(child);
            continue;
        }
        CollectTexts(child, texts);
    }
}

// Collects every paragraph at any depth in document order; a paragraph nested in another comes
// after its parent.
void CollectParagraphs(pugi::xml_node node, std::vector<pugi::xml_node>& paragraphs)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (Is(child, "p"))
            paragraphs.push_back(child);
        CollectParagraphs(child, paragraphs);
    }
}

// Top-level tables: those not inside another table.
void CollectTables(pugi::xml_node node, std::vector<pugi::xml_node>& tables)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A table that is found is not searched further, so tables inside cells are never
        // numbered.
        if (Is(child, "tbl"))
            tables.push_back(child);
        else
            CollectTables(child, tables);
    }
}

// Counts from 1. An index below 1, one beyond the matching children, or a null parent gives a null
// node.
pugi::xml_node NthChild(pugi::xml_node parent, std::string_view local, int index)
{
    if (index < 1)
        return {};
    int seen = 0;
    for (pugi::xml_node child : parent.children())
        if (Is(child, local) && ++seen == index)
            return child;
    return {};
}

void SetText(pugi::xml_node textNode, std::string_view text)
{
    textNode.text().set(std::string(text).c_str());
    // xml:space="preserve" keeps leading and trailing spaces, which readers may otherwise drop.
    SetAttribute(textNode, "xml:space", "preserve");
}

std::string TextOf(pugi::xml_node paragraph)
{
    std::vector<pugi::xml_node> texts;
    CollectTexts(paragraph, texts);
    std::string text;
    for (const pugi::xml_node& node : texts)
        text += node.text().get();
    return text;
}

} // namespace

struct WordDocument::Impl {
    pugi::xml_document document;
    pugi::xml_node body;
    // The rows of the table last asked for: filling a table of ten thousand
    // rows cell by cell must not walk the table for every cell.
    mutable int cachedTable = 0;
    // A cachedTable of 0 means no list is held, because tables are numbered from 1. The members
    // are mutable so that const lookups can fill the cache.
    mutable std::vector<pugi::xml_node> cachedRows;

    // Walks the whole body on every call, and an index out of range gives a null node.
    pugi::xml_node table(int index) const
    {
        std::vector<pugi::xml_node> tables;
        CollectTables(body, tables);
        if (index < 1 || index > static_cast<int>(tables.size()))
            return {};
        return tables[static_cast<std::size_t>(index - 1)];
    }

    pugi::xml_node row(int tableIndex, int rowIndex) const
    {
        // A table number that matches no table caches an empty list, so every row asked of it is
        // out of range.
        if (cachedTable != tableIndex) {
            cachedRows.clear();
            for (pugi::xml_node child : table(tableIndex).children())
                if (Is(child, "tr"))
                    cachedRows.push_back(child);
            cachedTable = tableIndex;
        }
        if (rowIndex < 1 || rowIndex > static_cast<int>(cachedRows.size()))
            return {};
        return cachedRows[static_cast<std::size_t>(rowIndex - 1)];
    }

    // Must follow any change to a table's rows; otherwise the cache may hold removed nodes or miss
    // new ones.
    void forgetRows() const { cachedTable = 0; }

    pugi::xml_node cell(int tableIndex, int rowIndex, int column) const
    {
        return NthChild(row(tableIndex, rowIndex), "tc", column);
    }
};

WordDocument::WordDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

Result<WordDocument> WordDocument::Parse(std::string_view xml)
{
    auto impl = std::make_unique<Impl>();
    if (auto loaded = LoadXml(xml, impl->document); !loaded)
        return loaded.error();
    const pugi::xml_node root = impl->document.document_element();
    const std::string_view rootName = LocalName(root);
    if (rootName != "document" && rootName != "hdr" && rootName != "ftr")
        return MakeFailure(FailureCode::BadFormat, std::string("not a document part (root element ") + root.name() + ")");
    // A header or footer has no body element, so its root serves as the body.
    impl->body = rootName == "document" ? root.child(QualifiedName(root, "body").c_str()) : root;
    if (!impl->body)
        return MakeFailure(FailureCode::BadFormat, "document without a body");
    return WordDocument(std::move(impl));
}

// Returns the number of replacements. Each marker is found in the joined text of a paragraph's
// runs. Example: runs "{{na" and "me}}", marker "{{name}}" and replacement "Ann" turn the first
// run into "Ann" and the second into "". The replacement keeps the look of the run where the
// marker starts.
int WordDocument::replaceText(std::string_view marker, std::string_view replacement)
{
    if (marker.empty())
        return 0;
    const std::string clean = CleanXmlText(replacement);
    std::vector<pugi::xml_node> paragraphs;
    CollectParagraphs(m_impl->body, paragraphs);
    int replaced = 0;
    for (const pugi::xml_node& paragraph : paragraphs) {
        std::size_t from = 0;
        for (;;) {
            std::vector<pugi::xml_node> nodes;
            // Texts are collected again on every pass, because the previous replacement changed
            // them.
            CollectTexts(paragraph, nodes);
            std::vector<std::string> texts;
            std::string joined;
            for (const pugi::xml_node& node : nodes) {
                texts.emplace_back(node.text().get());
                joined += texts.back();
            }
            const std::size_t start = joined.find(marker, from);
            if (start == std::string::npos)
                break;
            const std::size_t end = start + marker.size(); // one past the marker
            // Walk the runs' texts: the first one touched receives the
            // replacement, the others lose the part of the marker they held.
            std::size_t offset = 0;
            bool placed = false;
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                const std::size_t nodeBegin = offset;
                const std::size_t nodeEnd = offset + texts[k].size();
                offset = nodeEnd;
                if (nodeEnd <= start || nodeBegin >= end)
                    continue;
                // cutFrom and cutTo are the marker's bounds inside this run, clipped to the run.
                const std::size_t cutFrom = std::max(start, nodeBegin) - nodeBegin;
                const std::size_t cutTo = std::min(end, nodeEnd) - nodeBegin;
                std::string text = texts[k].substr(0, cutFrom);
                if (!placed) {
                    text += clean;
                    placed = true;
                }
                text += texts[k].substr(cutTo);
                SetText(nodes[k], text);
            }
            ++replaced;
            // Searching on from the end of the inserted text stops a replacement that contains the
            // marker from being replaced again.
            from = start + clean.size();
        }
    }
    return replaced;
}

// Each paragraph, nested ones included, gives one line ending in '\n'.
std::string WordDocument::plainText() const
{
    std::vector<pugi::xml_node> paragraphs;
    CollectParagraphs(m_impl->body, paragraphs);
    std::string text;
    for (const pugi::xml_node& paragraph : paragraphs) {
        text += TextOf(paragraph);
        text += '\n';
    }
    return text;
}

int WordDocument::tableCount() const
{
    std::vector<pugi::xml_node> tables;
    CollectTables(m_impl->body, tables);
    return static_cast<int>(tables.size());
}

int WordDocument::rowCount(int table) const
{
    // A table that does not exist gives 0.
    m_impl->row(table, 1); // fills the row list of that table
    return static_cast<int>(m_impl->cachedRows.size());
}

// All count copies are of the original row and go directly below it, so the rows after it move
// down by count. A missing row or a count below 1 changes nothing.
void WordDocument::insertRowsBelow(int table, int row, int count)
{
    const pugi::xml_node source = m_impl->row(table, row);
    if (!source || count < 1)
        return;
    pugi::xml_node parent = source.parent();
    for (int i = 0; i < count; ++i)
        parent.insert_copy_after(source, source);
    m_impl->forgetRows();
}

void WordDocument::removeRow(int table, int row)
{
    const pugi::xml_node node = m_impl->row(table, row);
    if (node)
        node.parent().remove_child(node);
    m_impl->forgetRows();
}

// Returns false only when the cell does not exist. The cell ends up with a single paragraph that
// keeps its paragraph properties.
bool WordDocument::setCellText(int table, int row, int column, std::string_view text)
{
    pugi::xml_node cell = m_impl->cell(table, row, column);
    if (!cell)
        return false;
    const std::string paragraphName = QualifiedName(cell, "p");
    pugi::xml_node paragraph = cell.child(paragraphName.c_str());
    if (!paragraph)
        paragraph = cell.append_child(paragraphName.c_str());
    // One paragraph holds the text; further ones would leave stale lines.
    for (pugi::xml_node next = paragraph.next_sibling(); next;) {
        const pugi::xml_node after = next.next_sibling();
        if (Is(next, "p"))
            cell.remove_child(next);
        next = after;
    }
    // The new text looks like the text it replaces (a caption keeps its bold);
    // in an empty cell it looks like the paragraph mark, which is the look
    // text typed into that cell would get.
    const std::string lookName = QualifiedName(cell, "rPr");
    pugi::xml_document lookHolder;
    for (pugi::xml_node child : paragraph.children()) {
        if (Is(child, "pPr") && child.child(lookName.c_str()))
            lookHolder.append_copy(child.child(lookName.c_str()));
    }
    // Only the first run is looked at. If it has properties they replace the paragraph mark's
    // look; if it has none, the paragraph mark's look stays.
    for (pugi::xml_node child : paragraph.children()) {
        if (Is(child, "r")) {
            if (child.child(lookName.c_str())) {
                lookHolder.remove_children();
                lookHolder.append_copy(child.child(lookName.c_str()));
            }
            break;
        }
    }
    // Everything except the paragraph properties is removed, runs included, before the new run is
    // built.
    for (pugi::xml_node child = paragraph.first_child(); child;) {
        const pugi::xml_node after = child.next_sibling();
        if (!Is(child, "pPr"))
            paragraph.remove_child(child);
        child = after;
    }
    const std::string clean = CleanXmlText(text);
    // Empty text leaves one empty paragraph in the cell.
    if (clean.empty())
        return true;
    pugi::xml_node run = paragraph.append_child(QualifiedName(cell, "r").c_str());
    if (lookHolder.first_child())
        run.append_copy(lookHolder.first_child());
    // Each '\n' becomes a break between text elements of the single run, so "a\nb" gives a text
    // "a", a break and a text "b".
    std::size_t start = 0;
    for (;;) {
        const std::size_t newline = clean.find('\n', start);
        const std::string line = clean.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        SetText(run.append_child(QualifiedName(cell, "t").c_str()), line);
        if (newline == std::string::npos)
            break;
        run.append_child(QualifiedName(cell, "br").c_str());
        start = newline + 1;
    }
    return true;
}

// A missing cell gives an empty string. Paragraphs are joined by '\n', but breaks are not read, so
// text set as "a\nb" reads back as "ab".
std::string WordDocument::cellText(int table, int row, int column) const
{
    const pugi::xml_node cell = m_impl->cell(table, row, column);
    std::string text;
    for (pugi::xml_node child : cell.children()) {
        if (!Is(child, "p"))
            continue;
        if (!text.empty())
            text += '\n';
        text += TextOf(child);
    }
    return text;
}

std::string WordDocument::serialize() const
{
    return SaveXml(m_impl->document);
}

} // namespace tallyon
