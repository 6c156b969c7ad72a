#pragma once
// Speaking, in place of the score, what is wrong with a card that needs
// review, from recorded clips in the data folder's sys/ folder:
//
//   "please check question N"   jiancha di <N as a number> ti   (qing jiancha di N ti)
//   "exam number unclear"       kaohaobuqing                    (kaohao bu qing)
//   "wrong card"                cuoka                           (datika bu dui)
//   "please check the card"     jiancha datika                  (qing jiancha datika)
//
// The number N is spoken with the number clips of the score readout
// (speak_score.h).

#include <filesystem>
#include <string>
#include <vector>

#include "recognition/card_doubt.h"
#include "voice/clip_player.h"

namespace tallyon {

enum class SpokenProblem : unsigned char {
    None,              // nothing to say: speak the score
    CheckQuestion,     // a doubtful question: "please check question N"
    ExamNumberUnclear, // a doubtful exam-number digit
    WrongCard,         // the card does not look like a card of its template
    CheckCard,         // low quality, or only item fields doubtful
};

// The problem to speak for a card, the most urgent first: a wrong card, an
// unclear exam number, the first doubtful question, then any other reason for
// review. `question` receives the question number for CheckQuestion.
SpokenProblem ProblemToSpeak(const CardDoubt& doubt, int& question);

// The clip names (without ".wav") that speak `problem`; `question` (1..999) is
// used by CheckQuestion, which falls back to CheckCard for a number that the
// number clips cannot say. Empty for None.
std::vector<std::string> SpeakProblem(SpokenProblem problem, int question = 0);

// Speaks the card's problem through `player` when it needs review and returns
// true; returns false, without a sound, for a card that needs none (the caller
// speaks its score).
bool SpeakCardProblem(const CardDoubt& doubt, ClipPlayer& player, const std::filesystem::path& clipFolder);

} // namespace tallyon
