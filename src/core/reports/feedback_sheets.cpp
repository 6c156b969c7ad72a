#include "reports/feedback_sheets.h"

#include "common/text.h"
#include "reports/report_texts.h"

namespace tallyon {

namespace {

struct Caption {
    std::string FeedbackCaptions::*field;
    const char* key;
    const char* english;
};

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
};

const char* const kGradeKeys[5] = {"YOUXIU", "LIANGHAO", "ZHONGDENG", "JIGE", "BUJIGE"};
const char* const kGradeEnglish[5] = {"Excellent", "Good", "Medium", "Pass", "Fail"};

// The sheets' texts live in a section of their own, so they never change a
// text the main window shows.
constexpr std::string_view kSection = "FEEDBACK";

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
    if (Trim(total).empty())
        return -1;
    const double value = ParseNumber(total);
    for (int i = 0; i < 4; ++i)
        if (value >= thresholds[static_cast<std::size_t>(i)])
            return i;
    return 4;
}

std::vector<FeedbackPage> BuildFeedbackPages(const ReportData& data, const std::array<double, 4>& thresholds,
                                             const FeedbackCaptions& captions)
{
    std::vector<FeedbackPage> pages;
    pages.reserve(data.examinees.size());
    for (const ReportExaminee& examinee : data.examinees) {
        FeedbackPage page;
        page.examNumber = Trim(examinee.examNumber);
        page.name = Trim(examinee.name);
        page.total = Trim(examinee.total);
        page.rank = Trim(examinee.rank);
        const int grade = GradeIndex(examinee.total, thresholds);
        if (grade >= 0)
            page.grade = captions.grades[static_cast<std::size_t>(grade)];
        page.hasCard = examinee.hasCard;
        if (examinee.hasCard) {
            page.marks.examNumber = page.examNumber;
            for (int q = 1; q <= data.questionCount(); ++q) {
                FeedbackQuestion question;
                question.number = q;
                question.answer = std::string(examinee.answer(q));
                question.key = data.questions[static_cast<std::size_t>(q - 1)].answer;
                question.right = !IsWrongAnswer(question.answer, question.key);
                page.marks.answers.push_back(question.answer);
                if (!question.right)
                    page.wrongAnswers.push_back(question);
                page.questions.push_back(std::move(question));
            }
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace tallyon
