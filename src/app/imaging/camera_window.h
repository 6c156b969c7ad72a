#pragma once
// The camera window (form frmMain): a live picture of the card under the
// webcam, graded with the grade button (or Ctrl+G from the menu), or
// automatically once a new card lies still under the camera while "auto" is
// ticked. A card that was read is stored as a JPEG in the temporary image folder,
// appended to the grading list and announced aloud (Chinese mode, voice box
// ticked) or acknowledged with a beep.
//
// Texts: section "frmMain" of the language file. Settings: "USER"/"ZIDONGBAOFEN"
// (the voice box, read when the window is built, written as bare digits when it
// closes).
//
// The window reads frames only through its VideoInput; it changes the
// workbench only by appending graded cards and, when it closes, sorting the
// grading list by status.

#include <QDialog>
#include <QTimer>

#include <filesystem>

#include "grading/picture_grading.h"
#include "recognition/change_detector.h"
#include "shell/data_folder.h"
#include "shell/language.h"
#include "shell/prompter.h"
#include "voice/clip_player.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenuBar;
class QPushButton;

namespace tallyon {
class Workbench;
}

namespace tallyon::app {

class VideoInput;
class VideoPreview;

// A frame this many pixels high or more is large enough to read a card from;
// a smaller one makes the window switch the camera to its largest format.
inline constexpr int kMinFrameHeight = 484;
// How often the automatic reading looks at the picture.
inline constexpr int kAutoReadMilliseconds = 150;

// What the window works with; all owned by the caller and alive while it is open.
struct CameraServices {
    Workbench& bench;
    const LanguageTable& language;
    DataFolder data;
    Prompter& prompter;
    ClipPlayer& player;
    PictureStore store; // saves a card's picture as a JPEG (the save chain)
};

class CameraWindow : public QDialog {
    Q_OBJECT
public:
    CameraWindow(const CameraServices& services, VideoInput& input, QWidget* parent = nullptr);
    ~CameraWindow() override;

    // The steps of each activation: captions, the check of the frame size and
    // the change threshold; a window without a connected device shows
    // "SHEXIANGTOUWEILIANJIE" and closes. Runs on every activation event.
    void activate();

    // The manual grab (grade button, grade menu).
    void gradeNow();
    // One tick of the automatic reading (the timer calls it while auto is ticked).
    void autoReadTick();

    bool isConnected() const { return m_connected; }
    bool autoAnnounce() const { return m_autoAnnounce; }
    const ChangeDetector& changeDetector() const { return m_detector; }
    // The last picture grabbed (the source picture of the card being read).
    const Image& sourcePicture() const { return m_picture; }
    // What the large line under the strip says: the last card's exam number
    // and score, or why the last manual grab was not read.
    QString lastOutcomeText() const;

signals:
    // Grading-list row `row` was added (the main window adds the grid row,
    // updates its count label and shows the card).
    void cardAdded(int row);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void applyCaptions();
    void updateDeviceMenus();
    void fitToVideo();
    void readStillPicture(const Image& picture);
    // Grades a picture as the next card. The manual grab tells a card it
    // cannot read and announces before the grid hears of the new row; the
    // automatic reading is silent about unread cards and announces after.
    void grade(const Image& picture, bool manual);
    void announce(int row, double score);
    void showOutcome(const PictureGrading& graded, bool manual);
    QString text(LangKey key) const;
    // The key's text, or `design` when the language file lacks the key.
    QString textOr(LangKey key, const QString& design) const;

    Workbench& m_bench;
    const LanguageTable& m_language;
    DataFolder m_data;
    Prompter& m_prompter;
    ClipPlayer& m_player;
    PictureStore m_store;
    VideoInput& m_input;

    QPushButton* m_gradeButton = nullptr;
    QCheckBox* m_voiceBox = nullptr;
    QCheckBox* m_autoBox = nullptr;
    QLabel* m_outcome = nullptr; // the last score or problem, large
    VideoPreview* m_preview = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_controlMenu = nullptr;
    QAction* m_displayAction = nullptr;
    QAction* m_formatAction = nullptr;
    QAction* m_sourceAction = nullptr;
    QAction* m_compressionAction = nullptr;
    QAction* m_selectAction = nullptr;
    QAction* m_scaleAction = nullptr;
    QAction* m_previewAction = nullptr;
    QAction* m_alwaysVisibleAction = nullptr;
    QAction* m_gradeAction = nullptr;
    QAction* m_exitAction = nullptr;
    QTimer m_autoTimer;

    bool m_connected = false;
    bool m_autoAnnounce = false;
    bool m_busy = false;          // a card is being read: no second read meanwhile
    bool m_checkFrameSize = false; // the frame size was unknown at activation
    bool m_closing = false;
    ChangeDetector m_detector;
    Image m_picture;
};

} // namespace tallyon::app
