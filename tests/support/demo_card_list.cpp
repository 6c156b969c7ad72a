/*
 * Reads the demo card list line by line: every line that is neither empty nor starts with '#' is
 * split on tabs into six columns, and the answers and items columns are split again into their
 * parts. Item fields are parsed as integers into the card's item options. The first malformed line
 * stops the read, so a caller gets either every card or a failure.
 */
#include "support/demo_card_list.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tallyon::test {
namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // std::getline drops a trailing empty field, so one is added back: "a|" gives "a" and "",
    // while "" gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

} // namespace

Result<std::vector<DemoCard>> ReadDemoCardList(const std::filesystem::path& file)
{
    std::ifstream list(file);
    if (!list)
        return MakeFailure(FailureCode::Other, "cannot read " + file.string());
    std::vector<DemoCard> cards;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> columns = Split(line, '\t');
        if (columns.size() != 6)
            return MakeFailure(FailureCode::BadFormat, "malformed line: " + line);
        DemoCard& card = cards.emplace_back();
        card.file = columns[0];
        card.templateName = columns[1];
        card.marks.examNumber = columns[2];
        card.marks.answers = Split(columns[3], '|');
        for (const std::string& item : Split(columns[4], ';')) {
            auto& fields = card.marks.itemOptions.emplace_back();
            for (const std::string& field : Split(item, ',')) {
                int option = 0;
                // The whole field must be a number: "3x" parses 3 but leaves end short and fails,
                // and an empty field fails too.
                const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), option);
                if (error != std::errc() || end != field.data() + field.size())
                    return MakeFailure(FailureCode::BadFormat, "item option is not a number: " + line);
                fields.push_back({option});
            }
        }
        card.distortion = columns[5];
    }
    return cards;
}

} // namespace tallyon::test
