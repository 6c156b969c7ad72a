#include "template/card_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "imaging/stroke_font.h"

namespace tallyon {

namespace {

// Bubble size as a fraction of the pitch: the rest is the white channel
// between neighbouring cells, wide enough that the frame finder's probes,
// which step along a side in small steps, find a channel free of print.
constexpr double kBubbleWidthRatio = 0.70;
constexpr double kBubbleHeightRatio = 0.56;
// Label cells are as tall as a bubble and a little wider, for three digits.
constexpr double kLabelWidthRatio = 0.80;
// Cap heights of printed texts, as fractions of the pitch.
constexpr double kBubbleTextRatio = 0.34;
constexpr double kLabelTextRatio = 0.40;
constexpr double kCaptionTextRatio = 0.40;
// Write-in boxes, as fractions of the pitch.
constexpr double kWriteInWidthRatio = 0.70;
constexpr double kWriteInHeightRatio = 0.62;
// A landscape page is chosen only when its pitch is this much larger.
constexpr double kLandscapeGain = 1.15;

// The header above the card: title, name boxes and instructions, in mm.
constexpr double kTitleHeight = 8.0;
constexpr double kNameRowHeight = 8.0;
constexpr double kInstructionHeight = 5.0;
constexpr double kTopBlockGap = 3.0;
constexpr double kTopBlockHeight = kTitleHeight + kTopBlockGap + kNameRowHeight + kTopBlockGap + kInstructionHeight;
// White band between the header and the caption row above the frame.
constexpr double kHeaderClearance = 10.0;
// The footer below the frame.
constexpr double kFooterGap = 3.0;
constexpr double kFooterHeight = 5.0;

// Clear space around the frame. A camera sees the far side of a card shorter
// than its near side; the frame finder then probes along that side past its
// corners, each probe walking outward from just inside the side's line, and
// the probes along the two other sides run on past the far corners in the same
// way. Whatever lies there within reach (about a fifteenth of the picture
// width) is taken for the side: so the header and the footer keep inside the
// lines of the left and right sides by kSideClearance, nothing at all is
// printed beside the frame, and the page edge stays frameMargin away.
constexpr double kSideClearance = 12.0;

// Largest share of the pitch the orientation block may take.
constexpr double kMaxBlockShare = 0.75;

// Which grid cells are taken, over the whole range a template may use.
class Occupancy {
public:
    bool taken(int row, int col) const
    {
        if (!inRange(row, col))
            return true;
        return m_taken[index(row, col)];
    }
    void take(GridPos pos)
    {
        if (inRange(pos.row, pos.col))
            m_taken[index(pos.row, pos.col)] = true;
    }

private:
    static constexpr int kSpan = kMaxGridCoord - kMinGridCoord + 1;
    static bool inRange(int row, int col)
    {
        return row >= kMinGridCoord && row <= kMaxGridCoord && col >= kMinGridCoord && col <= kMaxGridCoord;
    }
    static std::size_t index(int row, int col)
    {
        return static_cast<std::size_t>(row - kMinGridCoord) * kSpan + static_cast<std::size_t>(col - kMinGridCoord);
    }
    std::array<bool, kSpan * kSpan> m_taken{};
};

GridPos Offset(GridPos first, bool down, int k)
{
    if (down)
        return {first.col, static_cast<std::int16_t>(first.row + k)};
    return {static_cast<std::int16_t>(first.col + k), first.row};
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Number of characters of a UTF-8 text.
int CharacterCount(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string OptionLetter(int option)
{
    if (option >= 0 && option < 26)
        return std::string(1, static_cast<char>('A' + option));
    return std::to_string(option + 1);
}

struct Block {
    int top = kMaxGridCoord + 1;
    int left = kMaxGridCoord + 1;
    int right = kMinGridCoord - 1;
    void add(GridPos pos)
    {
        top = std::min<int>(top, pos.row);
        left = std::min<int>(left, pos.col);
        right = std::max<int>(right, pos.col);
    }
    bool empty() const { return right < left; }
};

// Height above the grid: header, clear band, header rows and a caption row.
double SpaceAbove(const CardTemplate& t, double pitch)
{
    return kTopBlockHeight + kHeaderClearance + (std::max<int>(t.headerRows, 0) + 1) * pitch + kFrameStroke / 2;
}

double ChoosePitch(const CardTemplate& t, double pageWidth, double pageHeight, const LayoutOptions& options)
{
    const int columns = std::max<int>(t.columns, 1);
    // The header rows plus one caption row lie above the frame.
    const int rows = std::max<int>(t.rows, 1) + std::max<int>(t.headerRows, 0) + 1;
    const double width = pageWidth - 2 * options.frameMargin - kFrameStroke;
    const double height = pageHeight - options.margin - kTopBlockHeight - kHeaderClearance - options.frameMargin
        - kFrameStroke;
    return std::max(0.1, std::min({options.maxPitch, width / columns, height / rows}));
}

} // namespace

MmRect CardLayout::cellRect(GridPos pos) const
{
    return {grid.left + (pos.col - 1) * pitchX, grid.top + (pos.row - 1) * pitchY, pitchX, pitchY};
}

MmRect CardLayout::bubbleRect(GridPos pos) const
{
    const MmPoint c = cellRect(pos).centre();
    return {c.x - bubbleWidth / 2, c.y - bubbleHeight / 2, bubbleWidth, bubbleHeight};
}

std::string ExamDigitText(DigitStart start, int k)
{
    switch (start) {
    case DigitStart::Zero: return std::to_string(k);
    case DigitStart::One: return std::to_string((k + 1) % 10);
    case DigitStart::Nine: return std::to_string(9 - k);
    case DigitStart::Other: return {};
    }
    return {};
}

std::optional<GridPos> ExamDigitCell(const CardTemplate& t, int digit, int value)
{
    if (digit < 0 || digit >= static_cast<int>(t.examPositions.size()) || value < 0 || value > 9)
        return std::nullopt;
    int k = 0;
    switch (t.digitStart) {
    case DigitStart::Zero: k = value; break;
    case DigitStart::One: k = value == 0 ? 9 : value - 1; break;
    case DigitStart::Nine: k = 9 - value; break;
    case DigitStart::Other: return std::nullopt;
    }
    return Offset(t.examPositions[static_cast<std::size_t>(digit)], t.examVertical, k);
}

GridPos AnswerOptionCell(const CardTemplate& t, int question, int option)
{
    return Offset(t.answerPositions.at(static_cast<std::size_t>(question)), t.answersVertical, option);
}

GridPos ItemOptionCell(const AdditionalItem& item, int field, int option)
{
    return Offset(item.fields.at(static_cast<std::size_t>(field)).first, item.runsDown, option);
}

CardLayout LayoutCard(const CardTemplate& t, const LayoutOptions& options)
{
    CardLayout layout;
    const double portrait = ChoosePitch(t, options.pageWidth, options.pageHeight, options);
    const double landscape = ChoosePitch(t, options.pageHeight, options.pageWidth, options);
    layout.landscape = options.allowLandscape && landscape > portrait * kLandscapeGain;
    layout.pageWidth = layout.landscape ? options.pageHeight : options.pageWidth;
    layout.pageHeight = layout.landscape ? options.pageWidth : options.pageHeight;
    const double p = layout.landscape ? landscape : portrait;
    layout.pitchX = layout.pitchY = p;
    layout.bubbleWidth = kBubbleWidthRatio * p;
    layout.bubbleHeight = kBubbleHeightRatio * p;

    // A scanner's image centre, where the frame search starts, lies inside
    // the frame and on a crossing of the white channels between cells: the
    // first walks from it towards the sides then run along a channel. The
    // frame moves off the page centre by at most half a pitch for that, and
    // less when the header above or the margins need the room.
    const int H = std::max<int>(t.columns, 1), V = std::max<int>(t.rows, 1);
    const double gridWidth = H * p, gridHeight = V * p;
    const double above = SpaceAbove(t, p);
    auto place = [](double wanted, double low, double high) { return std::max(low, std::min(wanted, high)); };
    const double top = place(layout.pageHeight / 2 - (V / 2) * p, options.margin + above,
                             layout.pageHeight - options.frameMargin - kFrameStroke / 2 - gridHeight);
    const double left = place(layout.pageWidth / 2 - (H / 2) * p, options.frameMargin + kFrameStroke / 2,
                              layout.pageWidth - options.frameMargin - kFrameStroke / 2 - gridWidth);
    layout.grid = {left, top, gridWidth, gridHeight};
    // The block takes the corner of the first row's last cell, which stays
    // empty: on a page with a very small pitch it shrinks with the cell.
    const double inner = kFrameStroke / 2;
    const double blockSide = std::min(kOrientationBlockSide, kMaxBlockShare * p);
    layout.orientationBlock = {layout.grid.right() - inner - blockSide, layout.grid.top + inner, blockSide, blockSide};

    Occupancy taken;
    auto addCell = [&](CellRole role, GridPos pos, std::string text) {
        MmRect box = layout.bubbleRect(pos);
        if (role == CellRole::QuestionLabel || role == CellRole::ItemLabel) {
            const MmPoint c = layout.cellRect(pos).centre();
            box = {c.x - kLabelWidthRatio * p / 2, c.y - layout.bubbleHeight / 2, kLabelWidthRatio * p, layout.bubbleHeight};
        } else if (role == CellRole::WriteIn) {
            const MmPoint c = layout.cellRect(pos).centre();
            box = {c.x - kWriteInWidthRatio * p / 2, c.y - kWriteInHeightRatio * p / 2, kWriteInWidthRatio * p,
                   kWriteInHeightRatio * p};
        }
        // Text is sized to the box: a three-digit question number gets
        // smaller digits rather than running into the first bubble.
        const bool label = role == CellRole::QuestionLabel || role == CellRole::ItemLabel;
        const double preferred = (label ? kLabelTextRatio : kBubbleTextRatio) * p;
        const double unitWidth = StrokeTextWidth(text, 1.0);
        const double room = (label ? 0.9 : 0.8) * box.width;
        const double cap = unitWidth > 0.0 ? std::min(preferred, room / unitWidth) : preferred;
        layout.cells.push_back({role, pos, box, std::move(text), cap});
        taken.take(pos);
    };

    // Exam number: ten cells per digit, and a write-in box before each digit.
    Block examBlock;
    for (int d = 0; d < static_cast<int>(t.examPositions.size()); ++d) {
        const GridPos first = t.examPositions[static_cast<std::size_t>(d)];
        for (int k = 0; k < 10; ++k) {
            const GridPos pos = Offset(first, t.examVertical, k);
            addCell(CellRole::ExamDigit, pos, ExamDigitText(t.digitStart, k));
            examBlock.add(pos);
        }
    }
    for (const GridPos& first : t.examPositions) {
        const GridPos box = Offset(first, t.examVertical, -1);
        if (!taken.taken(box.row, box.col) && box.row != 1 && box.col != 1) {
            addCell(CellRole::WriteIn, box, {});
            examBlock.add(box);
        }
    }

    for (int q = 0; q < static_cast<int>(t.answerPositions.size()); ++q) {
        addCell(CellRole::QuestionLabel, AnswerOptionCell(t, q, -1), std::to_string(q + 1));
        for (int k = 0; k < t.options; ++k)
            addCell(CellRole::AnswerOption, AnswerOptionCell(t, q, k), OptionLetter(k));
    }

    // Items: a label cell per field; an option label of up to two characters
    // is printed in its bubble, a longer one beside the bubble (fields that run
    // down only) with the option number in the bubble.
    std::vector<Block> itemBlocks(t.items.size());
    struct SideLabel {
        GridPos pos;
        std::string text;
    };
    std::vector<SideLabel> sideLabels;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const AdditionalItem& item = t.items[i];
        for (int f = 0; f < static_cast<int>(item.fields.size()); ++f) {
            const GridPos label = ItemOptionCell(item, f, -1);
            addCell(CellRole::ItemLabel, label, std::to_string(f + 1));
            itemBlocks[i].add(label);
            for (int k = 0; k < item.optionCount; ++k) {
                const GridPos pos = ItemOptionCell(item, f, k);
                const std::string text = static_cast<std::size_t>(k) < item.labels.size() ? item.labels[static_cast<std::size_t>(k)] : std::string();
                if (CharacterCount(text) <= 2 && !text.empty()) {
                    addCell(CellRole::ItemOption, pos, text);
                } else {
                    addCell(CellRole::ItemOption, pos, std::to_string(k + 1));
                    if (item.runsDown && !text.empty())
                        sideLabels.push_back({pos, text});
                }
                itemBlocks[i].add(pos);
            }
        }
    }
    for (const SideLabel& side : sideLabels) {
        int free = 0;
        while (free < 4 && !taken.taken(side.pos.row, side.pos.col + 1 + free) && side.pos.col + 1 + free < H)
            ++free;
        if (free == 0)
            continue;
        const MmRect first = layout.cellRect({static_cast<std::int16_t>(side.pos.col + 1), side.pos.row});
        layout.texts.push_back({{first.left + 0.1 * p, first.top, free * p - 0.2 * p, p}, Upper(side.text),
                                kBubbleTextRatio * p, TextAlign::Left, false});
        for (int k = 0; k < free; ++k)
            taken.take({static_cast<std::int16_t>(side.pos.col + 1 + k), side.pos.row});
    }

    // Captions above the exam number and each item, in the first free row
    // above the block. Inside the frame the first grid row stays empty (the
    // frame fit probes the sides from just inside them), so a block that
    // starts in row 2 gets its caption beyond the top side, in the header rows
    // or the caption row above them; a block without a free row there gets no
    // caption rather than one in the clear band above.
    const int h = std::max<int>(t.headerRows, 0);
    auto caption = [&](const Block& block, const std::string& text) {
        if (block.empty() || text.empty())
            return;
        for (int row = block.top - 1; row >= -h; --row) {
            if (row == 1 || row >= V)
                continue;
            // The caption takes the cells of its text, which may run on past
            // a narrow block.
            const std::string upper = Upper(text);
            const double cap = kCaptionTextRatio * p;
            const int last = std::max(block.right, block.left + static_cast<int>(std::ceil(StrokeTextWidth(upper, cap) / p)) - 1);
            bool free = true;
            for (int col = block.left; col <= last && free; ++col)
                free = !taken.taken(row, col);
            if (!free)
                continue;
            const MmRect left = layout.cellRect({static_cast<std::int16_t>(block.left), static_cast<std::int16_t>(row)});
            layout.texts.push_back({{left.left, left.top, (last - block.left + 1) * p, p}, upper, cap, TextAlign::Left, true});
            for (int col = block.left; col <= last; ++col)
                taken.take({static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)});
            return;
        }
    };
    if (!t.examPositions.empty())
        caption(examBlock, "Exam number");
    for (std::size_t i = 0; i < t.items.size(); ++i)
        caption(itemBlocks[i], t.items[i].name);

    // Outside the frame: title, name boxes and instructions above the header
    // rows and captions, a footer below the frame; all of them kSideClearance
    // inside the lines of the frame's left and right sides.
    const double contentLeft = layout.grid.left + kSideClearance;
    const double contentWidth = std::max(0.0, gridWidth - 2 * kSideClearance);
    double y = layout.grid.top - above;
    const std::string title = options.title.empty() ? Upper(t.name) : options.title;
    layout.texts.push_back({{contentLeft, y, contentWidth, kTitleHeight}, title, 5.0, TextAlign::Centre, true});
    y += kTitleHeight + kTopBlockGap;
    struct NameField {
        const char* caption;
        double share; // of the content width, caption included
    };
    const NameField fields[] = {{"Name", 0.50}, {"Class", 0.28}, {"Seat", 0.22}};
    double x = contentLeft;
    constexpr double kCaptionWidth = 14.0;
    for (const NameField& field : fields) {
        const double width = field.share * contentWidth;
        layout.texts.push_back({{x, y, kCaptionWidth, kNameRowHeight}, Upper(field.caption), 2.8, TextAlign::Left, true});
        layout.boxes.push_back({{x + kCaptionWidth, y, width - kCaptionWidth - 3.0, kNameRowHeight}, 0.3});
        x += width;
    }
    y += kNameRowHeight + kTopBlockGap;
    layout.texts.push_back({{contentLeft, y, contentWidth, kInstructionHeight},
                            "FILL EACH BUBBLE COMPLETELY WITH A SOFT PENCIL. ERASE CHANGES CLEANLY. DO NOT FOLD.",
                            2.0, TextAlign::Centre, false});
    const double footerTop = layout.grid.bottom() + kFrameStroke / 2 + kFooterGap;
    layout.texts.push_back({{contentLeft, footerTop, contentWidth, kFooterHeight},
                            Upper(t.name) + "   " + std::to_string(t.questions) + " QUESTIONS", 2.0, TextAlign::Centre,
                            false});
    return layout;
}

} // namespace tallyon
