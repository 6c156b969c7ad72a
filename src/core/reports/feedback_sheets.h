#pragma once
// Feedback sheets: one page per examinee, in merged-table order, for handing
// back what each examinee got right and wrong. This is the content of the
// pages; the desktop program's PDF writer (app/reports/feedback_pdf.h) lays
// them out and draws the card through the card painter.
//
// A page holds the examinee's name, exam number, total, rank and grade; for
// an examinee with a card, the card's picture (or, when it no longer reads,
// the card drawn from its template with the marks read) with each question's
// verdict beside its row (its answer against the key, as the wrong-answer
// reports judge it) and the list of wrong answers with the correct answer;
// and the corrections made by hand to the reading (those that changed a
// value; an accepted reading is no correction).

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/report_data.h"
#include "shell/language.h"
#include "template/card_renderer.h"

namespace tallyon {

class Workbench;

// The texts of the sheets in the user's language ([FEEDBACK] of the language
// file), each falling back to English.
struct FeedbackCaptions {
    std::string title;       // "Feedback sheet"
    std::string examNumber, name, total, rank, grade;
    std::array<std::string, 5> grades; // excellent, good, medium, pass, fail
    std::string noCard;      // the page of an examinee without a card
    std::string wrongHeading, noWrong;
    std::string question, yourAnswer, correctAnswer, blankAnswer;
    std::string right, wrong; // the legend of the marks beside the card's rows
    std::string correctionsHeading, noCorrections;
    std::string cardScore, item; // places of a correction typed in the grading grid
};

FeedbackCaptions LoadFeedbackCaptions(const LanguageTable& language);
FeedbackCaptions EnglishFeedbackCaptions();

// The grade of a total under the key's thresholds (excellent, good, medium,
// pass): 0 excellent .. 3 pass, 4 fail. A blank total has no grade (-1).
int GradeIndex(const std::string& total, const std::array<double, 4>& thresholds);

struct FeedbackQuestion {
    int number = 0;      // 1-based
    std::string answer;  // the examinee's option digits ("" unanswered)
    std::string key;     // the key's option digits
    bool right = false;
};

// One hand correction of a reading, as it will be shown: what the card read,
// what it was corrected to, who and when.
struct FeedbackCorrection {
    std::string what; // "Question 3" or the exam number
    std::string read, corrected, by;
};

// Where a card's question rows lie in its picture, in the picture's pixels
// (as LoadImage gives it), found by reading the picture again.
struct CardPicturePlaces {
    int width = 0;
    int height = 0;
    struct Row {
        int question = 0;         // 1-based
        double firstX = 0, firstY = 0; // centre of option A
        double lastX = 0, lastY = 0;   // centre of the last option
    };
    std::vector<Row> rows;
};

struct FeedbackPage {
    std::string examNumber, name, total, rank;
    std::string grade;      // the grade's caption; "" without a total
    bool hasCard = false;
    CardMarks marks;        // the exam number and answers read, to draw the card
    std::vector<FeedbackQuestion> questions; // 1..Q, when hasCard
    std::vector<FeedbackQuestion> wrongAnswers;
    std::vector<FeedbackCorrection> corrections; // the card's hand corrections, oldest first
    // The card's own picture and where its rows lie in it; without places
    // (no picture, or it cannot be read now) the sheet draws the card from
    // its template with the marks read.
    std::filesystem::path picture;
    std::optional<CardPicturePlaces> places;
};

// The pages of the report's examinees, in table order, one each.
std::vector<FeedbackPage> BuildFeedbackPages(const ReportData& data, const std::array<double, 4>& thresholds,
                                             const FeedbackCaptions& captions);

// Reads `picture` again with `cardTemplate` to find where its first
// `questions` question rows lie; nothing when the picture cannot be loaded or
// its frame is not found.
std::optional<CardPicturePlaces> LocateCardRows(const std::filesystem::path& picture,
                                                const CardTemplate& cardTemplate, int questions);

// The picture of each merged row's card, in table order ("" for a row
// without a card): the grading list's image of the row's card, or the
// results set's copy of it when that is a page whose document is gone
// (Workbench::cardPictureFile).
std::vector<std::filesystem::path> CardPicturesOf(const Workbench& bench);

// Gives each page with a card its picture (`pictures[i]` for page i, "" for
// none) and, where the picture reads, the places of its rows.
void AttachCardPictures(std::vector<FeedbackPage>& pages, const std::vector<std::filesystem::path>& pictures,
                        const CardTemplate& cardTemplate);

} // namespace tallyon

namespace tallyon {

struct CardLayout;
struct CardTemplate;
class CardPainter;
struct MmRect;

// The page size of the sheets: A4 portrait, in millimetres.
inline constexpr double kFeedbackPageWidth = 210.0;
inline constexpr double kFeedbackPageHeight = 297.0;

// Draws one sheet through `painter` (millimetres from the page's top-left
// corner): the heading with `paperName`, the examinee's figures, the card of
// `cardTemplate` (laid out as `layout`) with the marks read and a tick or a
// cross beside each question's row, the wrong answers with the correct ones,
// and the box of corrections made by hand. An examinee without a card gets the
// heading, the figures and a line that says so instead of the card.
//
// `drawPicture` (optional) draws the page's picture into a box given in the
// page's millimetres and says whether it could; the picture, when drawn,
// stands in for the drawn card, with the marks placed by `page.places`.
using PictureDrawer = std::function<bool(const FeedbackPage& page, const MmRect& box)>;
void PaintFeedbackPage(CardPainter& painter, const FeedbackPage& page, const CardTemplate& cardTemplate,
                       const CardLayout& layout, const FeedbackCaptions& captions, const std::string& paperName,
                       const PictureDrawer& drawPicture = {});

} // namespace tallyon
