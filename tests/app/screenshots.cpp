// Takes the screenshots of the four areas that the README and the user guide
// show: the demo data of a data folder, one answer key, its roster, the demo
// cards of that key graded, each area grabbed as a PNG, and the grading area
// once more with the card enlarged and zoomed in; the question statistics and
// the regrade preview of a generated class; the camera window, on a folder
// holding the photographed demo card of the key, after one manual grab.
//
//   tallyon_screenshots DATA-FOLDER OUTPUT-FOLDER zh|en [KEY [WIDTHxHEIGHT]]
//
// Without a size the window opens as it does for a user the first time: at
// its opening size on the screen it finds.
//
// Run it under a real X server (xvfb-run) so fonts render as on a desktop. The
// data folder is copied first; the copy is graded, the original stays as it was.

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QThread>

#include "imaging/camera_window.h"
#include "imaging/image_loader.h"
#include "imaging/file_video_input.h"
#include "mainwindow/card_picture.h"
#include "mainwindow/editable_grid.h"
#include "generated_class.h"
#include "mainwindow/grading_area.h"
#include "mainwindow/item_statistics_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/regrade_dialog.h"
#include "mainwindow/review_queue_dialog.h"
#include "mainwindow/roster_area.h"
#include "shell/app_context.h"
#include "shell/core_api.h"
#include "shell/startup.h"
#include "support/test_support.h"
#include "common/text.h"
#include "template/card_renderer.h"

using namespace tallyon;
using namespace tallyon::app;
namespace fs = std::filesystem;

namespace {

// Says nothing and answers No: a screenshot run asks nobody.
class SilentPrompter : public Prompter {
public:
    void showMessage(LangKey, std::string_view) override {}
    bool askYesNo(LangKey, std::string_view, bool) override { return false; }
    bool askYesNoLiteral(std::string_view, std::string_view) override { return false; }
    std::optional<std::string> askText(LangKey, LangKey, std::string_view) override { return std::nullopt; }
    void showNotice(LangKey) override {}
};

void Settle(int milliseconds = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Sound is not part of a picture.
class SilentPlayer : public ClipPlayer {
public:
    void play(const fs::path&) override {}
    void beep() override {}
};

int IndexOf(const std::vector<std::string>& entries, const std::string& name)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool Save(QWidget& window, const fs::path& file)
{
    Settle();
    const bool saved = window.grab().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", saved ? "wrote" : "could not write", file.c_str());
    return saved;
}

// The grading area with its card enlarged (a click on the picture) and
// zoomed in on the answers below the exam number (Ctrl + wheel), then
// back as it was.
bool SaveZoomedCard(QWidget& window, GradingArea& grading, const fs::path& file)
{
    CardPicture* picture = grading.picture();
    grading.toggleZoom();
    Settle();
    picture->setZoom(2.0, QPointF(0, picture->height() * 0.6));
    const bool saved = Save(window, file);
    picture->resetZoom();
    grading.toggleZoom();
    return saved;
}

// The review queue over three cards of the key's card type whose pencil is
// faint at a few places (added to the cards already graded): their exam
// numbers are the roster's last three, their answers the key's but for a few.
bool SaveReviewQueue(MainWindow& window, Workbench& bench, const fs::path& folder, const fs::path& file)
{
    struct Faint {
        std::string examNumber;
        std::vector<int> wrong; // questions answered with another option
        std::vector<int> faint; // questions marked faintly
    };
    const Faint kCards[] = {
        {"20260031", {3, 9, 14, 40, 41}, {7, 22}},
        {"20260032", {2, 5, 8, 11, 16, 19, 25, 27, 33, 38, 44, 47, 49, 50}, {12}},
        {"20260033", {1, 4, 6, 10, 13, 20, 24, 29, 35}, {31, 36}},
    };
    const CardTemplate& cardTemplate = bench.cardTemplate();
    const int questions = std::min<int>(bench.answerKey().questionCount, cardTemplate.questions);
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (const Faint& card : kCards) {
        CardMarks firm, faint;
        firm.examNumber = faint.examNumber = card.examNumber;
        faint.examNumber.assign(card.examNumber.size(), ' ');
        for (int q = 1; q <= questions; ++q) {
            std::string answer = Trim(bench.answerKey().answer(q));
            if (std::find(card.wrong.begin(), card.wrong.end(), q) != card.wrong.end())
                answer = answer == "1" ? "2" : "1";
            const bool isFaint = std::find(card.faint.begin(), card.faint.end(), q) != card.faint.end();
            firm.answers.push_back(isFaint ? std::string() : answer);
            faint.answers.push_back(isFaint ? answer : std::string());
        }
        RenderOptions options;
        options.dpi = 150;
        Image page = RenderCard(cardTemplate, firm, options);
        options.markDarkness = 0.35;
        const Image light = RenderCard(cardTemplate, faint, options);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.row(y)[x] = std::min(page.row(y)[x], light.row(y)[x]);
        files.push_back(folder / (card.examNumber + ".bmp"));
        if (!SaveBmp24(page.view(), files.back()))
            return false;
    }
    bench.gradeFiles(files);
    window.refreshAll();
    window.showArea(MainWindow::AreaId::Grading);
    ReviewQueueDialog* queue = window.gradingArea()->openReviewQueue();
    if (queue == nullptr)
        return false;
    queue->resize(1100, 640);
    const bool saved = Save(*queue, file);
    queue->close();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tallyon_screenshots DATA-FOLDER OUTPUT-FOLDER zh|en [KEY [WIDTHxHEIGHT]]\n");
        return 2;
    }
    InstallFontSubstitutions();
    InstallQtTranslations(application, std::string(argv[3]) == "zh");
    const fs::path source = argv[1];
    const fs::path output = argv[2];
    const bool chinese = std::string(argv[3]) == "zh";
    const std::string keyName = argc > 4 ? argv[4] : "Exam50";
    int width = 0, height = 0;
    if (argc > 5)
        std::sscanf(argv[5], "%dx%d", &width, &height);

    test::TempDir copy;
    fs::copy(source, copy.path(), fs::copy_options::recursive);
    if (!chinese)
        fs::copy_file(copy.path() / "Language.en.txt", copy.path() / "Language.txt",
                      fs::copy_options::overwrite_existing);
    fs::create_directories(output);

    LanguageTable language(copy.path() / "Language.txt");
    const AppContext context(DataFolder(copy.path()), std::move(language));
    SilentPrompter prompter;
    Workbench bench(context.data(), LoadStatusTexts(context.language()));
    MainWindow window(context, bench, prompter);
    window.load(copy.path() / "no-hand-over-key.txt");
    window.applyCaptions(chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates));
    window.applyToolTips();
    if (width > 0 && height > 0)
        window.resize(width, height);
    window.show();

    bench.keys().selectFile(IndexOf(bench.keys().files().entries(), keyName + ".CHO"), prompter);
    bench.rosters().selectFile(IndexOf(bench.rosters().files().entries(), "Demo.TXT"), prompter);
    window.refreshAll();
    const std::string suffix = chinese ? "zh" : "en";
    bool ok = true;

    window.showArea(MainWindow::AreaId::AnswerKey);
    ok &= Save(window, output / ("area-answer-key-" + suffix + ".png"));
    window.showArea(MainWindow::AreaId::Roster);
    ok &= Save(window, output / ("area-roster-" + suffix + ".png"));

    // The demo cards of the key's card type, and the blank page.
    std::vector<fs::path> cards;
    const fs::path demo = copy.path() / "Bmp" / "demo";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(demo, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_" + keyName + ".") != std::string::npos || name.find("blank") != std::string::npos)
            cards.push_back(entry.path());
    }
    std::sort(cards.begin(), cards.end());
    bench.gradeFiles(cards);
    window.showArea(MainWindow::AreaId::Grading);
    GradingArea* grading = window.gradingArea();
    grading->sortByStatus(); // as a run in the window ends
    grading->selectGridRow(3);
    for (int wait = 0; wait < 100 && !grading->picture()->hasOverlay(); ++wait)
        Settle(50);
    ok &= Save(window, output / ("area-grading-" + suffix + ".png"));
    ok &= SaveZoomedCard(window, *grading, output / ("area-grading-zoomed-" + suffix + ".png"));

    window.showArea(MainWindow::AreaId::Results);
    ok &= Save(window, output / ("area-results-" + suffix + ".png"));
    ok &= SaveReviewQueue(window, bench, copy.path() / "review-cards", output / ("review-queue-" + suffix + ".png"));

    // The question statistics of a generated class of 90 (in place of the
    // demo cards), with questions 7 and 23 keyed wrong, and the regrade
    // preview of question 7.
    bench.deleteAllCards(prompter);
    test::GradeGeneratedClass(bench, 90, {7, 23}, 2024);
    {
        ItemStatisticsView view(context, bench);
        view.applyCaptions();
        view.reload();
        view.resize(1400, 640);
        view.show();
        view.table()->horizontalHeader()->setSortIndicator(4, Qt::AscendingOrder);
        view.selectQuestion(7);
        ok &= Save(view, output / ("item-statistics-" + suffix + ".png"));
        const QuestionStatistics& seven = view.statistics().questions[6];
        RegradeDialog dialog(context, bench, 7, seven.suspectOption, &view);
        dialog.show();
        ok &= Save(dialog, output / ("regrade-preview-" + suffix + ".png"));
        dialog.reject();
    }

    {
        const fs::path frames = copy.path() / "camera-frames";
        fs::create_directories(frames);
        for (const fs::path& card : cards)
            if (card.filename().string().rfind("04_", 0) == 0)
                fs::copy_file(card, frames / card.filename());
        SilentPlayer player;
        const CameraServices services{bench, context.language(), context.data(), prompter, player,
                                      [&](const ImageView& picture, int cardNumber) -> Result<fs::path> {
                                          const fs::path file = copy.path() / ("camera-" + std::to_string(cardNumber) + ".bmp");
                                          if (auto saved = SaveBmp24(picture, file); !saved)
                                              return saved.error();
                                          return file;
                                      }};
        FileVideoInput input(frames, 0);
        CameraWindow camera(services, input, &window);
        camera.resize(560, 520);
        camera.show();
        camera.activate();
        Settle();
        camera.gradeNow();
        ok &= Save(camera, output / ("camera-window-" + suffix + ".png"));
    }
    return ok ? 0 : 1;
}
