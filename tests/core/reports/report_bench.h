#pragma once
// A workbench with a graded class, for the tests of the exports that start
// from the workbench: the Quiz20 template (items "Class" and "Subject"), a key
// of three questions (1, 2, 34; one point each), a roster of three and three
// cards read by the fake reader:
//
//   merged row  exam number  name   card          additional  total  rank
//   1           2024001      Alice  1 2 34  = 3   2           5      1
//   2           2024002      Bob    12 3 -  = 0               0      4
//   3           2024003      Chen   (no card)     5           5      1
//   4           2024009             1 - -   = 1               1      3

#include <string>
#include <vector>

#include "core/grading/bench_fixture.h"

namespace tallyon::test {

struct ReportBench {
    DataDir data;
    FakeReader fake;
    Workbench bench{data.folder(), TestStatusTexts(), fake.reader()};
    ScriptedPrompter prompter;

    ReportBench()
    {
        WriteFile(data / "ShiJuan/quiz.CHO", QuizKeyText(3, {"1", "2", "34"}));
        WriteFile(data / "MingCe/class.TXT",
                  "\"2024001\",\"Alice\",\"2\"\r\n\"2024002\",\"Bob\",\"\"\r\n\"2024003\",\"Chen\",\"5\"\r\n");
        bench.initialiseFileLists("1", "1", prompter);
        bench.gradeFiles({card("a.jpg", "2024001", {"1", "2", "34"}, {"03", "B"}),
                          card("b.jpg", "2024002", {"12", "3", ""}, {"07", "A"}),
                          card("c.jpg", "2024009", {"1", "", ""}, {"", ""})});
        bench.enterResultsArea();
    }

    std::filesystem::path card(const std::string& name, const std::string& examNumber,
                               std::vector<std::string> answers, std::vector<std::string> items)
    {
        const auto file = data / ("cards/" + name);
        WriteFile(file, "image");
        FakeCard fakeCard;
        fakeCard.examNumber = examNumber;
        fakeCard.answers = std::move(answers);
        fakeCard.items = std::move(items);
        fake.cards[name] = std::move(fakeCard);
        return file;
    }

    // The report templates, so the exports find them in the data folder.
    void installTemplates() const
    {
        std::filesystem::create_directories(data / "sys");
        for (const char* name : {"Score.xltx", "score1.dotx", "score2.dotx", "score3.dotx", "score4.dotx"})
            std::filesystem::copy_file(SourceDir() / "install/sys" / name, data / (std::string("sys/") + name),
                                       std::filesystem::copy_options::overwrite_existing);
    }
};

} // namespace tallyon::test
