#pragma once
// One graded card: a row of the grading list as a typed record. Text appears
// only at the edges: the grid models and the results-set files turn the status
// into the current language's text, and the results-set reader maps the texts
// of every shipped language back to the enum.
//
// A card's answers and question scores are kept by the grading session in its
// answers and score matrices (one byte and one float per question), beside the
// card, so 10000 cards of 500 questions stay small.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "recognition/card_reading.h"

namespace tallyon {

enum class GradingStatus : std::uint8_t {
    NotRead,             // reserved by a run and not read yet (an empty status)
    Normal,              // read, exam number in order      ("main"/"ZHENGCHANG")
    Unreadable,          // the card could not be read       ("main"/"WUFASHIBEI")
    DuplicateExamNumber, // another card has the same number ("main"/"KAOHAOCHONGFU")
    IllegalExamNumber,   // the exam number read as "0"      ("main"/"KAOHAOBUHEFA")
    Unrecognised,        // a loaded status text of no known language, kept as it was
};

// The fixed code of a status for machine-readable output ("normal",
// "unreadable", "duplicate_exam_number", "illegal_exam_number", "not_read",
// "unrecognised").
std::string_view StatusCode(GradingStatus status);

// Additional items a grading-list row holds (grid columns 5..20).
constexpr int kMaxListItems = 16;

struct GradedCard {
    std::string image;                     // the image file, as the run was given it
    GradingStatus status = GradingStatus::NotRead;
    std::string unrecognisedStatus;        // the loaded text, for GradingStatus::Unrecognised only
    Failure failure;                       // why the card was unreadable (not kept in files)
    std::string examNumber;                // digits; "0" when a digit was unclear
    std::optional<double> score;           // the card score; none for a card not read or unreadable
    std::vector<std::string> items;        // additional item i at index i-1, at most kMaxListItems
    // Where the cells were found, for the card picture's overlay: kept for the
    // cards read in this session (results-set files do not hold it).
    std::optional<CardGeometry> geometry;
    // How sure the reading was (quality, doubtful places, review flag), for a
    // card read; none for a card not read, unreadable, or loaded from a set
    // that did not keep it ("not measured"). Its per-place margins are not kept.
    std::optional<CardDoubt> doubt;

    bool isNormal() const { return status == GradingStatus::Normal; }
    bool needsReview() const { return doubt && doubt->review; }
    // The item of 1-based number i; "" when the card has none.
    const std::string& item(int i) const;
};

} // namespace tallyon
