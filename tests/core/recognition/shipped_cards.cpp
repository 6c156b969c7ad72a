/*
 * Helpers for tests on the shipped card templates: load a template by name, make repeatable marks
 * for a template from a seed, and turn both the expected marks and a CardReading into one text,
 * exam number, answers and items separated by "|", so a reading can be compared as a string.
 */
#include "shipped_cards.h"

#include <stdexcept>

#include "common/text.h"
#include "support/test_support.h"

namespace tallyon::test {

std::vector<std::string> ShippedTemplateNames() { return {"Exam50", "Exam100", "Quiz20"}; }

CardTemplate ShippedTemplate(const std::string& name)
{
    // A template that fails to load throws, so a test stops with the loader's detail instead of
    // going on with an empty template.
    auto loaded = LoadCardTemplateFile(SourceDir() / "install" / "DaTiKa" / (name + ".DTK"));
    if (!loaded)
        throw std::runtime_error("cannot load the shipped template " + name + ": " + loaded.error().detail);
    return *loaded;
}

CardMarks SampleMarks(const CardTemplate& t, int seed)
{
    CardMarks marks;
    for (int d = 0; d < t.digits; ++d)
        marks.examNumber += static_cast<char>('0' + (d * 7 + seed * 3 + 1) % 10);
    const int n = t.options;
    for (int q = 0; q < t.questions; ++q) {
        // h in 0..22 picks the answer kind: 0 is blank, 1..3 is two options when there are at
        // least two, and anything else is one option; for q = 1, seed 0, h = 14, and with 4
        // options the answer is "1".
        const int h = (q * 37 + seed * 11) % 23;
        std::string answer;
        if (h == 0 || n <= 0) {
            answer = "";
        } else if (h < 4 && n >= 2) {
            int first = h % n, second = (h + 1 + q) % n;
            // Bumping and then sorting keeps the two options different and writes the lower one
            // first.
            if (first == second)
                second = (second + 1) % n;
            if (first > second)
                std::swap(first, second);
            answer = std::to_string(first + 1) + std::to_string(second + 1);
        } else {
            answer = std::to_string(1 + (q + h + seed) % n);
        }
        marks.answers.push_back(answer);
    }
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        std::vector<std::vector<int>> fields;
        for (std::size_t f = 0; f < t.items[i].fields.size(); ++f)
            fields.push_back({1 + static_cast<int>((i * 5 + f * 3 + static_cast<std::size_t>(seed))
                                                   % static_cast<std::size_t>(std::max<int>(1, t.items[i].optionCount)))});
        marks.itemOptions.push_back(fields);
    }
    return marks;
}

static std::string JoinTexts(const std::vector<std::string>& texts)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? "," : "") + texts[i];
    return out;
}

std::string ExpectedReading(const CardTemplate& t, const CardMarks& marks)
{
    // With one mark per field, a field's value is that option's label whatever
    // the combine rule; an item's value joins its fields.
    std::vector<std::string> items;
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        std::string value;
        for (const auto& options : marks.itemOptions[i])
            value += Trim(t.items[i].labels[static_cast<std::size_t>(options.front() - 1)]);
        items.push_back(value);
    }
    return marks.examNumber + "|" + JoinTexts(marks.answers) + "|" + JoinTexts(items);
}

std::string ReadingText(const CardReading& reading)
{
    // A failed reading gives a text with its failure detail, so a mismatch shows why the card was
    // not read.
    if (!reading.success)
        return "unreadable: " + reading.failure.detail;
    return reading.examNumber + "|" + JoinTexts(reading.answers) + "|" + JoinTexts(reading.items);
}

} // namespace tallyon::test
