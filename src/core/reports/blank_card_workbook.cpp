/*
 * Writes a spreadsheet workbook with one sheet per card template, drawing each card's layout with
 * sized cells: the layout's edges become column and row boundaries, black and grey fills and thin
 * coloured borders stand in for the printed inks, and texts become cell strings or merged ranges.
 * SheetBuilder::build runs its steps in a fixed order: every later step maps millimetre rectangles
 * to cells through the edges collected first, the black frame is filled before any label so labels
 * can give way to it, and cells are written only once all drawing has accumulated in the per-cell
 * looks. WriteBlankCardWorkbook writes to a temporary file beside the target and renames it into
 * place. EnsureBlankCardWorkbook builds the workbook only when it is absent, and
 * SelectBlankCardSheet rewrites a saved workbook so that a named sheet opens as the active and
 * only selected tab.
 */
#include "reports/blank_card_workbook.h"

#include <xlsxwriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>

#include "common/files.h"
#include "common/text.h"
#include "reports/export_files.h"
#include "reports/ooxml_package.h"
#include "reports/xml_support.h"
#include "template/card_layout.h"

namespace tallyon {
namespace fs = std::filesystem;

namespace {

// Edges of the layout closer than this are one cell boundary (mm): a column
// narrower than a screen pixel cannot be drawn.
constexpr double kSnap = 0.3;
// White border kept around the card's content (mm).
constexpr double kContentMargin = 1.0;
// Spreadsheet programs lay out columns in screen pixels at 96 per inch.
constexpr double kPixelsPerMm = 96.0 / 25.4;
// Row heights and font sizes are set in points, 72 per inch.
constexpr double kPointsPerMm = 72.0 / 25.4;
// A capital letter is about 0.7 of the font size.
constexpr double kCapToEm = 1.0 / 0.7;
constexpr std::uint8_t kA4Paper = 9;
constexpr double kMinPrintMargin = 0.2; // inch
// A sheet tab name may hold at most 31 characters.
constexpr std::size_t kMaxSheetName = 31;

// Inks of a printed card (as the card renderer prints a colour card).
constexpr lxw_color_t kBlack = LXW_COLOR_BLACK; // 0 would mean "no colour"
constexpr lxw_color_t kTextInk = 0x282828;
constexpr lxw_color_t kLabelInk = 0x787878;
constexpr lxw_color_t kLabelGround = 0xD4D4D4;
constexpr lxw_color_t kBubbleInk = 0xF0919B;

// Boundary positions along one axis; every add must come before the single finish, and index works
// only on the finished, sorted list.
struct Edges {
    std::vector<double> at; // sorted, snapped

    void add(double value) { at.push_back(value); }
    // Keeps the first of each run of edges closer than kSnap, each one compared with the last kept
    // edge: 10.0, 10.2, 10.4 keeps 10.0 and 10.4, since 10.2 lies 0.2 from 10.0 but 10.4 lies 0.4
    // from it.
    void finish()
    {
        std::sort(at.begin(), at.end());
        std::vector<double> snapped;
        for (const double value : at)
            if (snapped.empty() || value - snapped.back() >= kSnap)
                snapped.push_back(value);
        at = std::move(snapped);
    }
    // Index of the edge nearest to `value`.
    int index(double value) const
    {
        const auto it = std::lower_bound(at.begin(), at.end(), value);
        if (it == at.end())
            return static_cast<int>(at.size()) - 1;
        if (it == at.begin())
            return 0;
        const auto before = it - 1;
        return static_cast<int>((value - *before <= *it - value) ? before - at.begin() : it - at.begin());
    }
};

// A range of cells: rows first..last, columns first..last (0-based, inclusive).
struct CellRange {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool overlaps(const CellRange& other) const
    {
        // Both ends are inclusive, so two ranges that share a single cell overlap.
        return !(other.left > right || other.right < left || other.top > bottom || other.bottom < top);
    }
};

// Everything drawn into one cell, gathered from all the drawing steps before any cell is written;
// an unset colour means no fill or no border colour.
struct Look {
    lxw_color_t fill = LXW_COLOR_UNSET;
    lxw_color_t borderColour = LXW_COLOR_UNSET;
    bool borderTop = false, borderBottom = false, borderLeft = false, borderRight = false;
    lxw_color_t fontColour = kTextInk;
    double fontSize = 0; // points; 0: no text
    bool bold = false;
    TextAlign align = TextAlign::Centre;

    // Identical looks share one workbook format; the font size is compared in quarter points, so
    // sizes that round to the same quarter point share a format.
    auto key() const
    {
        return std::make_tuple(fill, borderColour, borderTop, borderBottom, borderLeft, borderRight, fontColour,
                               std::lround(fontSize * 4), bold, static_cast<int>(align));
    }
};

// Draws one card layout onto one worksheet; it keeps a reference to the layout, which must outlive
// the builder.
class SheetBuilder {
public:
    SheetBuilder(lxw_workbook* workbook, lxw_worksheet* sheet, const CardLayout& layout)
        : m_workbook(workbook), m_sheet(sheet), m_layout(layout)
    {
    }

    // The order matters: edges size the grid that rangeOf uses, the frame's black must be in place
    // before labels check for it, and writeCells reads what all the drawing steps left behind.
    void build()
    {
        collectEdges();
        sizeColumnsAndRows();
        drawFrame();
        drawCells();
        drawTexts();
        drawBoxes();
        writeCells();
        setUpPage();
    }

private:
    void addRect(const MmRect& rect)
    {
        m_x.add(rect.left);
        m_x.add(rect.right());
        m_y.add(rect.top);
        m_y.add(rect.bottom());
    }

    // Four strips of the frame's stroke width, top, bottom, left and right; the grid rectangle is
    // grown by half the stroke so that the stroke straddles the grid's outline.
    std::vector<MmRect> frameBands() const
    {
        const MmRect& g = m_layout.grid;
        const double s = m_layout.frameStroke;
        const MmRect outer = g.grown(s / 2);
        return {
            {outer.left, outer.top, outer.width, s},
            {outer.left, outer.bottom() - s, outer.width, s},
            {outer.left, outer.top, s, outer.height},
            {outer.right() - s, outer.top, s, outer.height},
        };
    }

    // Every drawn rectangle adds its four edges, and the bounding box of all of them gains a
    // margin of kContentMargin on each side, clamped at 0 on the low side; the content size spans
    // the first to the last edge after snapping.
    void collectEdges()
    {
        double minX = m_layout.pageWidth, maxX = 0, minY = m_layout.pageHeight, maxY = 0;
        auto extend = [&](const MmRect& r) {
            addRect(r);
            minX = std::min(minX, r.left);
            maxX = std::max(maxX, r.right());
            minY = std::min(minY, r.top);
            maxY = std::max(maxY, r.bottom());
        };
        for (const MmRect& band : frameBands())
            extend(band);
        extend(m_layout.orientationBlock);
        for (const LayoutCell& cell : m_layout.cells)
            extend(cell.box);
        for (const LayoutText& text : m_layout.texts)
            extend(text.box);
        for (const LayoutBox& box : m_layout.boxes)
            extend(box.rect);
        m_x.add(std::max(0.0, minX - kContentMargin));
        m_x.add(maxX + kContentMargin);
        m_y.add(std::max(0.0, minY - kContentMargin));
        m_y.add(maxY + kContentMargin);
        m_x.finish();
        m_y.finish();
        m_contentWidth = m_x.at.back() - m_x.at.front();
        m_contentHeight = m_y.at.back() - m_y.at.front();
    }

    int columns() const { return static_cast<int>(m_x.at.size()) - 1; }
    int rows() const { return static_cast<int>(m_y.at.size()) - 1; }

    // Each column's width is the difference of two rounded absolute pixel positions: edges at 0,
    // 1.4, 2.8 and 4.2 mm round to 0, 5, 11 and 16 px, giving widths 5, 6 and 5 that end at 16 px,
    // where rounding each 5.29 px width alone would give 15 px. No column is narrower than 1
    // pixel; rows take their height in points unrounded.
    void sizeColumnsAndRows()
    {
        // Pixel edges are rounded from the card's own positions, so rounding
        // never adds up across a row of bubbles.
        const double origin = m_x.at.front();
        for (int c = 0; c < columns(); ++c) {
            const long from = std::lround((m_x.at[static_cast<std::size_t>(c)] - origin) * kPixelsPerMm);
            const long to = std::lround((m_x.at[static_cast<std::size_t>(c) + 1] - origin) * kPixelsPerMm);
            worksheet_set_column_pixels(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                        static_cast<uint32_t>(std::max(1L, to - from)), nullptr);
        }
        for (int r = 0; r < rows(); ++r) {
            const double height = m_y.at[static_cast<std::size_t>(r) + 1] - m_y.at[static_cast<std::size_t>(r)];
            worksheet_set_row(m_sheet, static_cast<lxw_row_t>(r), height * kPointsPerMm, nullptr);
        }
    }

    double rowHeight(int row) const
    {
        return m_y.at[static_cast<std::size_t>(row) + 1] - m_y.at[static_cast<std::size_t>(row)];
    }

    // A rectangle covers the columns from the edge nearest its left side up to the one before the
    // edge nearest its right side, never fewer than one and clamped to the last column: with edges
    // 0, 2, 4, 6 a rectangle from 1.9 to 4.1 covers column 1 alone. Rows follow the same rule.
    CellRange rangeOf(const MmRect& rect) const
    {
        CellRange range;
        range.left = m_x.index(rect.left);
        range.right = std::max(range.left, m_x.index(rect.right()) - 1);
        range.top = m_y.index(rect.top);
        range.bottom = std::max(range.top, m_y.index(rect.bottom()) - 1);
        range.right = std::min(range.right, columns() - 1);
        range.bottom = std::min(range.bottom, rows() - 1);
        return range;
    }

    // operator[] adds a default Look on first use, so any cell this touches, even when only read,
    // gets an entry and is later written as at least a blank cell.
    Look& look(int row, int column) { return m_looks[{row, column}]; }

    void fill(const CellRange& range, lxw_color_t colour)
    {
        for (int r = range.top; r <= range.bottom; ++r)
            for (int c = range.left; c <= range.right; ++c)
                look(r, c).fill = colour;
    }

    // Only the cells on the range's boundary get border sides; a cell holds one border colour, so
    // the last outline through it sets that colour for all its sides.
    void outline(const CellRange& range, lxw_color_t colour)
    {
        for (int r = range.top; r <= range.bottom; ++r) {
            look(r, range.left).borderLeft = true;
            look(r, range.left).borderColour = colour;
            look(r, range.right).borderRight = true;
            look(r, range.right).borderColour = colour;
        }
        for (int c = range.left; c <= range.right; ++c) {
            look(range.top, c).borderTop = true;
            look(range.top, c).borderColour = colour;
            look(range.bottom, c).borderBottom = true;
            look(range.bottom, c).borderColour = colour;
        }
    }

    // Places text over a range: the top-left cell takes the font settings and the text goes either
    // into a merged range or into that single cell.
    void label(const CellRange& within, const std::string& text, double capHeight, lxw_color_t colour, TextAlign align,
               bool bold)
    {
        if (text.empty())
            return;
        // Snapping can reach a text box into the frame's stroke; the text
        // gives way, the frame stays whole.
        CellRange range = within;
        auto blackRow = [&](int r) {
            for (int c = range.left; c <= range.right; ++c)
                if (look(r, c).fill == kBlack)
                    return true;
            return false;
        };
        auto blackColumn = [&](int c) {
            for (int r = range.top; r <= range.bottom; ++r)
                if (look(r, c).fill == kBlack)
                    return true;
            return false;
        };
        // Whole rows and then whole columns holding any black cell are peeled off each side in
        // turn; if nothing is left, the text is dropped.
        while (range.top <= range.bottom && blackRow(range.top))
            ++range.top;
        while (range.bottom >= range.top && blackRow(range.bottom))
            --range.bottom;
        while (range.left <= range.right && range.top <= range.bottom && blackColumn(range.left))
            ++range.left;
        while (range.right >= range.left && range.top <= range.bottom && blackColumn(range.right))
            --range.right;
        if (range.top > range.bottom || range.left > range.right)
            return;
        // Narrows the range to the single first-column cell of its tallest row; with rows of equal
        // height the topmost one is kept.
        if (align == TextAlign::Left) {
            // Left-aligned text stays in one cell of the range's tallest row,
            // so it runs on into the empty cells to its right as a spreadsheet
            // shows text; a merged range would cut it at its edge.
            int tallest = range.top;
            for (int r = range.top; r <= range.bottom; ++r)
                if (rowHeight(r) > rowHeight(tallest))
                    tallest = r;
            range.top = range.bottom = tallest;
            range.right = range.left;
        }
        // Merged ranges must never overlap, so a range touching an earlier merge, or a single
        // cell, gets its text as a plain cell string; a later text at the same cell replaces an
        // earlier one.
        const bool free = std::none_of(m_merges.begin(), m_merges.end(),
                                       [&](const Merge& merge) { return merge.range.overlaps(range); });
        Look& first = look(range.top, range.left);
        // Cap height in millimetres becomes font size in points, at least 4: a 2 mm cap height
        // gives 2 x 1.43 x 2.83, about 8.1 points.
        first.fontSize = std::max(4.0, capHeight * kCapToEm * kPointsPerMm);
        first.fontColour = colour;
        first.align = align;
        first.bold = bold;
        if (free && (range.bottom > range.top || range.right > range.left))
            m_merges.push_back({range, text});
        else
            m_texts[{range.top, range.left}] = text;
    }

    // Fills the frame strips and the orientation block with black; the labels placed afterwards
    // read these fills to keep clear of the frame.
    void drawFrame()
    {
        for (const MmRect& band : frameBands())
            fill(rangeOf(band), kBlack);
        fill(rangeOf(m_layout.orientationBlock), kBlack);
    }

    // Bubbles and write-in boxes get an outline in the bubble ink, label cells a grey ground; only
    // bubbles and labels carry the cell's text.
    void drawCells()
    {
        for (const LayoutCell& cell : m_layout.cells) {
            const CellRange range = rangeOf(cell.box);
            switch (cell.role) {
            case CellRole::ExamDigit:
            case CellRole::AnswerOption:
            case CellRole::ItemOption:
                outline(range, kBubbleInk);
                label(range, cell.text, cell.capHeight, kBubbleInk, TextAlign::Centre, false);
                break;
            case CellRole::QuestionLabel:
            case CellRole::ItemLabel:
                fill(range, kLabelGround);
                label(range, cell.text, cell.capHeight, kLabelInk, TextAlign::Centre, false);
                break;
            case CellRole::WriteIn:
                outline(range, kBubbleInk);
                break;
            }
        }
    }

    void drawTexts()
    {
        for (const LayoutText& text : m_layout.texts)
            label(rangeOf(text.box), text.text, text.capHeight, text.bold ? kBlack : kTextInk, text.align, text.bold);
    }

    void drawBoxes()
    {
        for (const LayoutBox& box : m_layout.boxes)
            outline(rangeOf(box.rect), kTextInk);
    }

    // Formats are created once per distinct look and reused from m_formats; the workbook owns each
    // format, so nothing here frees them. Font, alignment and vertical centring are set only when
    // the look carries text.
    lxw_format* format(const Look& look)
    {
        const auto key = look.key();
        const auto found = m_formats.find(key);
        if (found != m_formats.end())
            return found->second;
        lxw_format* f = workbook_add_format(m_workbook);
        if (look.fill != LXW_COLOR_UNSET) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, look.fill);
        }
        if (look.borderTop)
            format_set_top(f, LXW_BORDER_THIN);
        if (look.borderBottom)
            format_set_bottom(f, LXW_BORDER_THIN);
        if (look.borderLeft)
            format_set_left(f, LXW_BORDER_THIN);
        if (look.borderRight)
            format_set_right(f, LXW_BORDER_THIN);
        if (look.borderColour != LXW_COLOR_UNSET)
            format_set_border_color(f, look.borderColour);
        if (look.fontSize > 0) {
            format_set_font_size(f, look.fontSize);
            format_set_font_color(f, look.fontColour);
            if (look.bold)
                format_set_bold(f);
            format_set_align(f, look.align == TextAlign::Left    ? LXW_ALIGN_LEFT
                                : look.align == TextAlign::Right ? LXW_ALIGN_RIGHT
                                                                 : LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        m_formats.emplace(key, f);
        return f;
    }

    // Merged ranges are written first, and the cells they cover are recorded so the loop below
    // leaves them out.
    void writeCells()
    {
        std::set<std::pair<int, int>> merged;
        for (const Merge& merge : m_merges) {
            // A merged range takes the look of its first cell for all its
            // cells; its outline comes from the border sides each cell has.
            Look whole = look(merge.range.top, merge.range.left);
            whole.borderTop = whole.borderBottom = whole.borderLeft = whole.borderRight = false;
            for (int r = merge.range.top; r <= merge.range.bottom; ++r) {
                for (int c = merge.range.left; c <= merge.range.right; ++c) {
                    const Look& part = look(r, c);
                    whole.borderTop |= part.borderTop;
                    whole.borderBottom |= part.borderBottom;
                    whole.borderLeft |= part.borderLeft;
                    whole.borderRight |= part.borderRight;
                    if (part.borderColour != LXW_COLOR_UNSET)
                        whole.borderColour = part.borderColour;
                    merged.insert({r, c});
                }
            }
            worksheet_merge_range(m_sheet, static_cast<lxw_row_t>(merge.range.top),
                                  static_cast<lxw_col_t>(merge.range.left), static_cast<lxw_row_t>(merge.range.bottom),
                                  static_cast<lxw_col_t>(merge.range.right), merge.text.c_str(), format(whole));
        }
        // Every other cell that has a look is written, with its text if one was placed there and
        // blank otherwise; the map keeps them in row, then column, order.
        for (const auto& [position, cellLook] : m_looks) {
            if (merged.count(position))
                continue;
            const auto text = m_texts.find(position);
            const lxw_row_t row = static_cast<lxw_row_t>(position.first);
            const lxw_col_t column = static_cast<lxw_col_t>(position.second);
            if (text != m_texts.end())
                worksheet_write_string(m_sheet, row, column, text->second.c_str(), format(cellLook));
            else
                worksheet_write_blank(m_sheet, row, column, format(cellLook));
        }
    }

    // In landscape the layout's width and height are swapped to give the printed page's sides.
    void setUpPage()
    {
        worksheet_set_paper(m_sheet, kA4Paper);
        const double pageWidth = m_layout.landscape ? m_layout.pageHeight : m_layout.pageWidth;
        const double pageHeight = m_layout.landscape ? m_layout.pageWidth : m_layout.pageHeight;
        if (m_layout.landscape)
            worksheet_set_landscape(m_sheet);
        else
            worksheet_set_portrait(m_sheet);
        // Margins that centre the card at its own size when it fits; the fit
        // to one page shrinks it when the printer needs more room.
        const double side = std::max(kMinPrintMargin, (pageWidth - m_contentWidth) / 2 / 25.4);
        const double topBottom = std::max(kMinPrintMargin, (pageHeight - m_contentHeight) / 2 / 25.4);
        worksheet_set_margins(m_sheet, side, side, topBottom, topBottom);
        worksheet_center_horizontally(m_sheet);
        worksheet_center_vertically(m_sheet);
        worksheet_fit_to_pages(m_sheet, 1, 1);
        worksheet_gridlines(m_sheet, LXW_HIDE_ALL_GRIDLINES);
        // The print area runs from the first cell to the last row and column sized above.
        worksheet_print_area(m_sheet, 0, 0, static_cast<lxw_row_t>(rows() - 1), static_cast<lxw_col_t>(columns() - 1));
    }

    // A merged range with its text, held until writeCells.
    struct Merge {
        CellRange range;
        std::string text;
    };

    lxw_workbook* m_workbook;
    lxw_worksheet* m_sheet;
    const CardLayout& m_layout;
    Edges m_x, m_y;
    double m_contentWidth = 0, m_contentHeight = 0;
    std::map<std::pair<int, int>, Look> m_looks;
    std::map<std::pair<int, int>, std::string> m_texts;
    std::vector<Merge> m_merges;
    std::map<decltype(Look{}.key()), lxw_format*> m_formats;
};

// Makes a tab name from a template name: characters not allowed in sheet names become underscores,
// a leading apostrophe is replaced, an empty result becomes "Card", and the name is cut to 31
// bytes. Names already in `used`, compared in ASCII upper case, get a suffix " (2)", " (3)" and so
// on, with the base cut shorter to leave room for it.
std::string SheetName(const std::string& name, std::set<std::string>& used)
{
    std::string base;
    for (const char c : name)
        base += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    base = Trim(base);
    if (!base.empty() && base.front() == '\'')
        base.front() = '_';
    if (base.empty())
        base = "Card";
    // Cut at a character boundary (tab names count characters, UTF-8 has more bytes).
    auto cut = [](std::string text, std::size_t limit) {
        if (text.size() <= limit)
            return text;
        std::size_t end = limit;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls just before a
        // character's lead byte; the byte limit also keeps the character count within it.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        return text.substr(0, end);
    };
    std::string candidate = cut(base, kMaxSheetName);
    for (int n = 2; used.count(ToUpperAscii(candidate)); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        candidate = cut(base, kMaxSheetName - suffix.size()) + suffix;
    }
    used.insert(ToUpperAscii(candidate));
    return candidate;
}

Failure WorkbookFailure(const fs::path& file, std::string reason)
{
    return MakeFailure(FailureCode::WriteFailed, file.string() + ": " + std::move(reason));
}

} // namespace

// mkstemp creates a uniquely named empty file in the target's own folder, so the final rename
// stays on one file system; its descriptor is closed because the workbook library opens the file
// again by name.
Result<void> WriteBlankCardWorkbook(const std::vector<CardTemplate>& templates, const fs::path& file)
{
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string temp = (folder / ".tallyon-cards-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return WorkbookFailure(file, std::generic_category().message(errno));
    ::close(fd);

    lxw_workbook_options options{};
    // The library's scratch files also go in the target folder; the options and property strings
    // point into local strings that live until the workbook is closed.
    std::string tmpdir = folder.string();
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(temp.c_str(), &options);
    if (!workbook) {
        ::unlink(temp.c_str());
        return WorkbookFailure(file, "cannot start the workbook");
    }
    lxw_doc_properties properties{};
    std::string title = "Blank answer cards";
    std::string author = "Tallyon";
    properties.title = title.data();
    properties.author = author.data();
    workbook_set_properties(workbook, &properties);
    std::set<std::string> used;
    for (const CardTemplate& cardTemplate : templates) {
        const std::string name = SheetName(cardTemplate.name, used);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        // A sheet the library refuses to add is skipped, and the rest of the templates are still
        // written.
        if (!sheet)
            continue;
        LayoutOptions layoutOptions;
        const CardLayout layout = LayoutCard(cardTemplate, layoutOptions);
        SheetBuilder(workbook, sheet, layout).build();
    }
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        ::unlink(temp.c_str());
        return WorkbookFailure(file, lxw_strerror(error));
    }
    ::chmod(temp.c_str(), 0644);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        return WorkbookFailure(file, std::generic_category().message(renameError));
    }
    return {};
}

// An existing workbook is returned as it is; an error while checking for it counts as absent.
// Templates that fail to load are skipped, and the call fails only when none loads.
Result<fs::path> EnsureBlankCardWorkbook(const DataFolder& data)
{
    const fs::path file = data.resolve(kBlankCardWorkbook);
    std::error_code error;
    if (fs::exists(file, error))
        return file;
    std::vector<CardTemplate> templates;
    for (const std::string& name : data.list(kTemplatesFolder, "DTK")) {
        auto loaded = LoadCardTemplateFile(data.resolve(std::string(kTemplatesFolder) + "/" + name));
        if (loaded)
            templates.push_back(std::move(*loaded));
    }
    if (templates.empty())
        return MakeFailure(FailureCode::FileNotFound,
                           "no card template in " + data.resolve(kTemplatesFolder).string() + " to print");
    if (auto written = WriteBlankCardWorkbook(templates, file); !written)
        return written.error();
    return file;
}

// Finds the first sheet whose name matches, ignoring case, and records its position among the
// sheet elements and its relationship id, read from whichever attribute has the local name "id".
Result<void> SelectBlankCardSheet(const fs::path& file, std::string_view sheetName)
{
    auto bytes = ReadFileBytes(file);
    if (!bytes)
        return bytes.error();
    auto package = OoxmlPackage::Open(*bytes);
    if (!package)
        return package.error();
    constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
    const std::string* workbookText = package->part(kWorkbookPart);
    if (!workbookText)
        return MakeFailure(FailureCode::BadFormat, file.string() + ": no workbook part");
    pugi::xml_document workbook;
    if (auto loaded = LoadXml(*workbookText, workbook); !loaded)
        return loaded.error();

    // The sheet's position in the collection and its relationship id.
    int position = -1;
    int index = 0;
    std::string relationId;
    pugi::xml_node views;
    for (pugi::xml_node child : workbook.document_element().children()) {
        if (LocalName(child) == "bookViews")
            views = child;
        if (LocalName(child) != "sheets")
            continue;
        for (pugi::xml_node sheet : child.children()) {
            if (LocalName(sheet) != "sheet")
                continue;
            if (position < 0 && EqualsIgnoreCase(sheet.attribute("name").value(), sheetName)) {
                position = index;
                for (pugi::xml_attribute attribute : sheet.attributes())
                    if (LocalName(std::string_view(attribute.name())) == "id")
                        relationId = attribute.value();
            }
            ++index;
        }
    }
    if (position < 0)
        return MakeFailure(FailureCode::FileNotFound, "no sheet '" + std::string(sheetName) + "' in " + file.string());

    // The workbook opens on that tab, and it is the one tab selected.
    if (!views)
        views = workbook.document_element().insert_child_before(
            QualifiedName(workbook.document_element(), "bookViews").c_str(),
            workbook.document_element().find_child([](pugi::xml_node n) { return LocalName(n) == "sheets"; }));
    pugi::xml_node view;
    for (pugi::xml_node child : views.children())
        if (LocalName(child) == "workbookView") {
            view = child;
            break;
        }
    if (!view)
        view = views.append_child(QualifiedName(views, "workbookView").c_str());
    // activeTab makes the sheet open; firstSheet, the first tab shown in the tab bar, is moved
    // back when it would hide the chosen tab.
    SetAttribute(view, "activeTab", std::to_string(position));
    if (view.attribute("firstSheet") && view.attribute("firstSheet").as_int() > position)
        SetAttribute(view, "firstSheet", std::to_string(position));
    package->setPart(kWorkbookPart, SaveXml(workbook));

    // The relationship id is resolved to the chosen sheet's part name; when it cannot be found the
    // name stays empty and no sheet ends up selected.
    std::string chosenPart;
    if (const std::string* relations = package->part(RelationshipsPartName(kWorkbookPart))) {
        pugi::xml_document rels;
        if (LoadXml(*relations, rels))
            for (pugi::xml_node relation : rels.document_element().children())
                if (relationId == relation.attribute("Id").value())
                    chosenPart = ResolvePartName(kWorkbookPart, relation.attribute("Target").value());
    }
    // Every worksheet part, skipping relationship parts, has tabSelected set on its views when it
    // is the chosen sheet and removed otherwise; only changed parts are saved back.
    for (const std::string& name : package->partNames()) {
        if (name.rfind("xl/worksheets/", 0) != 0 || name.find("/_rels/") != std::string::npos)
            continue;
        pugi::xml_document sheet;
        if (!LoadXml(*package->part(name), sheet))
            continue;
        bool changed = false;
        for (pugi::xml_node child : sheet.document_element().children()) {
            if (LocalName(child) != "sheetViews")
                continue;
            for (pugi::xml_node sheetView : child.children()) {
                if (LocalName(sheetView) != "sheetView")
                    continue;
                if (name == chosenPart) {
                    SetAttribute(sheetView, "tabSelected", "1");
                    changed = true;
                } else if (sheetView.attribute("tabSelected")) {
                    sheetView.remove_attribute("tabSelected");
                    changed = true;
                }
            }
        }
        if (changed)
            package->setPart(name, SaveXml(sheet));
    }
    auto packed = package->toBytes();
    if (!packed)
        return packed.error();
    // The repacked package replaces the file through WriteFileAtomic.
    return WriteFileAtomic(file, *packed);
}

} // namespace tallyon
