// The grading grid over a full grading list: painting a screenful of rows at
// positions all over 10000 graded cards (what scrolling costs), sorting by a
// header click, redrawing the whole grid after a run, freezing it for a run,
// and a window that starts and opens a saved set of 10000 cards. Prints
// figures; asserts nothing about time.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "mainwindow/editable_grid.h"
#include "mainwindow/grading_area.h"
#include "mainwindow/grid_table_model.h"
#include "mainwindow/main_window.h"
#include "shell/app_context.h"
#include "shell/core_api.h"
#include "support/test_support.h"

using namespace tallyon;
using namespace tallyon::app;
namespace fs = std::filesystem;

namespace {

constexpr int kCards = 10000;

class QuietPrompter : public Prompter {
public:
    void showMessage(LangKey, std::string_view) override {}
    bool askYesNo(LangKey, std::string_view, bool) override { return false; }
    bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
    void showNotice(LangKey) override {}
};

// A window over 10000 graded cards (a reader that needs no pictures).
struct Setup {
    test::TempDir dir;
    std::unique_ptr<AppContext> context;
    QuietPrompter prompter;
    std::unique_ptr<Workbench> bench;
    std::unique_ptr<MainWindow> window;

    Setup()
    {
        fs::copy(test::SourceDir() / "install", dir.path(), fs::copy_options::recursive);
        fs::copy_file(dir.path() / "Language.en.txt", dir.path() / "Language.txt", fs::copy_options::overwrite_existing);
        context = std::make_unique<AppContext>(DataFolder(dir.path()), LanguageTable(dir.path() / "Language.txt"));
        CardReader reader = [](const fs::path& image, const CardTemplate&, const ReadOptions& options, Orientation) {
            CardReading reading;
            reading.success = image.filename().string().back() != '7'; // some red rows
            reading.examNumber = image.stem().string();
            for (int q = 1; q <= std::max(options.questionLimit, 0); ++q)
                reading.answers.push_back("1");
            return reading;
        };
        bench = std::make_unique<Workbench>(context->data(), LoadStatusTexts(context->language()), reader);
        window = std::make_unique<MainWindow>(*context, *bench, prompter);
        window->load(dir.path() / "none");
        window->applyCaptions();
        const auto& keys = bench->keys().files().entries();
        bench->keys().selectFile(static_cast<int>(std::find(keys.begin(), keys.end(), "Exam50.CHO") - keys.begin()), prompter);
        std::vector<fs::path> cards;
        for (int i = 1; i <= kCards; ++i)
            cards.push_back(dir.path() / ("2026" + std::to_string(100000 + i) + ".jpg"));
        bench->gradeFiles(cards);
        window->resize(1180, 800);
        window->show();
        window->showArea(MainWindow::AreaId::Grading);
        QCoreApplication::processEvents();
    }
};

Setup& Window()
{
    static Setup setup;
    return setup;
}

void BM_PaintAScreenOfRowsWhileScrolling(benchmark::State& state)
{
    QTableView* grid = Window().window->gradingArea()->gradingGrid();
    QScrollBar* bar = grid->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(static_cast<int>((static_cast<long long>(step) * 7919) % (bar->maximum() + 1)));
        grid->viewport()->repaint();
        ++step;
    }
    state.counters["rows"] = grid->model()->rowCount();
}
BENCHMARK(BM_PaintAScreenOfRowsWhileScrolling)->Unit(benchmark::kMillisecond);

void BM_RedrawAfterARun(benchmark::State& state)
{
    GradingArea* area = Window().window->gradingArea();
    for (auto _ : state) {
        area->refresh();
        area->gradingGrid()->viewport()->repaint();
    }
}
BENCHMARK(BM_RedrawAfterARun)->Unit(benchmark::kMillisecond);

// A header click: the sort of 10000 rows and the repaint, alternating between
// the exam-number and the score column, each click toggling the direction.
void BM_SortByAHeaderClick(benchmark::State& state)
{
    QTableView* grid = Window().window->gradingArea()->gradingGrid();
    QHeaderView* header = grid->horizontalHeader();
    int click = 0;
    for (auto _ : state) {
        Q_EMIT header->sectionClicked(click++ % 4 < 2 ? 2 : 3);
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_SortByAHeaderClick)->Unit(benchmark::kMillisecond);

// A new window over a new workbench that opens the saved set of 10000 cards
// and paints the grading grid: what the desk sees after starting the program
// and picking the set (Qt's own start is not in it).
void BM_StartAndOpenASavedSet(benchmark::State& state)
{
    Setup& shared = Window();
    fs::create_directories(shared.dir.path() / "ChengJi"); // the program makes it on first start
    static const Result<void> saved = shared.bench->saveResultsNamed("Load10000");
    if (!saved) {
        state.SkipWithError(("the set could not be saved: " + saved.error().detail).c_str());
        return;
    }
    for (auto _ : state) {
        Workbench bench(shared.context->data(), LoadStatusTexts(shared.context->language()), DefaultCardReader());
        MainWindow window(*shared.context, bench, shared.prompter);
        window.load(shared.dir.path() / "none");
        window.applyCaptions();
        const auto& sets = bench.resultsFiles().entries();
        bench.selectResultsFile(static_cast<int>(std::find(sets.begin(), sets.end(), "Load10000.CHO") - sets.begin()),
                                shared.prompter);
        window.refreshAll();
        window.resize(1180, 800);
        window.show();
        window.showArea(MainWindow::AreaId::Grading);
        window.gradingArea()->gradingGrid()->viewport()->repaint();
        state.counters["rows"] = window.gradingArea()->gradingGrid()->model()->rowCount();
    }
}
BENCHMARK(BM_StartAndOpenASavedSet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreezeAndThawForARun(benchmark::State& state)
{
    auto* model = static_cast<GridTableModel*>(Window().window->gradingArea()->gradingGrid()->model());
    for (auto _ : state) {
        model->freeze();
        model->thaw();
    }
}
BENCHMARK(BM_FreezeAndThawForARun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
