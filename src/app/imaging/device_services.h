#pragma once
// The devices of the desktop program, kept by the main window for the whole
// run: the camera window, the scanner and the sound. One object, so the state
// that lives for the run stays together: the JPEG save chain (once the platform
// encoder failed, later saves go straight to the own encoder), the chosen
// scanner, the sound device.
//
// The main window calls:
//   - openCamera()          from the start-camera button ("QIDOGNSHEXIANGTOU");
//   - chooseScannerSource() from "select image input device";
//   - gradeFromScanner()    from the start-scanner button ("QIDONGSAOMIAOYI").
//
// Trying the camera window without a camera: set TALLYON_CAMERA_FILES to a
// folder of card pictures (JPEG, BMP, PNG); the window then shows them one
// after the other, each for TALLYON_CAMERA_STEP_MS milliseconds (default 3000).

#include <functional>
#include <memory>

#include <QString>

#include "grading/scanner_grading.h"
#include "imaging/image_saving.h"
#include "shell/data_folder.h"
#include "shell/language.h"
#include "shell/prompter.h"
#include "voice/alsa_clip_player.h"

class QWidget;

namespace tallyon {
class Workbench;
}

namespace tallyon::app {

class SaneScanner;
class VideoInput;

// The environment variables of the file-playing camera.
inline constexpr char kCameraFilesVariable[] = "TALLYON_CAMERA_FILES";
inline constexpr char kCameraStepVariable[] = "TALLYON_CAMERA_STEP_MS";
inline constexpr int kDefaultCameraStepMilliseconds = 3000;

// Runs `work` on a worker thread and returns when it is done; meanwhile the UI
// thread goes on drawing the windows (user input waits).
void RunOffUiThread(const std::function<void()>& work);

// The camera's input: the folder of TALLYON_CAMERA_FILES when it is set,
// otherwise the webcam through Qt Multimedia. `filesCaption` names the file
// player ("%1" the folder; "frmMain"/"TUXIANGWENJIAN").
std::unique_ptr<VideoInput> MakeVideoInput(const QString& filesCaption = {});

class DeviceServices {
public:
    DeviceServices(const DataFolder& data, const LanguageTable& language);
    ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // Opens the camera window modally over `owner`. Each card it adds is
    // reported through `cardAdded(row)` as it is added; when the window closes
    // the grading list has been sorted by status (the caller redisplays it).
    void openCamera(QWidget* owner, Workbench& bench, Prompter& prompter, const std::function<void(int row)>& cardAdded);

    // "Select image input device": the scanner dialog; a failure (no scanner,
    // no SANE) shows "XUYAOTUXIANGSHURUSHEBEI".
    void chooseScannerSource(QWidget* owner, Prompter& prompter);

    // The scanner grading loop; pages are saved as BMP files in "Bmp".
    ScanSummary gradeFromScanner(QWidget* owner, Workbench& bench, Prompter& prompter, const ScanCallbacks& callbacks);

    ClipPlayer& player() { return m_player; }
    SaveChain& saveChain() { return m_saveChain; }

private:
    SaneScanner& scanner(QWidget* owner, Prompter& prompter);

    DataFolder m_data;
    const LanguageTable& m_language;
    SaveChain m_saveChain;
    AlsaClipPlayer m_player;
    std::unique_ptr<SaneScanner> m_scanner;
    QWidget* m_scannerOwner = nullptr;
    Prompter* m_scannerPrompter = nullptr;
};

} // namespace tallyon::app
