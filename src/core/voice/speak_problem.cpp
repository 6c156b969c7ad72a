/*
 * Turns a card's review doubt into spoken clip names and plays them. ProblemToSpeak picks one
 * problem by testing reasons in a fixed order, SpeakProblem maps it to clip names using SpeakScore
 * for the question number, and SpeakCardProblem chains the two.
 */
#include "voice/speak_problem.h"

#include "voice/speak_score.h"

namespace tallyon {

SpokenProblem ProblemToSpeak(const CardDoubt& doubt, int& question)
{
    // Reset first so every outcome other than CheckQuestion leaves question at 0.
    question = 0;
    if (!doubt.review)
        return SpokenProblem::None;
    // The order of these tests sets priority: a wrong-template card with doubtful digits still
    // speaks WrongCard.
    if (doubt.reason == DoubtReason::WrongTemplate)
        return SpokenProblem::WrongCard;
    if (!doubt.examDigits.empty())
        return SpokenProblem::ExamNumberUnclear;
    if (!doubt.questions.empty()) {
        // Only the first doubtful question is spoken: questions {7, 12} give "jiancha di 7 ti".
        question = doubt.questions.front();
        return SpokenProblem::CheckQuestion;
    }
    return SpokenProblem::CheckCard;
}

std::vector<std::string> SpeakProblem(SpokenProblem problem, int question)
{
    switch (problem) {
    case SpokenProblem::None: return {};
    case SpokenProblem::CheckQuestion: {
        // Whole numbers 1..999 are what the number clips say.
        std::vector<std::string> number = question >= 1 && question <= 999 ? SpeakScore(question)
                                                                            : std::vector<std::string>{};
        // A number outside 1..999, such as 0 or 1000, falls back to the CheckCard clips.
        if (number.empty())
            return SpeakProblem(SpokenProblem::CheckCard);
        std::vector<std::string> clips{"jiancha", "di"};
        clips.insert(clips.end(), number.begin(), number.end());
        clips.push_back("ti");
        return clips;
    }
    case SpokenProblem::ExamNumberUnclear: return {"kaohaobuqing"};
    case SpokenProblem::WrongCard: return {"cuoka"};
    case SpokenProblem::CheckCard: return {"jiancha", "datika"};
    }
    return {};
}

bool SpeakCardProblem(const CardDoubt& doubt, ClipPlayer& player, const std::filesystem::path& clipFolder)
{
    int question = 0;
    const SpokenProblem problem = ProblemToSpeak(doubt, question);
    if (problem == SpokenProblem::None)
        return false;
    for (const std::string& name : SpeakProblem(problem, question))
        player.play(ClipFile(clipFolder, name));
    return true;
}

} // namespace tallyon
