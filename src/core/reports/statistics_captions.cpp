/*
 * Supplies the captions of the item statistics. A table gives each StatisticsCaption its language
 * key and English fallback, in enum order. LoadStatisticsCaptions turns that table into one text
 * per caption, in the user's language where the language file has one, and FlagsText uses those
 * texts to name a question's flags.
 */
#include "reports/statistics_captions.h"

#include "common/text.h"

namespace tallyon {

namespace {

struct CaptionText {
    LangKey key;
    const char* english;
};

// By StatisticsCaption.
const CaptionText kCaptionTexts[] = {
    {LangKey{"frmItemStatistics", "TIMUTONGJI"}, "Question statistics"},
    {LangKey{"frmItemStatistics", "KAOSHENGSHU"}, "Examinees"},
    {LangKey{"frmItemStatistics", "XINDUKR20"}, "Reliability (KR-20)"},
    {LangKey{"frmItemStatistics", "XINDUALPHA"}, "Reliability (Cronbach's alpha)"},
    {LangKey{"frmItemStatistics", "CELIANGWUCHA"}, "Standard error of measurement"},
    {LangKey{"frmItemStatistics", "PINGJUNZHI"}, "Mean"},
    {LangKey{"frmItemStatistics", "BIAOZHUNCHA"}, "Standard deviation"},
    {LangKey{"frmItemStatistics", "FANGCHA"}, "Variance"},
    {LangKey{"frmItemStatistics", "ZHONGWEISHU"}, "Median"},
    {LangKey{"frmItemStatistics", "XIASIFENWEI"}, "Lower quartile"},
    {LangKey{"frmItemStatistics", "SHANGSIFENWEI"}, "Upper quartile"},
    {LangKey{"frmItemStatistics", "FENZURENSHU"}, "Group size (27 %)"},
    {LangKey{"frmItemStatistics", "TIHAO"}, "No."},
    {LangKey{"frmItemStatistics", "DAAN"}, "Key"},
    {LangKey{"frmItemStatistics", "MANFEN"}, "Full score"},
    {LangKey{"frmItemStatistics", "NANDU"}, "p"},
    {LangKey{"frmItemStatistics", "TIZONGXIANGGUAN"}, "Item-rest r"},
    {LangKey{"frmItemStatistics", "QUFENDU"}, "D"},
    {LangKey{"frmItemStatistics", "KONGBAI"}, "Blank"},
    {LangKey{"frmItemStatistics", "DUOXUAN"}, "Multi"},
    {LangKey{"frmItemStatistics", "TISHI"}, "Flags"},
    {LangKey{"frmItemStatistics", "KEYIXUANXIANG"}, "Strong chose"},
    {LangKey{"frmItemStatistics", "QUANTI"}, "all"},
    {LangKey{"frmItemStatistics", "GAOFENZU"}, "upper"},
    {LangKey{"frmItemStatistics", "DIFENZU"}, "lower"},
    {LangKey{"frmItemStatistics", "DIANERLIEXIANGGUAN"}, "r"},
    {LangKey{"frmItemStatistics", "DAANKEYI"}, "Key suspect"},
    {LangKey{"frmItemStatistics", "TAIRONGYI"}, "Too easy"},
    {LangKey{"frmItemStatistics", "TAINAN"}, "Too hard"},
    {LangKey{"frmItemStatistics", "BUQUFEN"}, "Does not discriminate"},
    {LangKey{"frmItemStatistics", "ZONGFENFENBU"}, "Totals and grade limits"},
    {LangKey{"frmItemStatistics", "XUANXIANGFENBU"}, "Option shares, upper and lower group"},
};
// Entries are found by the enum's value, so the table must follow the enum's order. This assertion
// catches a missing or extra entry but not a wrong order.
static_assert(std::size(kCaptionTexts) == static_cast<std::size_t>(StatisticsCaption::Count_));

// Each of the four listed flags has its own caption. Any other value falls back to the general
// Flags caption.
StatisticsCaption FlagCaption(ItemFlag flag)
{
    switch (flag) {
    case ItemFlag::KeySuspect: return StatisticsCaption::KeySuspect;
    case ItemFlag::TooEasy: return StatisticsCaption::TooEasy;
    case ItemFlag::TooHard: return StatisticsCaption::TooHard;
    case ItemFlag::DoesNotDiscriminate: return StatisticsCaption::DoesNotDiscriminate;
    }
    return StatisticsCaption::Flags;
}

} // namespace

LangKey StatisticsCaptionKey(StatisticsCaption caption) { return kCaptionTexts[static_cast<std::size_t>(caption)].key; }

// The result holds one text per caption, in table order. Each is the language text when it is
// non-empty after trimming, otherwise the English one. A null language gives all English texts.
StatisticsCaptions LoadStatisticsCaptions(const LanguageTable* language)
{
    StatisticsCaptions captions;
    for (const CaptionText& caption : kCaptionTexts) {
        std::string text = language ? Trim(language->text(caption.key)) : std::string();
        captions.texts.push_back(text.empty() ? std::string(caption.english) : text);
    }
    return captions;
}

// Flags keep the order of question.flags, and a repeated flag is named again. A question without
// flags gives an empty string.
std::string FlagsText(const QuestionStatistics& question, const StatisticsCaptions& captions)
{
    std::string text;
    for (ItemFlag flag : question.flags) {
        if (!text.empty())
            text += ", ";
        text += captions[FlagCaption(flag)];
    }
    return text;
}

} // namespace tallyon
