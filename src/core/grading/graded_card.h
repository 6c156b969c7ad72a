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
    Corrected,           // read, exam number in order, corrected by hand ("main"/"YIXIUZHENG")
    NotOnRoster,         // a roster is in use and lacks the exam number ("main"/"BUZAIMINGCE")
};

// The fixed code of a status for machine-readable output ("normal",
// "unreadable", "duplicate_exam_number", "illegal_exam_number", "not_read",
// "unrecognised", "corrected", "not_on_roster").
std::string_view StatusCode(GradingStatus status);

// A place of a card that can be reviewed and corrected by hand: the exam
// number, question q (q >= 1), or the card as a whole (a doubt that names no
// place, such as a blurred picture). The card score and the additional items
// are places too, for what is typed over them in the grading grid.
constexpr int kExamNumberPlace = 0;
constexpr int kWholeCardPlace = -1;
constexpr int kCardScorePlace = -2;
constexpr int kItemPlaceBase = -100; // additional item i is kItemPlaceBase - i
constexpr int ItemPlace(int item) { return kItemPlaceBase - item; }
// The item a place names (1..); 0 for another place.
constexpr int ItemOfPlace(int place) { return place < kItemPlaceBase ? kItemPlaceBase - place : 0; }

// One hand correction of a reading, kept beside the reading for the audit: the
// grading list and the matrices hold the corrected value, this record what
// the place held before. A reading accepted as it was is recorded with
// `corrected` equal to `read`.
struct HandCorrection {
    int place = kExamNumberPlace;
    std::string read;      // exam number, answer as option digits ("13"), card score or item text
    std::string corrected; // the same forms ("" for no card score)
    std::string time;      // UTC, "2026-12-13T14:20:05Z"
    bool changes() const { return read != corrected; }
    friend bool operator==(const HandCorrection&, const HandCorrection&) = default;
};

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
    // Hand corrections and accepted readings, oldest first. Reading the card
    // again drops them.
    std::vector<HandCorrection> corrections;

    bool isNormal() const { return status == GradingStatus::Normal; }
    // The reader got through the card: neither waiting to be read nor unreadable.
    bool wasRead() const { return status != GradingStatus::NotRead && status != GradingStatus::Unreadable; }
    // Read and in order: normal, or corrected by hand.
    bool isSound() const { return status == GradingStatus::Normal || status == GradingStatus::Corrected; }
    // Some correction changed a value.
    bool isCorrected() const;
    // Whether a correction or an acceptance was recorded for `place`.
    bool isSettled(int place) const;
    // The card score typed by hand last, when one was: it stands over any
    // score worked out from the answers (a card score typed blank is none).
    std::optional<std::optional<double>> typedScore() const;
    // The reader asked for review and some place of it is not settled yet.
    bool needsReview() const;
    // The item of 1-based number i; "" when the card has none.
    const std::string& item(int i) const;
};

// The places the review of a card goes through, in order: the exam number
// when a digit is doubtful, each doubtful question, and the card as a whole
// when its doubt names neither. None for a card without review.
std::vector<int> ReviewPlaces(const GradedCard& card);

} // namespace tallyon
