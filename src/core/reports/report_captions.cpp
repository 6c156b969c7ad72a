/*
 * Builds the report captions by looking each one up in a language table and falling back to a
 * built-in English text when the lookup comes back blank. One table ties every plain string member
 * of ReportCaptions to its key and English text through a pointer to member, and a second table
 * lists the seventeen statistics rows in order. Fill walks both tables and then loads the
 * question-statistics captions. The two public functions differ only in passing the table or null.
 */
#include "reports/report_captions.h"

#include <array>

#include "common/text.h"

namespace tallyon {
namespace {

// One entry per caption member: field points at a std::string member of ReportCaptions, so Fill
// can assign every caption through one loop.
struct Caption {
    std::string ReportCaptions::* field;
    LangKey key;
    const char* english;
};

// The entries may come in any order, since each names its own target member; a member left out of
// this list is never assigned by Fill and stays empty.
const Caption kCaptions[] = {
    {&ReportCaptions::examNumber, LangKey{"main", "KAOHAO"}, "Exam no."},
    {&ReportCaptions::name, LangKey{"main", "XINGMING"}, "Name"},
    {&ReportCaptions::total, LangKey{"main", "ZONGCHENGJI"}, "Total"},
    {&ReportCaptions::rank, LangKey{"main", "MINGCI"}, "Rank"},
    {&ReportCaptions::score, LangKey{"main", "CHENGJI"}, "Score"},
    {&ReportCaptions::additionalScore, LangKey{"main", "FUJIACHENGJI"}, "Additional"},
    {&ReportCaptions::questionNumber, LangKey{"main", "TIHAO"}, "No."},
    {&ReportCaptions::answer, LangKey{"main", "DAAN"}, "Answer"},
    {&ReportCaptions::scoreValue, LangKey{"main", "FENZHI"}, "Score"},
    {&ReportCaptions::scoreRate, LangKey{"main", "DEFENLV"}, "Score rate %"},
    {&ReportCaptions::wrongAnswers, LangKey{"main", "CUOTI"}, "Wrong answers"},
    {&ReportCaptions::statistic, LangKey{"main", "TONGJIXIANGMU"}, "Statistic"},
    {&ReportCaptions::value, LangKey{"main", "SHUZHI"}, "Value"},
    {&ReportCaptions::scoreBand, LangKey{"main", "FENSHUDUAN"}, "Score band"},
    {&ReportCaptions::count, LangKey{"main", "RENSHU"}, "Count"},
    {&ReportCaptions::resultsHeading, LangKey{"main", "KAOSHENGCHENGJIBIAO"}, "Examinee results"},
    {&ReportCaptions::statisticsHeading, LangKey{"main", "CHENGJITONGJIFENXI"}, "Score statistics"},
    {&ReportCaptions::questionsHeading, LangKey{"main", "SHIJUANFENXI"}, "Paper analysis"},
    {&ReportCaptions::answersHeading, LangKey{"main", "KAOSHENGDATIQINGKUANG"}, "Examinee answers"},
    {&ReportCaptions::wrongAnswersHeading, LangKey{"main", "KAOSHENGCUOTILIEBIAO"}, "Wrong answers by examinee"},
    {&ReportCaptions::scoresHeading, LangKey{"main", "KAOSHENGGETIDEFEN"}, "Scores by question"},
    {&ReportCaptions::wrongByQuestionHeading, LangKey{"main", "GETIDACUOKAOSHENG"},
     "Examinees who missed each question"},
    {&ReportCaptions::paper, LangKey{"main", "SHIJUANMINGCHENG"}, "Paper"},
    {&ReportCaptions::date, LangKey{"main", "RIQI"}, "Date"},
    {&ReportCaptions::bandsHeading, LangKey{"main", "FENSHUDUANTONGJI"}, "Score bands"},
};

// Like Caption but without a target member: rows are matched to statisticsRows by position alone.
struct RowCaption {
    LangKey key;
    const char* english;
};

// Statistics rows in the order of the reports: the eleven values, then the
// six percentages (the last is the pass rate).
const RowCaption kStatisticsRows[17] = {
    {LangKey{"main", "PINGJUNFEN"}, "Average"},
    {LangKey{"main", "ZUIGAOFEN"}, "Highest"},
    {LangKey{"main", "ZUIDIFEN"}, "Lowest"},
    {LangKey{"main", "SHIJICANKAORENSHU"}, "Number sat"},
    {LangKey{"main", "ZONGFEN"}, "Sum of totals"},
    {LangKey{"main", "YOUXIURENSHU"}, "Excellent"},
    {LangKey{"main", "LIANGHAORENSHU"}, "Good"},
    {LangKey{"main", "ZHONGDENGRENSHU"}, "Medium"},
    {LangKey{"main", "JIGERENSHU"}, "Pass band"},
    {LangKey{"main", "BUJIGERENSHU"}, "Failed"},
    {LangKey{"main", "JIGEZONGRENSHU"}, "Passed in total"},
    {LangKey{"main", "YOUXIULV"}, "Excellent %"},
    {LangKey{"main", "LIANGHAOLV"}, "Good %"},
    {LangKey{"main", "ZHONGDENGLV"}, "Medium %"},
    {LangKey{"main", "JIGEDUANBILI"}, "Pass band %"},
    {LangKey{"main", "BUJIGELV"}, "Failed %"},
    {LangKey{"main", "JIGELV"}, "Pass rate %"},
};

// A null language gives the English text for every caption; otherwise each lookup is tried first.
ReportCaptions Fill(const LanguageTable* language)
{
    // The found text is trimmed before the test, so a key whose text Trim reduces to empty also
    // falls back to the English text.
    auto text = [&](LangKey key, const char* english) {
        std::string found = language ? Trim(language->text(key)) : std::string();
        return found.empty() ? std::string(english) : found;
    };
    ReportCaptions captions;
    for (const Caption& caption : kCaptions)
        captions.*caption.field = text(caption.key, caption.english);
    // The bound is the size of statisticsRows, 17, the same as kStatisticsRows, so row i takes
    // entry i; both arrays must change together.
    for (std::size_t i = 0; i < captions.statisticsRows.size(); ++i)
        captions.statisticsRows[i] = text(kStatisticsRows[i].key, kStatisticsRows[i].english);
    // The question-statistics captions come from their own loader, which is passed the same
    // pointer, null included.
    captions.statistics = LoadStatisticsCaptions(language);
    return captions;
}

} // namespace

// Captions from the given language table, with English for every blank key.
ReportCaptions LoadReportCaptions(const LanguageTable& language)
{
    return Fill(&language);
}

// Null makes every lookup fall back to its English text.
ReportCaptions EnglishReportCaptions()
{
    return Fill(nullptr);
}

} // namespace tallyon
