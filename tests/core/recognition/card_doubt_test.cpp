// The doubt measured beside every reading: faint marks and erased marks make
// their places doubtful and leave the others alone, clean and scanned cards
// are almost never doubted, a card read with another template is never
// silently accepted, and a steep photograph is read right or flagged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recognition/card_reading.h"
#include "shipped_cards.h"
#include "support/card_distortions.h"
#include "support/pencil_traces.h"
#include "template/card_layout.h"

namespace tallyon {
namespace {

using namespace tallyon::test;

constexpr double kDpi = 300;
constexpr int kTurns[] = {0, 90, 180, 270};

std::string Join(const std::vector<int>& places)
{
    std::string out;
    for (int p : places)
        out += (out.empty() ? "" : ",") + std::to_string(p);
    return out;
}

// "digits:3|questions:12,40|items:" of a doubt.
std::string DoubtfulText(const CardDoubt& doubt)
{
    return "digits:" + Join(doubt.examDigits) + "|questions:" + Join(doubt.questions) + "|items:" + Join(doubt.items);
}

struct Rendered {
    CardTemplate cardTemplate;
    CardMarks marks;
    std::string expected;
    Image card;
};

const Rendered& CleanCard(const std::string& name, int seed)
{
    static std::map<std::pair<std::string, int>, Rendered> cards;
    const auto key = std::make_pair(name, seed);
    if (auto found = cards.find(key); found != cards.end())
        return found->second;
    Rendered r;
    r.cardTemplate = ShippedTemplate(name);
    r.marks = SampleMarks(r.cardTemplate, seed);
    r.expected = ExpectedReading(r.cardTemplate, r.marks);
    RenderOptions options;
    options.dpi = kDpi;
    r.card = RenderCard(r.cardTemplate, r.marks, options);
    return cards.emplace(key, std::move(r)).first->second;
}

struct Distortion {
    const char* name;
    std::function<Image(const Image&)> apply;
};

const Distortion kScanned[] = {
    {"clean", [](const Image& c) { return c; }},
    {"rotated 2 degrees", [](const Image& c) { return Rotate(c, 2.0); }},
    {"blurred", [](const Image& c) { return Blur(c, 1.5); }},
    {"noisy", [](const Image& c) { return AddNoise(c, 12.0, 5); }},
    {"uneven light", [](const Image& c) { return UnevenLight(c, 0.45); }},
    {"JPEG quality 75", [](const Image& c) { return JpegRoundTrip(c, 75); }},
    {"scanner: rotated, blurred, noisy, JPEG",
     [](const Image& c) { return JpegRoundTrip(AddNoise(Blur(Rotate(c, -1.0), 0.8), 6.0, 3), 80); }},
};

// Clean and scanned cards of every shipped template, with several sets of
// marks and in all four turns: at most one place in 300 is doubtful, and
// every card is read right.
TEST(CardDoubt, CleanAndScannedCardsAreAlmostNeverDoubtful)
{
    long places = 0, doubtful = 0;
    for (const std::string& name : ShippedTemplateNames()) {
        for (int seed : {1, 2}) {
            const Rendered& card = CleanCard(name, seed);
            for (const Distortion& distortion : kScanned) {
                const Image distorted = distortion.apply(card.card);
                for (int turn : kTurns) {
                    SCOPED_TRACE(name + " seed " + std::to_string(seed) + ", " + distortion.name + ", turned "
                                 + std::to_string(turn));
                    const CardReading reading = ReadCard((turn ? Turn(distorted, turn) : distorted).view(),
                                                         card.cardTemplate);
                    ASSERT_EQ(ReadingText(reading), card.expected);
                    places += static_cast<long>(reading.doubt.digitMargins.size() + reading.doubt.answerMargins.size()
                                                + reading.doubt.itemMargins.size());
                    const long here = static_cast<long>(reading.doubt.examDigits.size()
                                                        + reading.doubt.questions.size() + reading.doubt.items.size());
                    doubtful += here;
                    if (here)
                        std::printf("  %s seed %d, %s, turned %d: %s quality %.2f\n", name.c_str(), seed,
                                    distortion.name, turn, DoubtfulText(reading.doubt).c_str(),
                                    reading.doubt.quality);
                    EXPECT_NE(reading.doubt.reason, DoubtReason::WrongTemplate);
                }
            }
        }
    }
    std::printf("clean and scanned cards: %ld doubtful places of %ld (1 in %.0f)\n", doubtful, places,
                doubtful ? static_cast<double>(places) / static_cast<double>(doubtful) : 0.0);
    EXPECT_LE(doubtful * 300, places);
}

// Faint marks (25..45 % of a full mark's darkness) and erased marks (15..35 %)
// drawn into places of a clean card, alone or beside a full mark: each such
// place is doubtful, whatever it was read as, and no other place is.
TEST(CardDoubt, FaintAndErasedMarksMakeExactlyTheirPlacesDoubtful)
{
    enum What { Faint, Erased };
    struct Case {
        const char* name;
        What what;
        bool besideMark; // the place also holds a full mark
    };
    // Questions 3, 6, 10 and 14 carry the cases in this order, digits 2 and 5
    // the first two, item 1's first field the first.
    const Case kCases[] = {
        {"faint mark alone", Faint, false},
        {"faint mark beside a mark", Faint, true},
        {"erased mark alone", Erased, false},
        {"erased mark beside a mark", Erased, true},
    };
    const int kQuestions[] = {3, 6, 10, 14};
    const int kDigits[] = {2, 5};
    long traced = 0, caught = 0;
    for (const std::string& name : ShippedTemplateNames()) {
        const Rendered& clean = CleanCard(name, 1);
        const CardTemplate& t = clean.cardTemplate;
        for (const double level : {0.15, 0.25, 0.35, 0.45}) {
            CardMarks marks = clean.marks;
            std::vector<PencilTrace> traces;
            std::vector<int> questions, digits, items;
            for (std::size_t c = 0; c < std::size(kCases); ++c) {
                const Case& k = kCases[c];
                if ((k.what == Faint && level < 0.25) || (k.what == Erased && level > 0.35))
                    continue;
                const TraceKind kind = k.what == Faint ? TraceKind::FaintMark : TraceKind::ErasedMark;
                const int q = kQuestions[c] - 1;
                // A full mark on the third option (beside) or none; the trace on the first.
                marks.answers[static_cast<std::size_t>(q)] = k.besideMark ? "3" : "";
                traces.push_back({AnswerOptionCell(t, q, 0), level, kind});
                questions.push_back(q + 1);
                if (c < std::size(kDigits)) {
                    const int d = kDigits[c] - 1;
                    const char digit = marks.examNumber[static_cast<std::size_t>(d)];
                    const int other = (digit - '0' + 5) % 10;
                    if (!k.besideMark)
                        marks.examNumber[static_cast<std::size_t>(d)] = ' ';
                    traces.push_back({*ExamDigitCell(t, d, k.besideMark ? other : digit - '0'), level, kind});
                    digits.push_back(d + 1);
                }
                if (c == 0 && !t.items.empty()) {
                    marks.itemOptions[0][0] = {};
                    traces.push_back({ItemOptionCell(t.items[0], 0, 1), level, kind});
                    items.push_back(1);
                }
            }
            RenderOptions options;
            options.dpi = kDpi;
            Image card = RenderCard(t, marks, options);
            AddPencilTraces(card, t, traces, kDpi);
            for (const bool scanned : {false, true}) {
                SCOPED_TRACE(name + ", traces at " + std::to_string(level) + (scanned ? ", scanned" : ", clean"));
                const Image image = scanned ? JpegRoundTrip(AddNoise(Blur(card, 0.8), 6.0, 7), 80) : card;
                const CardReading reading = ReadCard(image.view(), t);
                ASSERT_TRUE(reading.success);
                CardDoubt expected;
                expected.examDigits = digits;
                expected.questions = questions;
                expected.items = items;
                EXPECT_EQ(DoubtfulText(reading.doubt), DoubtfulText(expected));
                EXPECT_TRUE(reading.doubt.review);
                traced += static_cast<long>(questions.size() + digits.size() + items.size());
                for (int q : questions)
                    caught += std::count(reading.doubt.questions.begin(), reading.doubt.questions.end(), q);
                for (int d : digits)
                    caught += std::count(reading.doubt.examDigits.begin(), reading.doubt.examDigits.end(), d);
                for (int i : items)
                    caught += std::count(reading.doubt.items.begin(), reading.doubt.items.end(), i);
            }
        }
    }
    std::printf("faint and erased marks: %ld of %ld places doubtful\n", caught, traced);
}

// A card of each shipped type read with each other shipped template, in all
// four turns: it is never accepted silently, and its reason names the
// template it was read with (not a wrong exam number).
TEST(CardDoubt, ACardReadWithAnotherTemplateDoesNotLookLikeItsCard)
{
    for (const std::string& cardName : ShippedTemplateNames()) {
        const Rendered& card = CleanCard(cardName, 1);
        for (const std::string& templateName : ShippedTemplateNames()) {
            if (templateName == cardName)
                continue;
            const CardTemplate other = ShippedTemplate(templateName);
            for (int turn : kTurns) {
                SCOPED_TRACE(cardName + " card read as " + templateName + ", turned " + std::to_string(turn));
                const CardReading reading = ReadCard((turn ? Turn(card.card, turn) : card.card).view(), other);
                if (!reading.success)
                    continue; // unreadable, with its own reason
                EXPECT_TRUE(reading.doubt.review);
                EXPECT_EQ(reading.doubt.reason, DoubtReason::WrongTemplate);
                EXPECT_EQ(reading.doubt.detail, "does not look like a card of template " + templateName);
            }
        }
    }
}

// Photographed with the far side 35 % and 40 % shorter at each side (40 % is
// past what the frame finder is made for: some grids land a cell off), in
// all four turns: no card is read wrong without review, and a card read right
// at 35 % is never taken for a card of another type.
TEST(CardDoubt, SteepPhotographsAreReadRightOrFlagged)
{
    const std::pair<Side, const char*> kSides[] = {
        {Side::Top, "top"}, {Side::Right, "right"}, {Side::Bottom, "bottom"}, {Side::Left, "left"}};
    int photos = 0, wrong = 0, flagged = 0;
    for (const std::string& name : ShippedTemplateNames()) {
        const Rendered& card = CleanCard(name, 2);
        for (const int percent : {35, 40}) {
            for (const auto& [side, sideName] : kSides) {
                const Image photo = Perspective(card.card, percent / 100.0, side);
                for (int turn : kTurns) {
                    SCOPED_TRACE(name + ", far side " + sideName + " " + std::to_string(percent) + "%, turned "
                                 + std::to_string(turn));
                    const CardReading reading = ReadCard((turn ? Turn(photo, turn) : photo).view(), card.cardTemplate);
                    ++photos;
                    flagged += reading.doubt.review;
                    if (!reading.success)
                        continue;
                    const bool right = ReadingText(reading) == card.expected;
                    wrong += !right;
                    if (!right) {
                        EXPECT_TRUE(reading.doubt.review) << ReadingText(reading);
                    } else if (percent <= 35) {
                        EXPECT_NE(reading.doubt.reason, DoubtReason::WrongTemplate);
                    }
                }
            }
        }
    }
    std::printf("steep photographs: %d, read wrong %d (all flagged), flagged %d\n", photos, wrong, flagged);
}

} // namespace
} // namespace tallyon
