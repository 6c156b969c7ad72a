// The camera window on a file-playing video input: manual grabs, automatic
// reading, announcements, and what it leaves in the settings file.

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/grading/bench_fixture.h"
#include "imaging/camera_window.h"
#include "imaging/device_services.h"
#include "imaging/file_video_input.h"
#include "imaging/image_loader.h"
#include "imaging/image_saving.h"
#include "imaging/qt_image.h"
#include "shell/settings.h"
#include "support/test_support.h"
#include "template/card_renderer.h"
#include "voice/speak_score.h"

using namespace tallyon;

namespace {

// Records what would be heard.
class RecordingPlayer : public ClipPlayer {
public:
    // Only the clip's file name is kept, so tests compare names like "8.wav" regardless of the
    // folder the clips live in.
    void play(const std::filesystem::path& clip) override { clips.push_back(clip.filename().string()); }
    void beep() override { ++beeps; }
    std::vector<std::string> clips;
    int beeps = 0;
};

// Key answers cycle 2, 3, 4, 1: question 1 gets "2", and question 4 gets "1".
std::vector<std::string> KeyAnswers()
{
    std::vector<std::string> answers;
    for (int q = 1; q <= 20; ++q)
        answers.push_back(std::to_string(q % 4 + 1));
    return answers;
}

// A data folder with the Quiz20 template and a key worth 4.5 a question, a
// workbench on it, and a folder of pictures the video input plays.
struct CameraBench {
    // Member order matters: `frames` is initialised from `data`, and `bench` from `data` and
    // `language`, all in declaration order.
    test::DataDir data;
    LanguageTable language;
    Workbench bench;
    test::ScriptedPrompter prompter;
    RecordingPlayer player;
    SaveChain chain;
    std::filesystem::path frames = data / "frames";

    // The constructor writes the voice setting ZIDONGBAOFEN into sys.cho and a 20-question key
    // worth 4.5 each before the file lists are initialised, so the workbench finds both.
    explicit CameraBench(bool chinese, int voiceSetting = 1)
        : language(test::SourceDir() / "install" / (chinese ? "Language.txt" : "Language.en.txt")),
          bench(data.folder(), LoadStatusTexts(language))
    {
        std::filesystem::create_directories(data / "sys");
        std::filesystem::create_directories(frames);
        test::WriteFile(data / "sys/sys.cho", "[USER]\r\nZIDONGBAOFEN=" + std::to_string(voiceSetting) + "\r\n");
        test::WriteFile(data / "ShiJuan/k.CHO", test::QuizKeyText(20, KeyAnswers(), 4.5));
        bench.initialiseFileLists("1", "-1", prompter);
    }

    // A card photographed under the camera: the exam number and the key's
    // answers, the first `wrong` answered wrongly.
    void addCard(const std::string& file, const std::string& examNumber, int wrong = 0)
    {
        CardMarks marks;
        marks.examNumber = examNumber;
        marks.answers = KeyAnswers();
        // A wrong answer swaps "1" and "2", and any other key answer becomes "1", so each of the
        // first `wrong` answers always differs from the key.
        for (int q = 0; q < wrong; ++q)
            marks.answers[static_cast<std::size_t>(q)] = marks.answers[static_cast<std::size_t>(q)] == "1" ? "2" : "1";
        RenderOptions options;
        options.dpi = 100;
        options.colour = true;
        QVERIFY(SavePng(RenderCard(bench.cardTemplate(), marks, options).view(), frames / file));
    }
    // The empty desk.
    void addDesk(const std::string& file)
    {
        // A uniform grey picture with no card on it, which the reader cannot read.
        Image desk(827, 1169, PixelFormat::Grey8);
        std::fill(desk.data(), desk.data() + desk.byteCount(), std::uint8_t{120});
        QVERIFY(SavePng(desk.view(), frames / file));
    }

    app::CameraServices services()
    {
        return app::CameraServices{bench, language, data.folder(), prompter, player,
                                   [this](const ImageView& picture, int cardNumber) {
                                       // The clock is fixed at 14:05, so saved names are
                                       // predictable: card 1 becomes "1450001.jpg" unless that
                                       // name is taken.
                                       return chain.SaveCameraPicture(picture, data / "Bmp", cardNumber,
                                                                      [] { return ClockReading{14, 5}; });
                                   }};
    }
    // Reads back the voice setting, so tests can see what the window left in the settings file.
    std::string setting() const { return ReadKey("USER", "ZIDONGBAOFEN", data / "sys/sys.cho"); }
};

// A camera that can be unplugged in the middle of a run: from then on it
// delivers no frame and reports itself disconnected, as the real input does
// once its device has reported an error.
class UnpluggableInput final : public app::VideoInput {
public:
    explicit UnpluggableInput(app::VideoInput& camera) : m_camera(camera) {}
    void unplug() { m_unplugged = true; }

    // Once unplugged, every grab returns an empty image, so the window has no new frame to read.
    Image grab() override { return m_unplugged ? Image() : m_camera.grab(); }
    QStringList deviceNames() const override { return m_camera.deviceNames(); }
    int currentDevice() const override { return m_camera.currentDevice(); }
    bool connectDevice(int index) override { return m_camera.connectDevice(index); }
    bool isConnected() const override { return !m_unplugged && m_camera.isConnected(); }
    // The format methods report no formats at all, so the window cannot switch to one.
    QStringList formatNames() const override { return {}; }
    int currentFormat() const override { return -1; }
    bool selectFormat(int) override { return false; }
    bool selectLargestFormat() override { return false; }
    QSize frameSize() const override { return m_unplugged ? QSize() : m_camera.frameSize(); }
    QImage latestImage() const override { return m_unplugged ? QImage() : m_camera.latestImage(); }
    void setPreviewing(bool on) override { m_camera.setPreviewing(on); }

private:
    app::VideoInput& m_camera;
    bool m_unplugged = false;
};

} // namespace

class CameraWindowTest : public QObject {
    Q_OBJECT

private slots:
    void manualGrabSavesAJpegListsTheCardAndAnnouncesIt()
    {
        CameraBench b(true);
        b.addCard("card.png", "20240001", 2);
        // A picture already holds the name card 1 would get, which forces the save to pick another
        // name and leave this file untouched.
        test::WriteFile(b.data / "Bmp/1450001.jpg", "an older picture");
        app::FileVideoInput input(b.frames, 0);
        app::CameraWindow window(b.services(), input);
        QSignalSpy added(&window, &app::CameraWindow::cardAdded);
        window.activate();
        // The file input counts as connected when its folder holds a picture.
        QVERIFY(window.isConnected());
        QVERIFY(window.findChild<QCheckBox*>("voiceCheck")->isVisibleTo(&window));

        window.findChild<QPushButton*>("gradeButton")->click();

        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added[0][0].toInt(), 1);
        // 14:05, card 1 is "1450001.jpg"; that name is taken, so the next free one.
        const std::filesystem::path saved = test::ListCell(b.bench, 1, kImageColumn);
        QCOMPARE(saved, b.data / "Bmp/1450001-2.jpg");
        QCOMPARE(test::ReadFile(b.data / "Bmp/1450001.jpg"), std::string("an older picture"));
        const std::string bytes = test::ReadFile(saved);
        // A saved JPEG starts with the start-of-image marker 0xFF 0xD8, and a card picture is well
        // over 1000 bytes.
        QVERIFY(bytes.size() > 1000 && static_cast<unsigned char>(bytes[0]) == 0xFF
                && static_cast<unsigned char>(bytes[1]) == 0xD8);
        QVERIFY(LoadImage(saved));
        QCOMPARE(test::ListCell(b.bench, 1, kExamNumberColumn), std::string("20240001"));
        QCOMPARE(test::ListCell(b.bench, 1, kStatusColumn), b.bench.statusTexts().normal);
        // 18 of 20 right at 4.5 each: 81, spoken as 8 10 1.
        QCOMPARE(test::ListCell(b.bench, 1, kCardScoreColumn), std::string(" 81"));
        QCOMPARE(b.player.clips, (std::vector<std::string>{"8.wav", "10.wav", "1.wav"}));
        QCOMPARE(b.player.beeps, 0);
        // A successful grab raises no prompt at all.
        QVERIFY(b.prompter.calls.empty());
        QVERIFY(window.findChild<QPushButton*>("gradeButton")->isEnabled());
        // The outcome line is in Chinese because the bench uses the Chinese language file.
        QCOMPARE(window.lastOutcomeText(), QStringLiteral("考号 20240001：81 分"));
    }

    void aFolderOfPicturesIsPlayedOnceAndEachCardReadOnce()
    {
        CameraBench b(false);
        // Each card is laid down on the empty desk, as under the camera.
        b.addDesk("a-desk.png");
        b.addCard("b-card.png", "20240011");
        b.addDesk("c-desk.png");
        b.addCard("d-card.png", "20240012", 1);
        b.addDesk("e-desk.png");
        b.addCard("f-card.png", "20240013", 2);
        app::FileVideoInput input(b.frames, 0);
        input.setCaption(QString::fromStdString(b.language.text(LangKey{"frmMain", "TUXIANGWENJIAN"})));
        QCOMPARE(input.deviceNames(), QStringList{"Image files: " + QString::fromStdString(b.frames.string())});
        app::CameraWindow window(b.services(), input);
        window.activate();
        const auto ticks = [&](int count) {
            for (int i = 0; i < count; ++i)
                window.autoReadTick();
        };
        // Ten ticks on the first desk frame settle the reference picture before any card is laid
        // down.
        ticks(10);
        // Stepping past the end of the list leaves the last card lying still:
        // it is not read again, nor does the list start over.
        for (int step = 0; step < 9; ++step) {
            input.step();
            ticks(12);
        }
        QCOMPARE(b.bench.gradingList().rowCount(), 3);
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(test::ListCell(b.bench, row, kExamNumberColumn), "2024001" + std::to_string(row));
        QVERIFY(input.atEnd());
        // The third card has two wrong answers, 18 × 4.5 = 81.
        QCOMPARE(window.lastOutcomeText(), QStringLiteral("Exam number 20240013: 81 points"));
        // The menu entries speak the interface language.
        QCOMPARE(window.findChild<QAction*>("mnuSelect")->text(), QStringLiteral("&Select Camera..."));
        QCOMPARE(window.findChild<QAction*>("MnuCAP")->text(), QStringLiteral("Grade"));
    }

    void thePlayingTimerStopsAtTheLastFile()
    {
        CameraBench b(true);
        b.addDesk("a.png");
        b.addDesk("b.png");
        // With these arguments the input starts playing as soon as its device is connected, unlike
        // the other tests that call step() themselves.
        app::FileVideoInput input(b.frames, 5);
        QVERIFY(input.connectDevice(0));
        QVERIFY(input.playing());
        // The input is given up to 2000 ms to run through both files.
        QTRY_VERIFY_WITH_TIMEOUT(input.atEnd(), 2000);
        QVERIFY(!input.playing());
        // Waiting a little longer shows the input stays at the end instead of starting over.
        QTest::qWait(30);
        QVERIFY(input.atEnd());
    }

    void outsideChineseModeNothingIsSpoken()
    {
        // The voice setting is on, yet the English interface hides the voice box and plays no
        // clips.
        CameraBench b(false, 1);
        b.addCard("card.png", "20240002");
        app::FileVideoInput input(b.frames, 0);
        app::CameraWindow window(b.services(), input);
        window.activate();
        QVERIFY(!window.findChild<QCheckBox*>("voiceCheck")->isVisibleTo(&window));
        QVERIFY(!window.autoAnnounce());
        QCOMPARE(window.findChild<QCheckBox*>("autoCheck")->text(), QStringLiteral("Automatic"));

        window.gradeNow();
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        QVERIFY(b.player.clips.empty());
        // Instead of a spoken score, a grab in this mode gives a single beep.
        QCOMPARE(b.player.beeps, 1);
    }

    void aPictureThatCannotBeReadIsNeitherStoredNorListed()
    {
        CameraBench b(true);
        b.addDesk("desk.png");
        app::FileVideoInput input(b.frames, 0);
        app::CameraWindow window(b.services(), input);
        window.activate();
        // The only frame is the empty desk, so a manual grab cannot read a card.
        window.gradeNow();
        QCOMPARE(b.bench.gradingList().rowCount(), 0);
        QCOMPARE(b.prompter.calls,
                 std::vector<std::string>{"message:QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
        // The unreadable picture leaves no file in Bmp.
        QVERIFY(std::filesystem::is_empty(b.data / "Bmp"));
        QVERIFY(b.player.clips.empty());
    }

    void automaticReadingReadsACardOnceItLiesStill()
    {
        CameraBench b(true);
        b.addDesk("a-desk.png");
        b.addCard("b-card.png", "20240003");
        b.addDesk("c-desk.png");
        app::FileVideoInput input(b.frames, 0);
        app::CameraWindow window(b.services(), input);
        QSignalSpy added(&window, &app::CameraWindow::cardAdded);
        window.activate();

        const auto ticks = [&](int count) {
            for (int i = 0; i < count; ++i)
                window.autoReadTick();
        };
        ticks(10); // the still desk: nothing
        QCOMPARE(b.bench.gradingList().rowCount(), 0);
        input.step(); // a card is laid down while the desk is the reference
        // Nine ticks are enough for the card to count as lying still and be read.
        ticks(9);
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        QCOMPARE(added.count(), 1);
        QCOMPARE(test::ListCell(b.bench, 1, kExamNumberColumn), std::string("20240003"));
        // All 20 answers are right, 20 × 4.5 = 90, so the score is spoken as 9 and 10.
        QCOMPARE(b.player.clips, (std::vector<std::string>{"9.wav", "10.wav"})); // 20 x 4.5
        ticks(12); // left under the camera: not read again
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        input.step(); // taken away: the empty desk is read once and fails silently
        ticks(12);
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        QVERIFY(b.prompter.calls.empty());
        // The failed read of the empty desk adds no clip and raises no message.
        QCOMPARE(b.player.clips.size(), std::size_t{2});
    }

    void withoutADeviceTheWindowSaysSoAndCloses()
    {
        CameraBench b(true, 1);
        // The frames folder holds no pictures, so the input has no device to connect.
        app::FileVideoInput input(b.frames, 0); // an empty folder
        app::CameraWindow window(b.services(), input);
        window.show();
        window.activate();
        QVERIFY(!window.isConnected());
        // The message key carries its suffix after "|".
        QCOMPARE(b.prompter.calls, std::vector<std::string>{"message:SHEXIANGTOUWEILIANJIE|  "});
        QTRY_VERIFY(!window.isVisible());
        // Closing for lack of a device leaves the voice setting as it was.
        QCOMPARE(b.setting(), std::string("1"));
    }

    void aCameraUnpluggedMidRunListsNothingMoreAndCloses()
    {
        CameraBench b(true, 1);
        b.addCard("card.png", "20240005");
        app::FileVideoInput files(b.frames, 0);
        UnpluggableInput input(files);
        app::CameraWindow window(b.services(), input);
        window.show();
        window.activate();
        window.gradeNow();
        QCOMPARE(b.bench.gradingList().rowCount(), 1);

        input.unplug();
        // The last frame is not read again: a manual grab says to check the
        // device, automatic reading stays silent.
        window.gradeNow();
        window.findChild<QCheckBox*>("autoCheck")->setChecked(true);
        // Automatic reading is switched on here and ticked 20 times, yet it lists nothing and adds
        // no message.
        for (int i = 0; i < 20; ++i)
            window.autoReadTick();
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
        QCOMPARE(b.prompter.calls,
                 std::vector<std::string>{"message:QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});

        // Coming back to the window: the camera is gone, so it says so and closes.
        window.activate();
        // The no-camera message is the last prompt, following the earlier check-the-device
        // message.
        QCOMPARE(b.prompter.calls.back(), std::string("message:SHEXIANGTOUWEILIANJIE|  "));
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(b.bench.gradingList().rowCount(), 1);
    }

    void closingSavesTheVoiceBox()
    {
        CameraBench b(true, 1);
        b.addCard("card.png", "20240004");
        app::FileVideoInput input(b.frames, 0);
        app::CameraWindow window(b.services(), input);
        window.show();
        window.activate();
        auto* voice = window.findChild<QCheckBox*>("voiceCheck");
        QVERIFY(voice->isChecked());
        // The box is read at each grade, not only when the window opens.
        voice->setChecked(false); // takes effect at once: a beep, no speech
        window.gradeNow();
        QCOMPARE(b.player.beeps, 1);
        QVERIFY(b.player.clips.empty());
        window.close();
        // Closing writes the box state, unchecked as "0", back to ZIDONGBAOFEN.
        QCOMPARE(b.setting(), std::string("0"));
    }

    // Looking for scanners runs on a worker thread while the window goes on
    // handling its events (here a timer).
    void slowDeviceWorkRunsOffTheUiThread()
    {
        std::thread::id worker;
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        // RunOffUiThread returns only after the work has finished. The zero-delay timer still
        // fires during the 100 ms sleep, which shows that events are handled while the UI thread
        // waits.
        app::RunOffUiThread([&] {
            worker = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        QVERIFY(worker != std::thread::id());
        QVERIFY(worker != std::this_thread::get_id());
        // `ticked` can only be true here if the single-shot timer ran while RunOffUiThread was
        // waiting.
        QVERIFY(ticked);
    }

    void viewOfReadsQtPicturesInPlace()
    {
        QImage colour(3, 2, QImage::Format_RGB32);
        colour.fill(QColor(200, 100, 50));
        // Indexed8 stores palette indices, so ViewOf must resolve them through the colour table to
        // give the same grey as RGB32.
        QImage indexed = colour.convertToFormat(QImage::Format_Indexed8);
        for (QImage* image : {&colour, &indexed}) {
            const ImageView view = app::ViewOf(*image);
            QCOMPARE(view.width(), 3);
            // Pixel (2, 1) is the bottom-right corner of the 3 × 2 picture.
            QCOMPARE(int(view.grey(2, 1)), GreyOf(200, 100, 50));
        }
        // A round trip from QImage through an Rgb24 copy and back must keep the fill colour.
        const Image copy = Image::CopyOf(app::ViewOf(colour), PixelFormat::Rgb24);
        QCOMPARE(app::ToQImage(copy.view()).pixelColor(1, 1), QColor(200, 100, 50));
    }
};

QTEST_MAIN(CameraWindowTest)
#include "camera_window_test.moc"
#include "support/list_text.h"
