/*
 * Builds the device-facing pieces the main window uses. These are the video input (a file-backed
 * one when the camera-files variable is set, otherwise the camera), the modal camera window, and a
 * scanner created once and reused. RunOffUiThread lets slow scanner work run on a worker thread
 * while a local event loop keeps the window drawing.
 */
#include "imaging/device_services.h"

#include <thread>

#include <QByteArray>
#include <QEventLoop>
#include <QString>

#include "imaging/camera_video_input.h"
#include "imaging/camera_window.h"
#include "imaging/file_video_input.h"
#include "imaging/sane_scanner.h"
#include "imaging/scanner_source_dialog.h"
#include "shell/busy_cursor.h"
#include "shell/settings.h"
#include "grading/workbench.h"

namespace tallyon::app {

void RunOffUiThread(const std::function<void()>& work)
{
    // The window keeps drawing (but takes no clicks) while the work runs.
    QEventLoop loop;
    // The worker captures both references; join below keeps them alive until it ends.
    std::thread worker([&work, &loop] {
        work();
        // A queued call runs quit on the loop's own thread. If the work finishes before exec
        // starts, the quit waits in the queue and ends exec as soon as it begins.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // By now the loop has ended, so join only waits for the thread's last step.
    worker.join();
}

std::unique_ptr<VideoInput> MakeVideoInput(const QString& filesCaption)
{
    const QByteArray folder = qgetenv(kCameraFilesVariable);
    if (!folder.isEmpty()) {
        bool valid = false;
        // A missing or non-numeric step variable leaves valid false, and the default step is used.
        const int step = qEnvironmentVariableIntValue(kCameraStepVariable, &valid);
        auto files = std::make_unique<FileVideoInput>(std::filesystem::path(folder.toStdString()),
                                                      valid ? step : kDefaultCameraStepMilliseconds);
        files->setCaption(filesCaption);
        return files;
    }
    // The backend must be chosen before the camera object is created.
    SelectMediaBackend();
    return std::make_unique<CameraVideoInput>();
}

DeviceServices::DeviceServices(const DataFolder& data, const LanguageTable& language)
    : m_data(data), m_language(language)
{
}

DeviceServices::~DeviceServices() = default;

void DeviceServices::openCamera(QWidget* owner, Workbench& bench, Prompter& prompter,
                                const std::function<void(int row)>& cardAdded)
{
    const std::filesystem::path folder = m_data.resolve(kImagesFolder);
    const CameraServices services{bench, m_language, m_data, prompter, m_player,
                                  [this, folder](const ImageView& picture, int cardNumber) {
                                      return m_saveChain.SaveCameraPicture(picture, folder, cardNumber);
                                  }};
    std::unique_ptr<VideoInput> input =
        MakeVideoInput(QString::fromStdString(m_language.text(LangKey{"frmMain", "TUXIANGWENJIAN"})));
    // The input is declared before the window, so the window, which holds a reference to it, is
    // destroyed first.
    CameraWindow window(services, *input, owner);
    if (cardAdded)
        QObject::connect(&window, &CameraWindow::cardAdded, &window, cardAdded);
    window.exec();
}

SaneScanner& DeviceServices::scanner(QWidget* owner, Prompter& prompter)
{
    // The owner and prompter are stored on every call, so the scanner's callbacks always use those
    // of the latest caller.
    m_scannerOwner = owner;
    m_scannerPrompter = &prompter;
    if (!m_scanner) {
        // The title is read from the language file only once, when the scanner is first built.
        const QString title = QString::fromStdString(m_language.text(LangKey{"main", "XUANZETUXIANGSHURUSHEBEI"}));
        m_scanner = std::make_unique<SaneScanner>(
            m_data.resolve(kSettingsFile),
            [this, title](const std::vector<SaneDevice>& devices, const std::string& current) {
                const CursorPause pause;
                return ChooseScannerDevice(m_scannerOwner, title, devices, current);
            },
            [this] { return m_scannerPrompter->askYesNo(LangKey{"main", "SAOMIAOXIAYIZHANG"}); });
        m_scanner->setSlowWorkRunner(RunOffUiThread);
    }
    return *m_scanner;
}

void DeviceServices::chooseScannerSource(QWidget* owner, Prompter& prompter)
{
    const Result<void> chosen = scanner(owner, prompter).chooseSource();
    // An error whose language key is empty passes without any message.
    if (!chosen && !chosen.error().languageKey.empty())
        prompter.showMessage(LangKey{"main", "XUYAOTUXIANGSHURUSHEBEI"});
}

ScanSummary DeviceServices::gradeFromScanner(QWidget* owner, Workbench& bench, Prompter& prompter,
                                             const ScanCallbacks& callbacks)
{
    const std::filesystem::path folder = m_data.resolve(kImagesFolder);
    const PictureStore store = [folder](const ImageView& page, int row) {
        return SaveScannedPage(page, folder, SystemClock(), row);
    };
    return GradeScannedPages(bench, scanner(owner, prompter), prompter, store, callbacks);
}

} // namespace tallyon::app
