/*
 * Runs the camera dialog. It holds the grade button, the auto and voice boxes, a large outcome
 * line, a live VideoPreview and a Control menu. The constructor connects a device, reads the voice
 * setting and starts a timer that fires every kAutoReadMilliseconds. Each WindowActivate event
 * runs activate(): it refreshes the captions and closes the window when no device is connected.
 * The button, the grade menu entry and the timer ticks all lead to grade(), which m_busy guards.
 * grade() calls GradePicture, and showOutcome then sets the line, emits cardAdded and announces.
 * closeEvent stops the timer, saves the voice box and disconnects the input.
 */
#include "imaging/camera_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "grading/workbench.h"
#include "imaging/capture_driver_dialog.h"
#include "imaging/video_format_dialog.h"
#include "imaging/video_input.h"
#include "imaging/video_preview.h"
#include "shell/settings.h"
#include "common/display_number.h"
#include "voice/speak_problem.h"
#include "voice/speak_score.h"

namespace tallyon::app {

namespace {

// Two blanks follow the "not connected" message, as it has always been shown.
constexpr std::string_view kMessageTail = "  ";

// The length comes from size() rather than from a terminating zero.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

CameraWindow::CameraWindow(const CameraServices& services, VideoInput& input, QWidget* parent)
    : QDialog(parent),
      m_bench(services.bench),
      m_language(services.language),
      m_data(services.data),
      m_prompter(services.prompter),
      m_player(services.player),
      m_store(services.store),
      m_input(input)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_gradeButton = new QPushButton(QStringLiteral("阅卷"), this);
    m_gradeButton->setObjectName(QStringLiteral("gradeButton"));
    m_gradeButton->setMinimumHeight(32);
    m_gradeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_autoBox = new QCheckBox(QStringLiteral("自动"), this);
    m_autoBox->setObjectName(QStringLiteral("autoCheck"));
    m_voiceBox = new QCheckBox(QStringLiteral("语音报分"), this);
    m_voiceBox->setObjectName(QStringLiteral("voiceCheck"));
    m_preview = new VideoPreview(input, this);
    // The outcome of the last card in letters large enough to read from a
    // metre away while the cards are laid under the camera.
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("outcomeLabel"));
    m_outcome->setAlignment(Qt::AlignCenter);
    m_outcome->setWordWrap(true);
    QFont big = m_outcome->font();
    big.setPixelSize(36);
    big.setBold(true);
    m_outcome->setFont(big);
    // An ignored horizontal size policy lets a long outcome text wrap instead of widening the
    // window.
    m_outcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* strip = new QHBoxLayout;
    strip->addWidget(m_gradeButton, 1);
    strip->addWidget(m_autoBox);
    strip->addSpacing(10);
    strip->addWidget(m_voiceBox);
    strip->addSpacing(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(strip);
    layout->addWidget(m_outcome);
    layout->addWidget(m_preview, 1);
    buildMenus();
    // The menu bar sits above the layout's contents, so its height is added to the 400 pixels.
    resize(400, 400 + m_menuBar->sizeHint().height());

    connect(m_gradeButton, &QPushButton::clicked, this, &CameraWindow::gradeNow);
    connect(m_voiceBox, &QCheckBox::toggled, this,
            [this](bool ticked) { m_autoAnnounce = ticked && m_language.chineseMode(); });
    connect(&input, &VideoInput::frameArrived, this, [this] {
        // This acts once, only after activate found the size unknown, and only when a real size is
        // available.
        if (!m_checkFrameSize || m_input.frameSize().isEmpty())
            return;
        // The flag is cleared before switching formats, so the frames that follow do not trigger
        // another switch.
        m_checkFrameSize = false;
        if (m_input.frameSize().height() < kMinFrameHeight)
            m_input.selectLargestFormat();
    });

    // Load: connect the first device (the system's default camera), set the
    // menus by what it offers, start the preview; then the voice box from the
    // settings file.
    m_connected = input.connectDevice(input.currentDevice() >= 0 ? input.currentDevice() : input.defaultDevice());
    // Enabling the menus depends on m_connected, so it must come after the connect attempt.
    updateDeviceMenus();
    const bool announce = ReadSetting(m_data.resolve(kSettingsFile), kAutoAnnounceKey) > 0;
    m_voiceBox->setChecked(announce);
    // This is set explicitly because setChecked emits no toggled signal when the box is already in
    // that state.
    m_autoAnnounce = announce && m_language.chineseMode();
    // Outside Chinese mode, applyCaptions hides the voice box and clears m_autoAnnounce again.
    applyCaptions();

    m_autoTimer.setObjectName(QStringLiteral("TimerAuto"));
    m_autoTimer.setInterval(kAutoReadMilliseconds);
    // The timer always runs; ticking or clearing the auto box changes only whether a tick does any
    // work.
    connect(&m_autoTimer, &QTimer::timeout, this, [this] {
        if (m_autoBox->isChecked())
            autoReadTick();
    });
    m_autoTimer.start();
}

CameraWindow::~CameraWindow() = default;

QString CameraWindow::text(LangKey key) const { return FromUtf8(m_language.text(key)); }

QString CameraWindow::textOr(LangKey key, const QString& design) const
{
    const QString found = text(key);
    // An empty text counts as a missing key, so the design caption is shown instead.
    return found.isEmpty() ? design : found;
}

QString CameraWindow::lastOutcomeText() const { return m_outcome->text(); }

void CameraWindow::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    // Putting the bar in the layout's menu-bar slot keeps it above the strip, with no contents
    // margin.
    layout()->setMenuBar(m_menuBar);
    QMenu* control = m_menuBar->addMenu(QStringLiteral("&Control"));
    control->setObjectName(QStringLiteral("mnuControl"));
    m_controlMenu = control->menuAction();

    const auto add = [&](const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
        QAction* action = control->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        return action;
    };
    m_displayAction = add("mnuDisplay", QStringLiteral("&Display"));
    m_formatAction = add("mnuFormat", QStringLiteral("&Format"), QKeySequence(Qt::CTRL | Qt::Key_F));
    m_sourceAction = add("mnuSource", QStringLiteral("S&ource"));
    m_compressionAction = add("mnuCompression", QStringLiteral("Co&mpression"));
    control->addSeparator();
    m_selectAction = add("mnuSelect", QStringLiteral("&Select"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_scaleAction = add("mnuScale", QStringLiteral("Sc&ale"), QKeySequence(Qt::CTRL | Qt::Key_A));
    m_previewAction = add("mnuPreview", QStringLiteral("&Preview"), QKeySequence(Qt::CTRL | Qt::Key_P));
    control->addSeparator();
    m_alwaysVisibleAction = add("mnuAlwaysVisible", QStringLiteral("Al&ways Visible"), QKeySequence(Qt::CTRL | Qt::Key_W));
    m_gradeAction = add("MnuCAP", QStringLiteral("阅卷"));
    m_exitAction = add("mnuEXIT2", QStringLiteral("退出"));

    // Only these three entries can be checked. Preview starts checked, which matches
    // CameraVideoInput starting with previewing on.
    for (QAction* action : {m_scaleAction, m_previewAction, m_alwaysVisibleAction})
        action->setCheckable(true);
    m_scaleAction->setChecked(true);
    m_previewAction->setChecked(true);

    // The display, source and compression dialogs of the old capture drivers
    // have no counterpart for cameras here; they stay disabled as for a driver
    // without them.
    m_displayAction->setEnabled(false);
    m_sourceAction->setEnabled(false);
    m_compressionAction->setEnabled(false);

    connect(m_formatAction, &QAction::triggered, this, [this] {
        VideoFormatDialog dialog(m_input, this);
        // The window fits itself to the video only when the format dialog was accepted.
        if (dialog.exec() == QDialog::Accepted)
            fitToVideo();
    });
    connect(m_selectAction, &QAction::triggered, this, [this] {
        CaptureDriverDialog dialog(m_input, this);
        dialog.exec();
        // switched() is true only when connectDevice succeeded. After a failed switch, m_connected
        // keeps its old value, and the next activation checks m_input.isConnected().
        if (dialog.switched()) {
            m_connected = true;
            updateDeviceMenus();
            fitToVideo();
        }
    });
    connect(m_scaleAction, &QAction::toggled, this, [this](bool on) {
        m_preview->setScaled(on);
        fitToVideo();
    });
    connect(m_previewAction, &QAction::toggled, this, [this](bool on) { m_input.setPreviewing(on); });
    connect(m_alwaysVisibleAction, &QAction::toggled, this, [this](bool on) {
        // Changing a window flag hides the window; show it again where it was.
        const QRect where = geometry();
        // The geometry is saved before the flag changes because changing the flag hides the
        // window.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        setGeometry(where);
        show();
    });
    connect(m_gradeAction, &QAction::triggered, this, &CameraWindow::gradeNow);
    connect(m_exitAction, &QAction::triggered, this, &QDialog::close);
}

void CameraWindow::updateDeviceMenus()
{
    // The Format entry needs a connected device that lists at least one format.
    m_formatAction->setEnabled(m_connected && !m_input.formatNames().isEmpty());
    const QStringList devices = m_input.deviceNames();
    const int current = m_input.currentDevice();
    // When the current index is outside the list, for example -1 with nothing connected, the
    // caption is empty.
    m_preview->setCaption(current >= 0 && current < devices.size() ? devices[current] : QString());
}

void CameraWindow::fitToVideo()
{
    const QSize frame = m_input.frameSize();
    // Before any frame or format is known the size is empty and the window keeps its size.
    if (frame.isEmpty())
        return;
    // The picture at its own size below the strip, menus and caption; no larger
    // than the screen.
    QSize wanted(frame.width(), frame.height() + m_preview->captionHeight() + m_gradeButton->sizeHint().height()
                                    + m_menuBar->sizeHint().height() + 8);
    if (const QScreen* screen = this->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(wanted);
}

void CameraWindow::applyCaptions()
{
    // These five entries always take the language file's text, even when it is empty.
    setWindowTitle(text(LangKey{"frmMain", "SHEXIANGTUOSHURU"}));
    m_controlMenu->setText(text(LangKey{"frmMain", "mnuControl"}));
    m_formatAction->setText(text(LangKey{"frmMain", "mnuFormat"}));
    m_sourceAction->setText(text(LangKey{"frmMain", "mnuSource"}));
    m_exitAction->setText(text(LangKey{"frmMain", "mnuEXIT2"}));
    // The entries the first camera windows left in English or Chinese alone
    // follow the language file too, keeping their design captions where an
    // older language file lacks the keys.
    m_displayAction->setText(textOr(LangKey{"frmMain", "mnuDisplay"}, QStringLiteral("&Display")));
    m_compressionAction->setText(textOr(LangKey{"frmMain", "mnuCompression"}, QStringLiteral("Co&mpression")));
    m_selectAction->setText(textOr(LangKey{"frmMain", "mnuSelect"}, QStringLiteral("&Select")));
    m_scaleAction->setText(textOr(LangKey{"frmMain", "mnuScale"}, QStringLiteral("Sc&ale")));
    m_previewAction->setText(textOr(LangKey{"frmMain", "mnuPreview"}, QStringLiteral("&Preview")));
    m_alwaysVisibleAction->setText(textOr(LangKey{"frmMain", "mnuAlwaysVisible"}, QStringLiteral("Al&ways Visible")));
    m_gradeAction->setText(textOr(LangKey{"frmMain", "MnuCAP"}, QStringLiteral("阅卷")));
    m_gradeButton->setText(text(LangKey{"frmMain", "YUEJUAN"}));
    // Only outside Chinese mode do the auto box texts come from the language file. There the voice
    // box is also hidden and announcing switched off; in Chinese mode the design texts stay.
    if (!m_language.chineseMode()) {
        m_autoBox->setText(text(LangKey{"frmMain", "ZIDONG"}));
        m_autoBox->setToolTip(text(LangKey{"frmMain", "ZIDONGTISHI"}));
        m_voiceBox->setVisible(false);
        m_autoAnnounce = false;
    }
}

bool CameraWindow::event(QEvent* event)
{
    // Once closing has begun, later activations do not run activate again and repeat the "not
    // connected" message.
    if (event->type() == QEvent::WindowActivate && !m_closing)
        activate();
    return QDialog::event(event);
}

void CameraWindow::activate()
{
    applyCaptions();
    // A camera that failed since it was connected (unplugged) counts as not connected.
    m_connected = m_connected && m_input.isConnected();
    if (!m_connected) {
        m_closing = true;
        m_prompter.showMessage(LangKey{"frmMain", "SHEXIANGTOUWEILIANJIE"}, kMessageTail);
        // The close is posted through the event loop, so it happens after the current activation
        // event has been handled.
        QTimer::singleShot(0, this, &QDialog::close);
        return;
    }
    // A frame too small to read a card from: switch to the camera's largest
    // format. While the size is not known yet, look at the first frame.
    m_picture = m_input.grab();
    const QSize size = m_input.frameSize();
    // With no size known yet, the check moves to the first frame that arrives, through the
    // frameArrived handler.
    if (size.isEmpty())
        m_checkFrameSize = true;
    else if (size.height() < kMinFrameHeight)
        m_input.selectLargestFormat();
    // The change threshold is set again on every activation.
    m_detector.threshold = kChangeThreshold;
}

void CameraWindow::gradeNow()
{
    // A read already in progress makes a second press do nothing.
    if (m_busy)
        return;
    grade(m_input.grab(), true);
}

void CameraWindow::autoReadTick()
{
    // Ticks do nothing while a card is being read or when no device is connected.
    if (m_busy || !m_connected)
        return;
    // Pictures handed on by Tick are graded as automatic reads: unread ones pass silently, and the
    // announcement follows cardAdded.
    Tick(m_detector, m_input, [this](const Image& still) { readStillPicture(still); });
}

void CameraWindow::readStillPicture(const Image& picture) { grade(picture, false); }

void CameraWindow::grade(const Image& picture, bool manual)
{
    // m_busy stays set for the whole grading, which blocks both the button and the timer ticks.
    m_busy = true;
    m_picture = picture;
    m_gradeButton->setEnabled(false);
    PictureGrading graded;
    // A null grab is not graded; showOutcome then receives a default-constructed PictureGrading.
    if (!picture.isNull())
        graded = GradePicture(m_bench, picture.view(), m_store);
    m_gradeButton->setEnabled(true);
    showOutcome(graded, manual);
    m_busy = false;
}

void CameraWindow::showOutcome(const PictureGrading& graded, bool manual)
{
    switch (graded.outcome) {
    case PictureOutcome::Listed:
        // A row outside 1 to rowCount leaves the label unchanged, but the card is still announced
        // and reported.
        if (graded.row >= 1 && graded.row <= m_bench.gradingList().rowCount())
            m_outcome->setText(text(LangKey{"frmMain", "ZUIHOUCHENGJI"})
                                   .arg(FromUtf8(m_bench.gradingList().card(graded.row).examNumber),
                                        FromUtf8(FormatDisplayNumber(graded.cardScore))));
        if (manual) {
            announce(graded.row, graded.cardScore);
            emit cardAdded(graded.row);
        } else {
            // Automatic reading reports the row before announcing, which is the reverse of the
            // manual order.
            emit cardAdded(graded.row);
            announce(graded.row, graded.cardScore);
        }
        return;
    case PictureOutcome::Unreadable:
        // Under automatic reading an unread picture (the empty desk after a
        // card was taken away) passes silently.
        if (manual) {
            m_outcome->setText(text(LangKey{"frmMain", "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"}));
            m_prompter.showMessage(LangKey{"frmMain", "QINGJIANCHADATIKAHETUXIANGSHEBEIBINGCHONGXINSHURU"});
        }
        return;
    case PictureOutcome::NotStored:
        m_outcome->setText(text(LangKey{"frmMain", "BUNENGBAOCUNTUXIANG"}));
        // The failure detail goes on a new line after the language text.
        m_prompter.showMessage(LangKey{"frmMain", "BUNENGBAOCUNTUXIANG"}, "\n" + graded.failure.detail);
        return;
    case PictureOutcome::ListFull:
        // This key lives in the "main" section, not in "frmMain".
        m_outcome->setText(text(LangKey{"main", "YUEJUANLIEBIAOYIMAN"}));
        m_prompter.showMessage(LangKey{"main", "YUEJUANLIEBIAOYIMAN"});
        return;
    }
}

void CameraWindow::announce(int row, double score)
{
    if (!m_autoAnnounce) {
        // Without announcing, a beep alone acknowledges the card.
        m_player.beep();
        return;
    }
    // A card the reader was not sure of speaks its problem instead of a score
    // that may be wrong; the graded frame stays in the list as evidence.
    const GradedCard& card = m_bench.gradingList().card(row);
    // When speaking the problem fails, the score is spoken instead.
    if (card.doubt && SpeakCardProblem(*card.doubt, m_player, m_data.resolve(kSysFolder)))
        return;
    SpeakScore(score, m_player, m_data.resolve(kSysFolder));
}

void CameraWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    m_autoTimer.stop();
    // The setting is written as 1 or 0, and the constructor reads any value above 0 as ticked.
    WriteSetting(m_data.resolve(kSettingsFile), kAutoAnnounceKey, m_voiceBox->isChecked() ? 1 : 0);
    // Index -1 disconnects the device, because connectDevice disconnects first and then rejects
    // the index.
    m_input.connectDevice(-1);
    QDialog::closeEvent(event);
}

} // namespace tallyon::app
