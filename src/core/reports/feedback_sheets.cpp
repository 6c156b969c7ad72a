/*
 * Assembles the contents of feedback sheets from report data: captions from the language table
 * with English fallbacks, a grade from each total, each question's verdict, the wrong answers, and
 * hand corrections worded as they will be printed. A second, optional pass, CardPicturesOf
 * followed by AttachCardPictures, finds each row's card picture through the workbench and reads it
 * again to locate the question rows, so the painter can mark the picture itself. Pages and
 * pictures are paired by index in table order. BuildFeedbackPages must run first, because the
 * reading is limited to each page's question count.
 */
#include "reports/feedback_sheets.h"

#include <cmath>
#include <map>

#include "common/text.h"
#include "grading/workbench.h"
#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "reports/report_texts.h"
#include "template/card_layout.h"

namespace tallyon {

namespace {

// Pairs a member of FeedbackCaptions with its language key and English text, so Fill can set every
// listed caption in one loop.
struct Caption {
    std::string FeedbackCaptions::*field;
    const char* key;
    const char* english;
};

// A caption member missing from this table stays empty; the grades are filled separately below.
const Caption kCaptions[] = {
    {&FeedbackCaptions::title, "FANKUIDAN", "Feedback sheet"},
    {&FeedbackCaptions::examNumber, "KAOHAO", "Exam number"},
    {&FeedbackCaptions::name, "XINGMING", "Name"},
    {&FeedbackCaptions::total, "ZONGCHENGJI", "Total"},
    {&FeedbackCaptions::rank, "MINGCI", "Rank"},
    {&FeedbackCaptions::grade, "DENGJI", "Grade"},
    {&FeedbackCaptions::noCard, "WUDATIKA", "No answer card of this examinee was graded."},
    {&FeedbackCaptions::wrongHeading, "CUOTI", "Wrong answers and the correct answers"},
    {&FeedbackCaptions::noWrong, "WUCUOTI", "No wrong answers."},
    {&FeedbackCaptions::question, "TIHAO", "Question"},
    {&FeedbackCaptions::yourAnswer, "NIDEDAAN", "your answer"},
    {&FeedbackCaptions::correctAnswer, "ZHENGQUEDAAN", "correct"},
    {&FeedbackCaptions::blankAnswer, "WEIZUODA", "blank"},
    {&FeedbackCaptions::right, "DUI", "right"},
    {&FeedbackCaptions::wrong, "CUO", "wrong"},
    {&FeedbackCaptions::correctionsHeading, "RENGONGXIUZHENG", "Corrections made by hand"},
    {&FeedbackCaptions::noCorrections, "WURENGONGXIUZHENG", "None."},
    {&FeedbackCaptions::cardScore, "KAPIANCHENGJI", "Card score"},
    {&FeedbackCaptions::item, "FUJIAXIANG", "Item"},
};

// Index-aligned with FeedbackCaptions::grades and with the 0..4 results of GradeIndex.
const char* const kGradeKeys[5] = {"YOUXIU", "LIANGHAO", "ZHONGDENG", "JIGE", "BUJIGE"};
const char* const kGradeEnglish[5] = {"Excellent", "Good", "Medium", "Pass", "Fail"};

// The sheets' texts live in a section of their own, so they never change a
// text the main window shows.
constexpr std::string_view kSection = "FEEDBACK";

// With no language table every caption is English. Texts found are trimmed, and one that is empty
// after trimming also falls back to English.
FeedbackCaptions Fill(const LanguageTable* language)
{
    const auto text = [&](const char* key, const char* english) {
        std::string found = language ? Trim(language->text(kSection, key)) : std::string();
        return found.empty() ? std::string(english) : found;
    };
    FeedbackCaptions captions;
    for (const Caption& caption : kCaptions)
        captions.*caption.field = text(caption.key, caption.english);
    for (std::size_t i = 0; i < 5; ++i)
        captions.grades[i] = text(kGradeKeys[i], kGradeEnglish[i]);
    return captions;
}

} // namespace

FeedbackCaptions LoadFeedbackCaptions(const LanguageTable& language) { return Fill(&language); }
FeedbackCaptions EnglishFeedbackCaptions() { return Fill(nullptr); }

int GradeIndex(const std::string& total, const std::array<double, 4>& thresholds)
{
    // Blank means empty after trimming; any other text is passed to ParseNumber.
    if (Trim(total).empty())
        return -1;
    const double value = ParseNumber(total);
    // Thresholds are tested in order from excellent, and the first one met wins, so they are
    // expected to be descending. With {90, 80, 70, 60} a total of 75 misses 90 and 80, meets 70
    // and returns 2; anything under 60 returns 4.
    for (int i = 0; i < 4; ++i)
        if (value >= thresholds[static_cast<std::size_t>(i)])
            return i;
    return 4;
}

namespace {

// A hand correction as the sheet lists it: "Question 3: B -> A (2026-12-13
// 14:20 UTC)", answers in letters, a blank as the caption of a blank answer.
FeedbackCorrection SheetCorrection(const HandCorrection& fix, const FeedbackCaptions& captions,
                                   const std::vector<std::string>& itemNames)
{
    FeedbackCorrection out;
    // Only question places (1 and up) hold option digits, which are shown as letters, with an
    // empty value shown as the blank caption. Values of the other places are shown unchanged.
    const auto shown = [&](const std::string& value) {
        if (fix.place < 1)
            return value;
        return value.empty() ? captions.blankAnswer : OptionLetters(value);
    };
    // The place decides the label: question places, the card-score place, item places named by the
    // item's trimmed name or else "Item N", and everything else is the exam number.
    if (fix.place >= 1)
        out.what = captions.question + " " + std::to_string(fix.place);
    else if (fix.place == kCardScorePlace)
        out.what = captions.cardScore;
    else if (const int item = ItemOfPlace(fix.place); item >= 1)
        out.what = item <= static_cast<int>(itemNames.size()) && !Trim(itemNames[static_cast<std::size_t>(item - 1)]).empty()
                       ? Trim(itemNames[static_cast<std::size_t>(item - 1)])
                       : captions.item + " " + std::to_string(item);
    else
        out.what = captions.examNumber;
    out.read = shown(fix.read);
    out.corrected = shown(fix.corrected);
    // Keeps the first 16 characters and turns a 'T' at index 10 into a space, so
    // "YYYY-MM-DDThh:mm:ss" becomes "YYYY-MM-DD hh:mm UTC". An empty time leaves `by` empty and no
    // parentheses are printed.
    std::string when = fix.time.substr(0, 16);
    if (when.size() > 10 && when[10] == 'T')
        when[10] = ' ';
    out.by = when.empty() ? std::string() : when + " UTC";
    return out;
}

} // namespace

std::vector<FeedbackPage> BuildFeedbackPages(const ReportData& data, const std::array<double, 4>& thresholds,
                                             const FeedbackCaptions& captions)
{
    std::vector<FeedbackPage> pages;
    // One page per examinee in the same order, which AttachCardPictures relies on to pair pages
    // with pictures.
    pages.reserve(data.examinees.size());
    for (const ReportExaminee& examinee : data.examinees) {
        FeedbackPage page;
        page.examNumber = Trim(examinee.examNumber);
        page.name = Trim(examinee.name);
        page.total = Trim(examinee.total);
        page.rank = Trim(examinee.rank);
        // A blank total gives -1 and leaves the grade empty.
        const int grade = GradeIndex(examinee.total, thresholds);
        if (grade >= 0)
            page.grade = captions.grades[static_cast<std::size_t>(grade)];
        page.hasCard = examinee.hasCard;
        if (examinee.hasCard) {
            page.marks.examNumber = page.examNumber;
            // One question for each key question from 1 to questionCount. Answers are also
            // collected in question order in the marks that PaintCard draws.
            for (int q = 1; q <= data.questionCount(); ++q) {
                FeedbackQuestion question;
                question.number = q;
                question.answer = std::string(examinee.answer(q));
                question.key = data.questions[static_cast<std::size_t>(q - 1)].answer;
                question.right = !IsWrongAnswer(question.answer, question.key);
                page.marks.answers.push_back(question.answer);
                // The wrong answer is copied before the question is moved into `questions` on the
                // next line; reversing the two would copy a moved-from object.
                if (!question.right)
                    page.wrongAnswers.push_back(question);
                page.questions.push_back(std::move(question));
            }
            for (const HandCorrection& fix : examinee.corrections)
                page.corrections.push_back(SheetCorrection(fix, captions, data.itemNames));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::optional<CardPicturePlaces> LocateCardRows(const std::filesystem::path& picture,
                                                const CardTemplate& cardTemplate, int questions)
{
    // A picture that cannot be loaded yields no places, and the page then falls back to the
    // template card.
    const auto image = LoadImage(picture, LoadOptions{.grey = true});
    if (!image)
        return std::nullopt;
    ReadOptions options;
    // The reading is limited to the page's questions and keeps the centre of each cell it sampled,
    // which is all this lookup needs.
    options.questionLimit = questions;
    options.keepCellCentres = true;
    const CardReading reading = ReadCard(image->view(), cardTemplate, options);
    if (!reading.frame.found || reading.centres.empty())
        return std::nullopt;
    // Cell centres by grid position, as the reading sampled them.
    std::map<std::pair<int, int>, Point16> centres;
    for (const CellCentre& cell : reading.centres)
        centres[{cell.cell.col, cell.cell.row}] = cell.centre;
    CardPicturePlaces places;
    places.width = image->width();
    places.height = image->height();
    // At least one option, so `optionCount - 1` is never negative.
    const int optionCount = std::max<int>(1, cardTemplate.options);
    for (int q = 0; q < questions; ++q) {
        const GridPos first = AnswerOptionCell(cardTemplate, q, 0);
        const GridPos last = AnswerOptionCell(cardTemplate, q, optionCount - 1);
        const auto a = centres.find({first.col, first.row});
        const auto b = centres.find({last.col, last.row});
        // A question whose first or last option centre is missing gets no row, so MarkPictureRows
        // leaves it unmarked.
        if (a == centres.end() || b == centres.end())
            continue;
        places.rows.push_back(
            {q + 1, double(a->second.x), double(a->second.y), double(b->second.x), double(b->second.y)});
    }
    // No located row at all counts as unreadable, so the sheet draws the template card instead.
    if (places.rows.empty())
        return std::nullopt;
    return places;
}

std::vector<std::filesystem::path> CardPicturesOf(const Workbench& bench)
{
    std::vector<std::filesystem::path> pictures;
    const MergedResults& results = bench.results();
    // Merged rows are 1-based. Each row adds one entry, empty when its card link is not positive,
    // so the list stays aligned with the pages.
    for (int row = 1; row <= results.rowCount(); ++row) {
        const int card = results.cardLink(row);
        pictures.emplace_back(card > 0 ? bench.cardPictureFile(bench.gradingList().card(card).image) : std::filesystem::path());
    }
    return pictures;
}

void AttachCardPictures(std::vector<FeedbackPage>& pages, const std::vector<std::filesystem::path>& pictures,
                        const CardTemplate& cardTemplate)
{
    // Pairs pages and pictures by index up to the shorter list; pages without a card or a picture
    // keep an empty path and no places.
    for (std::size_t i = 0; i < pages.size() && i < pictures.size(); ++i) {
        FeedbackPage& page = pages[i];
        if (!page.hasCard || pictures[i].empty())
            continue;
        page.picture = pictures[i];
        // The picture path is kept even when the reading fails and places stay empty, but
        // PaintFeedbackPage draws the picture only when places exist.
        page.places = LocateCardRows(page.picture, cardTemplate, static_cast<int>(page.questions.size()));
    }
}

} // namespace tallyon
