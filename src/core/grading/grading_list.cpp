/*
 * Implements the card queries of GradedCard, the two-way mapping between statuses and their texts,
 * the text of each grid column, and the row storage and sorting of GradingList. StatusText writes
 * a status in the current language; StatusFromText reads it back by trying the current texts first
 * and then each shipped language, so a results set saved under another language still maps to the
 * enum. Rows are 1-based everywhere, with row r at index r-1. Removing or replacing rows bumps the
 * layout counter, but appending does not. SortedGradingRows returns row numbers and never reorders
 * the cards.
 */
#include "grading/grading_list.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "common/text.h"
#include "grading/scoring.h"

namespace tallyon {

namespace {

// item() and the const card() return references to these for out-of-range requests, so they must
// live as long as the program.
const std::string kEmpty;
const GradedCard kNoCard;

// The status texts of the shipped language files, Chinese and English, with
// the language keys a file without the texts shows in their place.
const std::array<StatusTexts, 3> kShippedStatusTexts{{
    {"正常", "无法识别", "考号重复", "考号不合法", "已人工修正", "名册中无此考号"},
    {"Normal", "Not recognised", "Duplicate exam number", "Invalid exam number", "Corrected by hand",
     "Not on roster"},
    {"ZHENGCHANG", "WUFASHIBEI", "KAOHAOCHONGFU", "KAOHAOBUHEFA", "YIXIUZHENG", "BUZAIMINGCE"},
}};

// The caller passes text that is already trimmed. The first match in this order wins, so if two
// texts of one language are equal after trimming, the earlier status is taken. NotRead and
// Unrecognised have no text here and are never returned.
std::optional<GradingStatus> StatusIn(std::string_view text, const StatusTexts& texts)
{
    if (text == Trim(texts.normal))
        return GradingStatus::Normal;
    if (text == Trim(texts.unreadable))
        return GradingStatus::Unreadable;
    if (text == Trim(texts.duplicate))
        return GradingStatus::DuplicateExamNumber;
    if (text == Trim(texts.illegal))
        return GradingStatus::IllegalExamNumber;
    if (text == Trim(texts.corrected))
        return GradingStatus::Corrected;
    if (text == Trim(texts.notOnRoster))
        return GradingStatus::NotOnRoster;
    return std::nullopt;
}

// Where a status sorts in the grid's status column.
int StatusRank(GradingStatus status)
{
    switch (status) {
    case GradingStatus::NotRead: return 0;
    case GradingStatus::Unreadable: return 1;
    case GradingStatus::Normal: return 2;
    case GradingStatus::Corrected: return 3;
    case GradingStatus::NotOnRoster: return 4;
    case GradingStatus::IllegalExamNumber: return 5;
    case GradingStatus::DuplicateExamNumber: return 6;
    case GradingStatus::Unrecognised: return 7;
    }
    // Reached only for a value outside the enumerators, which then ranks with unrecognised.
    return 7;
}

} // namespace

std::string_view StatusCode(GradingStatus status)
{
    switch (status) {
    case GradingStatus::NotRead: return "not_read";
    case GradingStatus::Normal: return "normal";
    case GradingStatus::Unreadable: return "unreadable";
    case GradingStatus::DuplicateExamNumber: return "duplicate_exam_number";
    case GradingStatus::IllegalExamNumber: return "illegal_exam_number";
    case GradingStatus::Unrecognised: return "unrecognised";
    case GradingStatus::Corrected: return "corrected";
    case GradingStatus::NotOnRoster: return "not_on_roster";
    }
    return "unrecognised";
}

bool GradedCard::isCorrected() const
{
    // An acceptance has corrected equal to read, so it does not count here.
    return std::any_of(corrections.begin(), corrections.end(), [](const HandCorrection& c) { return c.changes(); });
}

bool GradedCard::isSettled(int place) const
{
    // Acceptances and value changes both settle a place.
    return std::any_of(corrections.begin(), corrections.end(),
                       [place](const HandCorrection& c) { return c.place == place; });
}

std::optional<std::optional<double>> GradedCard::typedScore() const
{
    // Walks newest first so the last typed card score wins. A score typed blank gives an engaged
    // outer optional holding none, which is different from the outer nullopt for a score never
    // typed. For example, typing "85" and then "" gives {none}.
    for (auto fix = corrections.rbegin(); fix != corrections.rend(); ++fix)
        if (fix->place == kCardScorePlace)
            return Trim(fix->corrected).empty() ? std::optional<double>() : std::optional<double>(ParseNumber(fix->corrected));
    return std::nullopt;
}

std::vector<int> ReviewPlaces(const GradedCard& card)
{
    std::vector<int> places;
    // With no doubt or no review flag the list is empty, so needsReview is false.
    if (!card.doubt || !card.doubt->review)
        return places;
    if (!card.doubt->examDigits.empty())
        places.push_back(kExamNumberPlace);
    places.insert(places.end(), card.doubt->questions.begin(), card.doubt->questions.end());
    // The whole-card place is added only when neither the exam number nor any question is
    // doubtful.
    if (places.empty())
        places.push_back(kWholeCardPlace);
    return places;
}

bool GradedCard::needsReview() const
{
    const std::vector<int> places = ReviewPlaces(*this);
    return std::any_of(places.begin(), places.end(), [this](int place) { return !isSettled(place); });
}

const std::string& GradedCard::item(int i) const
{
    if (i < 1 || i > static_cast<int>(items.size()))
        return kEmpty;
    return items[static_cast<std::size_t>(i - 1)];
}

std::string StatusText(const GradedCard& card, const StatusTexts& texts)
{
    switch (card.status) {
    // The empty text maps back to NotRead in StatusFromText, so a saved and reloaded unread card
    // keeps its status.
    case GradingStatus::NotRead: return {};
    case GradingStatus::Normal: return texts.normal;
    case GradingStatus::Unreadable: return texts.unreadable;
    case GradingStatus::DuplicateExamNumber: return texts.duplicate;
    case GradingStatus::IllegalExamNumber: return texts.illegal;
    // The loaded text is returned unchanged, so saving the set again keeps it.
    case GradingStatus::Unrecognised: return card.unrecognisedStatus;
    case GradingStatus::Corrected: return texts.corrected;
    case GradingStatus::NotOnRoster: return texts.notOnRoster;
    }
    return {};
}

GradingStatus StatusFromText(std::string_view text, const StatusTexts& current)
{
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return GradingStatus::NotRead;
    // The current texts are tried first, so a current-language text that matches a different
    // status in a shipped language still wins.
    if (const auto status = StatusIn(trimmed, current))
        return *status;
    for (const StatusTexts& shipped : kShippedStatusTexts)
        if (const auto status = StatusIn(trimmed, shipped))
            return *status;
    return GradingStatus::Unrecognised;
}

std::string GradingCellText(const GradedCard& card, int column, const StatusTexts& texts)
{
    switch (column) {
    case kImageColumn: return card.image;
    case kStatusColumn: return StatusText(card, texts);
    case kExamNumberColumn: return card.examNumber;
    case kCardScoreColumn: return card.score ? CardScoreText(*card.score) : std::string();
    default: break;
    }
    // Columns 5..20 map to items 1..16. For example, column 7 gives item 3.
    if (column >= kFirstItemColumn && column <= kGradingColumns)
        return card.item(column - kFirstItemColumn + 1);
    return {};
}

const GradedCard& GradingList::card(int row) const
{
    // Unlike the non-const overload, which uses at() and throws std::out_of_range, this one never
    // throws.
    if (!contains(row))
        return kNoCard;
    return m_cards[static_cast<std::size_t>(row - 1)];
}

GradedCard& GradingList::card(int row) { return m_cards.at(static_cast<std::size_t>(row - 1)); }

int GradingList::appendRow(std::string imagePath)
{
    // A full list returns 0 and adds nothing; callers must check for it.
    if (rowCount() >= kMaxGradingRows)
        return 0;
    GradedCard card;
    card.image = std::move(imagePath);
    // This does not bump the layout: existing rows keep their numbers, so a kept order stays
    // valid.
    m_cards.push_back(std::move(card));
    return rowCount();
}

void GradingList::removeRow(int row)
{
    if (!contains(row))
        return;
    m_cards.erase(m_cards.begin() + (row - 1));
    ++m_layout;
}

void GradingList::clear()
{
    m_cards.clear();
    ++m_layout;
}

void GradingList::assign(std::vector<GradedCard> cards)
{
    // Cards beyond kMaxGradingRows are dropped without notice.
    if (static_cast<int>(cards.size()) > kMaxGradingRows)
        cards.resize(kMaxGradingRows);
    m_cards = std::move(cards);
    ++m_layout;
}

std::vector<int> SortedGradingRows(const GradingList& list, int column, bool descending)
{
    std::vector<int> order(static_cast<std::size_t>(list.rowCount()));
    // This is the identity order 1..G, returned unchanged for a column outside 1..20.
    std::iota(order.begin(), order.end(), 1);
    if (column < 1 || column > kGradingColumns)
        return order;
    const std::vector<GradedCard>& cards = list.cards();
    const auto at = [&](int r) -> const GradedCard& { return cards[static_cast<std::size_t>(r - 1)]; };
    const auto sort = [&](auto less) {
        // Descending swaps the arguments instead of negating the result. This keeps a strict weak
        // ordering, so stable_sort keeps equal keys in list order in both directions.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
    };
    if (column == kCardScoreColumn) {
        sort([&](int a, int b) { return at(a).score.value_or(0.0) < at(b).score.value_or(0.0); });
    } else if (column == kStatusColumn) {
        sort([&](int a, int b) {
            const int ra = StatusRank(at(a).status), rb = StatusRank(at(b).status);
            // unrecognisedStatus is empty except for Unrecognised cards, so only those are ordered
            // further by their text.
            return ra != rb ? ra < rb : at(a).unrecognisedStatus < at(b).unrecognisedStatus;
        });
    } else {
        // Byte by byte as unsigned characters: letter case counts.
        const auto text = [&](int r) -> std::string_view {
            const GradedCard& card = at(r);
            if (column == kImageColumn)
                return card.image;
            if (column == kExamNumberColumn)
                return card.examNumber;
            return card.item(column - kFirstItemColumn + 1);
        };
        sort([&](int a, int b) { return text(a).compare(text(b)) < 0; });
    }
    return order;
}

} // namespace tallyon
