#pragma once
// Captions of the item statistics in the user's language: the "Question
// statistics" sheet of the workbook, the statistics view of the results area
// and the regrade dialog. Keys of section "frmItemStatistics"; a key missing
// from the language file shows its English text.

#include <string>
#include <vector>

#include "grading/item_statistics.h"
#include "shell/language.h"

namespace tallyon {

enum class StatisticsCaption {
    Heading, Examinees, Kr20, Alpha, Sem, Mean, Sd, Variance, Median, Q1, Q3, GroupSize,
    Question, Key, FullScore, Difficulty, ItemRest, Discrimination, Blank, Multi, Flags, SuspectOption,
    All, Upper, Lower, PointBiserial,
    KeySuspect, TooEasy, TooHard, DoesNotDiscriminate,
    TotalsHistogram, OptionShares,
    Count_
};
struct StatisticsCaptions {
    std::vector<std::string> texts;  // by StatisticsCaption
    const std::string& operator[](StatisticsCaption c) const { return texts[static_cast<std::size_t>(c)]; }
};
// From the language file; nullptr gives the English texts.
StatisticsCaptions LoadStatisticsCaptions(const LanguageTable* language);
// The language key of a caption (section "frmItemStatistics").
LangKey StatisticsCaptionKey(StatisticsCaption caption);

// The flags of a question in the user's language, joined by ", ".
std::string FlagsText(const QuestionStatistics& question, const StatisticsCaptions& captions);

} // namespace tallyon
