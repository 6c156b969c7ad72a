/*
 * Tests turning a card's doubt into one spoken problem and playing it instead of the score.
 * ProblemToSpeak picks the problem from a CardDoubt and writes any question number through its
 * second argument. SpeakProblem turns the problem and number into clip names, and SpeakCardProblem
 * plays them through a ClipPlayer and reports whether it spoke. The cases set the order: a wrong
 * card comes before an unclear exam number, which comes before a question, which comes before an
 * item or low quality.
 */
#include "voice/speak_problem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "voice/speak_score.h"

namespace tallyon {
namespace {

// Joins clip names with single blanks so a whole sequence compares as one string; an empty list
// gives "".
std::string Joined(const std::vector<std::string>& clips)
{
    std::string text;
    for (const std::string& clip : clips)
        text += (text.empty() ? "" : " ") + clip;
    return text;
}

// The review flag is set for every reason but None, so each case gives only the reason and the
// three lists.
CardDoubt Doubt(DoubtReason reason, std::vector<int> digits, std::vector<int> questions, std::vector<int> items)
{
    CardDoubt doubt;
    doubt.reason = reason;
    doubt.review = reason != DoubtReason::None;
    doubt.examDigits = std::move(digits);
    doubt.questions = std::move(questions);
    doubt.items = std::move(items);
    return doubt;
}

TEST(SpeakProblem, SpeaksTheMostUrgentProblemOfACard)
{
    struct Case {
        const char* name;
        CardDoubt doubt;
        const char* clips; // "" = nothing: the score is spoken
    };
    // With questions 12 and 40 only the first is spoken, and numbers follow the score clips: 12 is
    // "10 2" and 105 is "1 100 0 5".
    const Case kCases[] = {
        {"clean card", Doubt(DoubtReason::None, {}, {}, {}), ""},
        {"one question", Doubt(DoubtReason::DoubtfulPlaces, {}, {12, 40}, {}), "jiancha di 10 2 ti"},
        {"question 7", Doubt(DoubtReason::DoubtfulPlaces, {}, {7}, {1}), "jiancha di 7 ti"},
        {"question 105", Doubt(DoubtReason::DoubtfulPlaces, {}, {105}, {}), "jiancha di 1 100 0 5 ti"},
        {"exam number before questions", Doubt(DoubtReason::DoubtfulPlaces, {3}, {12}, {}), "kaohaobuqing"},
        {"wrong card before all", Doubt(DoubtReason::WrongTemplate, {1, 2}, {3}, {}), "cuoka"},
        {"only an item", Doubt(DoubtReason::DoubtfulPlaces, {}, {}, {2}), "jiancha datika"},
        {"low quality", Doubt(DoubtReason::LowQuality, {}, {}, {}), "jiancha datika"},
    };
    for (const Case& c : kCases) {
        // ProblemToSpeak fills this with the question to name; it starts at 0 for each case.
        int question = 0;
        const SpokenProblem problem = ProblemToSpeak(c.doubt, question);
        EXPECT_EQ(Joined(SpeakProblem(problem, question)), c.clips) << c.name;
    }
    // A question number the number clips cannot say asks to check the card.
    EXPECT_EQ(Joined(SpeakProblem(SpokenProblem::CheckQuestion, 1000)), "jiancha datika");
    // Question 0, like 1000, cannot be named, so the card as a whole is to be checked.
    EXPECT_EQ(Joined(SpeakProblem(SpokenProblem::CheckQuestion, 0)), "jiancha datika");
}

// Records paths and beeps instead of sounding them, so the order and the count can be compared.
class RecordingPlayer : public ClipPlayer {
public:
    void play(const std::filesystem::path& clip) override { played.push_back(clip); }
    void beep() override { ++beeps; }
    std::vector<std::filesystem::path> played;
    int beeps = 0;
};

TEST(SpeakProblem, PlaysTheProblemInPlaceOfTheScore)
{
    RecordingPlayer player;
    // Each clip name becomes a .wav file in the given folder, and true means a problem was played
    // in place of the score.
    EXPECT_TRUE(SpeakCardProblem(Doubt(DoubtReason::DoubtfulPlaces, {}, {12}, {}), player, "/data/sys"));
    const std::vector<std::filesystem::path> expected = {"/data/sys/jiancha.wav", "/data/sys/di.wav",
                                                         "/data/sys/10.wav", "/data/sys/2.wav", "/data/sys/ti.wav"};
    EXPECT_EQ(player.played, expected);

    player.played.clear();
    // A clean card plays nothing, does not beep, and returns false so the score is spoken instead.
    EXPECT_FALSE(SpeakCardProblem(Doubt(DoubtReason::None, {}, {}, {}), player, "/data/sys"));
    EXPECT_TRUE(player.played.empty());
    EXPECT_EQ(player.beeps, 0);
}

// Every clip a problem can name is in the data-folder skeleton.
TEST(SpeakProblem, EveryProblemClipIsShipped)
{
    const std::filesystem::path sys = test::SourceDir() / "install" / "sys";
    for (const SpokenProblem problem : {SpokenProblem::CheckQuestion, SpokenProblem::ExamNumberUnclear,
                                        SpokenProblem::WrongCard, SpokenProblem::CheckCard}) {
        // With 123, the question problem also names a hundreds, a tens and a units clip, besides
        // its fixed words.
        for (const std::string& name : SpeakProblem(problem, 123))
            EXPECT_TRUE(std::filesystem::is_regular_file(ClipFile(sys, name))) << name;
    }
}

} // namespace
} // namespace tallyon
