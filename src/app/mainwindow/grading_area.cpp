/*
 * Builds and drives the grading area, where answer-card pictures are graded and the results are
 * shown, corrected and reviewed. Two grid models read the workbench's grading list live, through
 * the row order in m_order. The upper grid is the grading grid; the lower one holds the examinee
 * answers of the card shown. Runs (a folder, a document, dropped files, watched batches, continue
 * or grade all) go through startRun and the GradingRun. startRun freezes both models and disables
 * the controls; onRunFinished thaws them, sorts by status and selects the current card. The
 * picture is a floating CardPicture placed over its slot or enlarged, and its overlay is computed
 * on a worker thread. A counter, m_overlayRequest, drops overlays that come back after the picture
 * has changed.
 */
#include "mainwindow/grading_area.h"

#include <cstring>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "common/files.h"
#include "common/text.h"
#include "shell/core_api.h"
#include "imaging/card_pages.h"
#include "imaging/qt_image.h"
#include "mainwindow/area_widgets.h"
#include "mainwindow/card_picture.h"
#include "mainwindow/editable_grid.h"
#include "mainwindow/file_drop.h"
#include "mainwindow/folder_watcher.h"
#include "mainwindow/grading_run.h"
#include "mainwindow/grid_table_model.h"
#include "mainwindow/review_queue_dialog.h"
#include "mainwindow/twips.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"
#include "shell/shell_services.h"

namespace tallyon::app {

namespace {

// Grading grid: image file, status, exam number, card score, then the items.
constexpr int kFixedColumns = 4;
constexpr int kImageGridColumn = 0;
constexpr int kStatusGridColumn = 1;
constexpr int kExamNumberGridColumn = 2; // 0-based grid column of the exam number
// Default widths in twips of the four fixed grid columns, in grid column order; each added item
// column gets kItemWidthTwips.
const QList<int> kWidthsTwips{3000, 2500, 1200, 700};
constexpr int kItemWidthTwips = 1000;
// Twips widths of the answers grid's question column and letters column; applyCaptions adds their
// pixel widths to fix the grid's width.
const QList<int> kAnswersWidthsTwips{600, 1300};

// Cards not read normally: red 255, green 128, blue 128 on their first four cells.
const QColor kAbnormalRow(255, 128, 128);
// Used both for the first four cells of an ordinary card's row and for answer letters that do not
// differ.
const QColor kNormalRow(Qt::white);
// A card read, but with places the reader was not sure of.
const QColor kReviewRow(255, 214, 140);
// A card corrected by hand.
const QColor kCorrectedRow(190, 220, 255);

// The area's margin in pixels; the enlarged picture keeps it too.
constexpr int kMargin = 6;

// The overlay's opacity goes no lower than this percentage: below it the
// overlay would be as good as hidden, which its check box does.
constexpr int kMinOverlayPercent = 20;

// A run's latest card is drawn at most this often, so a fast run is not slowed
// down by decoding pictures nobody can follow.
constexpr int kRunPictureMilliseconds = 150;

// The card picture, decoded once by the core loader (as the cards are read,
// or from the results set's copy of a page whose document is gone) and copied
// into a QImage for display.
QImage LoadPicture(const Workbench& bench, const QString& file)
{
    // When the loader yields nothing, an empty QImage comes back.
    const auto loaded = bench.loadCardPicture(QStringToPath(file));
    if (!loaded)
        return {};
    return ToQImage(loaded->view());
}

} // namespace

// Splits at the last separator of either kind into folder and file name; with no separator the
// folder is empty and the whole path is the name.
std::pair<QString, QString> SplitImagePath(const QString& path)
{
    // Lists saved on other systems may hold backslashes.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return {QString(), path};
    // At least one character of folder is kept, so a root survives: "/a.jpg" cuts at 0 and gives
    // "/" and "a.jpg"; "D:\cards\a.jpg" gives "D:\cards" and "a.jpg".
    return {path.left(std::max<qsizetype>(cut, 1)), path.mid(cut + 1)};
}

// Every widget is created as a child of the area, or of the selected-card group box, so Qt's
// parent ownership frees them. The body then sets object names, binds the models' callbacks to the
// workbench, connects signals and lays the widgets out.
GradingArea::GradingArea(const AppContext& context, Workbench& bench, Prompter& prompter,
                         SharedSortDirection& sortDirection, QWidget* parent)
    : Area(QStringLiteral("FrameYueJuan"), context, bench, prompter, parent),
      m_sortDirection(sortDirection),
      m_order(bench.gradingList()),
      m_camera(MakeButton("CmdSheXiangTou", this)),
      m_scanner(MakeButton("CmdSaoMiaoYi", this)),
      m_gradeFile(MakeButton("CmdDanGe", this)),
      m_gradeFolder(MakeButton("CmdDuoGe", this)),
      m_watchFolder(MakeButton("CmdJianKong", this)),
      m_stop(MakeButton("CmdZhongZhi", this)),
      m_continue(MakeButton("CmdJiXu", this)),
      m_gradeAll(MakeButton("CmdQuanBu", this)),
      m_deleteAll(MakeButton("CmdQingKong", this)),
      m_selectedGroup(new QGroupBox(this)),
      m_regrade(MakeButton("CmdDanZhang", m_selectedGroup)),
      m_deleteCard(MakeButton("CmdShanChuTuXiang", m_selectedGroup)),
      m_editImage(MakeButton("CmdXiuGaiTuXiang", m_selectedGroup)),
      m_findLabel(new QLabel(this)),
      m_findText(new QLineEdit(this)),
      m_find(MakeButton("CmdChaZhao", this)),
      m_countLabel(new QLabel(this)),
      m_progressFrame(new QWidget(this)),
      m_progressBar(new QProgressBar(m_progressFrame)),
      m_progressLabel(new QLabel(m_progressFrame)),
      m_showOverlay(new QCheckBox(this)),
      m_showWrong(new QCheckBox(this)),
      m_overlayStyle(new QComboBox(this)),
      m_overlayOpacity(new QSlider(Qt::Horizontal, this)),
      m_picture(new CardPicture(this)),
      m_pictureSlot(new QWidget(this)),
      m_pictureMenu(new QMenu(this)),
      m_grid(new EditableGrid(QStringLiteral("GridYueJuan"), QStringLiteral("TextYueJuan"), this)),
      m_model(new GridTableModel(this)),
      m_answersLabel(new QLabel(this)),
      m_answersGrid(new QTableView(this)),
      m_answersModel(new GridTableModel(this)),
      m_examEdit(new QLineEdit(this)),
      m_review(MakeButton("CmdFuHe", this)),
      m_run(new GradingRun(bench, prompter, this)),
      m_folderWatcher(new FolderWatcher(this))
{
    m_selectedGroup->setObjectName(QStringLiteral("FrameXuanDing"));
    m_findLabel->setObjectName(QStringLiteral("LabChaZhao"));
    m_findText->setObjectName(QStringLiteral("TextChaZhao"));
    m_findLabel->setBuddy(m_findText);
    m_find->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_countLabel->setObjectName(QStringLiteral("LabZongShu"));
    m_progressFrame->setObjectName(QStringLiteral("FrameJinDu"));
    m_progressBar->setObjectName(QStringLiteral("BarJinDu"));
    m_progressLabel->setObjectName(QStringLiteral("LabJinDu"));
    m_progressBar->setTextVisible(false);
    m_progressFrame->hide();
    m_showOverlay->setObjectName(QStringLiteral("ChkShiBie"));
    m_showOverlay->setChecked(true);
    // How what was read is drawn: rings leave the pencil visible; the slider
    // lightens it further.
    m_showWrong->setObjectName(QStringLiteral("ChkCuoTi"));
    m_showWrong->setChecked(true);
    m_overlayStyle->setObjectName(QStringLiteral("CombTuCeng"));
    // Two blank entries, index 0 for outline and index 1 for filled, as the lambda below maps
    // them; applyCaptions gives them their texts.
    m_overlayStyle->addItems({QString(), QString()});
    m_overlayOpacity->setObjectName(QStringLiteral("SldTouMingDu"));
    // The slider works in percent: a value of 60 reaches the picture as an opacity of 0.6.
    m_overlayOpacity->setRange(kMinOverlayPercent, 100);
    m_overlayOpacity->setValue(100);
    m_overlayOpacity->setMinimumWidth(60);
    m_answersLabel->setObjectName(QStringLiteral("LabKaoShengDaAn"));
    m_answersGrid->setObjectName(QStringLiteral("GridDaAn"));
    // Stop is enabled only by startRun and disabled again by stopRun or onRunFinished.
    m_stop->setEnabled(false);

    // Grading grid over the grading list, in grid order.
    m_model->setRowCount([this] { return m_bench.gradingList().rowCount(); });
    // The model passes 1-based rows and 0-based columns. Rows go to list rows through m_order, and
    // columns are shifted by one into the workbench's 1-based column numbers.
    m_model->setText([this](int row, int column) {
        const GradedCard& card = m_bench.gradingList().card(m_order.listRow(row));
        QString text = ToQString(GradingCellText(card, column + 1, m_bench.statusTexts()));
        // The file name in full; its folder is in the tool tip.
        if (column == kImageGridColumn)
            return SplitImagePath(text).second;
        // A card that needs review says why beside its status.
        if (column + 1 == kStatusColumn && card.needsReview())
            text += QStringLiteral(" (") + reviewReason(card) + QStringLiteral(")");
        return text;
    });
    // Only the image column has a tool tip: the folder part of the path, with the platform's
    // separators.
    m_model->setToolTip([this](int row, int column) {
        if (column != kImageGridColumn)
            return QString();
        return QDir::toNativeSeparators(
            SplitImagePath(ToQString(m_bench.gradingList().card(m_order.listRow(row)).image)).first);
    });
    // Columns from kFixedColumns on return an invalid colour and keep the default background. The
    // checks run in order, so a sound card still needing review shows the review colour before the
    // corrected colour or the abnormal colour.
    m_model->setBackground([this](int row, int column) -> QColor {
        if (column >= kFixedColumns)
            return {};
        const GradedCard& card = m_bench.gradingList().card(m_order.listRow(row));
        if (card.needsReview() && card.isSound())
            return kReviewRow;
        if (card.status == GradingStatus::Corrected)
            return kCorrectedRow;
        if (!card.isNormal())
            return kAbnormalRow;
        return kNormalRow;
    });
    // Exam number, card score and the items can be corrected by hand.
    m_model->setEditable([](int, int column) { return column >= kExamNumberGridColumn; });
    // The typed text goes to the workbench, which validates and stores it. The whole grid is
    // refreshed, not one cell, because one correction can change other rows.
    m_model->setCommit([this](int row, int column, const QString& text) {
        const int listRow = m_order.listRow(row);
        m_bench.setGradingCell(listRow, column + 1, ToStdString(text));
        // A corrected exam number changes other rows' statuses, and the
        // answer panel shows the card's number.
        m_model->refreshCells();
        // m_answersRow is 0 while the answer panel shows no card.
        if (m_answersRow != 0 && listRow == m_answersRow)
            fillAnswers(m_answersRow);
    });
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // A fresh grid shows no sort arrow.
    showSortOrder(-1, false);
    // Header clicks are ignored during a run, while the models are frozen.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (isRunning())
            return;
        // An open edit is committed first, so it lands on the row it was typed in before the rows
        // move.
        m_grid->finishEditing();
        // The direction is shared with other areas; the value returned by reverse() decides
        // whether this sort is descending.
        const bool descending = m_sortDirection.reverse();
        m_order.sortBy(section + 1, descending);
        m_model->refresh();
        showSortOrder(section, descending);
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Moving between cells of the same row does not reload the picture; the model row
                // is 0-based, hence the +1 before mapping to the list row.
                if (current.isValid() && current.row() != previous.row() && !isRunning())
                    showCard(m_order.listRow(current.row() + 1));
            });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showPictureMenu(m_grid->viewport()->mapToGlobal(at)); });

    // Examinee-answers grid of the selected card.
    m_answersModel->setRowCount([this] { return static_cast<int>(m_answers.size()); });
    m_answersModel->setText([this](int row, int column) {
        // Rows come 1-based, so row 1 is m_answers[0]; column 0 is the question number and column
        // 1 the letters.
        const ExamineeAnswerRow& line = m_answers[static_cast<std::size_t>(row - 1)];
        return column == 0 ? QString::number(line.question) : ToQString(line.letters);
    });
    m_answersModel->setBackground([this](int row, int column) -> QColor {
        if (column != 1)
            return {};
        // Only the letters column is coloured: abnormal where the answer differs, white otherwise.
        return m_answers[static_cast<std::size_t>(row - 1)].differs ? kAbnormalRow : kNormalRow;
    });
    // A read card's answers are corrected by hand in the panel: typed as
    // letters A..G, several, or none for a blank.
    m_answersModel->setEditable([this](int, int column) {
        // Only the letters column is editable, and only for a card that has a score.
        return column == 1 && m_bench.gradingList().card(m_answersRow).score.has_value();
    });
    m_answersModel->setCommit([this](int row, int, const QString& text) {
        const int listRow = m_answersRow;
        const int question = m_answers[static_cast<std::size_t>(row - 1)].question;
        // An entry equal to the stored letters after trimming and upper-casing changes nothing:
        // typing " ab" over "AB" returns here.
        if (ToStdString(text.trimmed().toUpper()) == m_answers[static_cast<std::size_t>(row - 1)].letters)
            return;
        if (!m_bench.correctAnswer(listRow, question, ToStdString(text))) {
            m_prompter.showMessage(LangKey{"main", "DAANWUXIAO"});
            return;
        }
        // afterCorrection is deferred to the event loop, so the answers model is refilled only
        // after the commit that called this has returned.
        QTimer::singleShot(0, this, [this, listRow] { afterCorrection(listRow); });
    });
    m_answersGrid->setModel(m_answersModel);
    m_answersGrid->verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    m_answersGrid->verticalHeader()->setDefaultSectionSize(m_answersGrid->fontMetrics().height() + 6);
    // Any key starts an edit, so typing letters on a selected cell replaces them directly.
    m_answersGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
    m_answersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The exam number of the card shown, corrected by hand; the whole old
    // value is selected whenever the box takes the focus, so typing replaces it.
    m_examEdit->setObjectName(QStringLiteral("TextKaoHao"));
    // The filter is handled in eventFilter, which selects the whole exam number when the box is
    // entered.
    m_examEdit->installEventFilter(this);
    connect(m_examEdit, &QLineEdit::returnPressed, this, &GradingArea::correctShownExamNumber);
    connect(m_review, &QPushButton::clicked, this, &GradingArea::openReviewQueue);
    m_answersGrid->horizontalHeader()->setHighlightSections(false);

    // Card picture, its menu and zoom.
    m_zoomAction = m_pictureMenu->addAction(QString());
    m_zoomAction->setObjectName(QStringLiteral("MnuFangDaSuoXiao"));
    m_regradeAction = m_pictureMenu->addAction(QString());
    m_regradeAction->setObjectName(QStringLiteral("MnuDanZhangYueJuan"));
    m_deleteAction = m_pictureMenu->addAction(QString());
    m_deleteAction->setObjectName(QStringLiteral("MnuShanChuTuXiang"));
    m_editAction = m_pictureMenu->addAction(QString());
    m_editAction->setObjectName(QStringLiteral("MnuXiuGaiTuXiang"));
    m_pictureMenu->addSeparator();
    m_overlayAction = m_pictureMenu->addAction(QString());
    m_overlayAction->setObjectName(QStringLiteral("MnuShiBie"));
    m_overlayAction->setCheckable(true);
    m_overlayAction->setChecked(true);
    connect(m_zoomAction, &QAction::triggered, this, &GradingArea::toggleZoom);
    connect(m_regradeAction, &QAction::triggered, this, &GradingArea::regradeSelected);
    connect(m_deleteAction, &QAction::triggered, this, &GradingArea::deleteSelected);
    connect(m_editAction, &QAction::triggered, this, &GradingArea::editSelected);
    // The menu item and the check box mirror each other. Each setChecked emits toggled only when
    // the state changes, so the two connections do not loop.
    connect(m_overlayAction, &QAction::toggled, m_showOverlay, &QCheckBox::setChecked);
    connect(m_showOverlay, &QCheckBox::toggled, this, [this](bool on) {
        m_overlayAction->setChecked(on);
        m_picture->setOverlayVisible(on);
        // Turning the overlay on for a shown card that has none yet asks for one; while it is off,
        // showImage requests none.
        if (on && !m_picture->hasOverlay() && m_shownRow > 0)
            requestOverlay();
    });
    connect(m_showWrong, &QCheckBox::toggled, m_picture, &CardPicture::setWrongAnswersVisible);
    connect(m_overlayStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_picture->setOverlayStyle(index == 1 ? CardPicture::OverlayStyle::Filled : CardPicture::OverlayStyle::Outline);
    });
    connect(m_overlayOpacity, &QSlider::valueChanged, this,
            [this](int percent) { m_picture->setOverlayOpacity(percent / 100.0); });
    // A click on the picture enlarges or restores it.
    connect(m_picture, &CardPicture::clicked, this, &GradingArea::toggleZoom);
    connect(m_picture, &CardPicture::contextMenuRequested, this, &GradingArea::showPictureMenu);
    // The picture is not in a layout; this filter makes it follow its slot when the slot moves or
    // is resized.
    m_pictureSlot->installEventFilter(this);
    // Card files and folders dropped from a file manager are graded.
    AcceptFileDrops(
        this, [this](const DroppedPaths& paths) { return !isRunning() && HoldsCards(paths); },
        [this](const DroppedPaths& paths) { gradeDropped(paths); });
    // The viewport filter refits the columns whenever the grid's visible width changes.
    m_grid->viewport()->installEventFilter(this);

    // Buttons.
    connect(m_camera, &QPushButton::clicked, this, &GradingArea::cameraRequested);
    connect(m_scanner, &QPushButton::clicked, this, &GradingArea::scannerRequested);
    connect(m_gradeFile, &QPushButton::clicked, this, &GradingArea::askForImageFile);
    connect(m_gradeFolder, &QPushButton::clicked, this, &GradingArea::askForFolder);
    // The button's checked state tracks whether a folder is being watched; toggleWatch and
    // watchFolder keep them in step.
    m_watchFolder->setCheckable(true);
    connect(m_watchFolder, &QPushButton::clicked, this, &GradingArea::toggleWatch);
    // Each batch is queued and graded as a run of its own. If a run is going,
    // gradeNextWatchedBatch returns, and onRunFinished picks the queue up later.
    connect(m_folderWatcher, &FolderWatcher::batchReady, this, [this](const QStringList& pages) {
        m_watchedBatches.push_back(pages);
        gradeNextWatchedBatch();
    });
    connect(m_stop, &QPushButton::clicked, this, &GradingArea::stopRun);
    connect(m_continue, &QPushButton::clicked, this, &GradingArea::continueGrading);
    connect(m_gradeAll, &QPushButton::clicked, this, &GradingArea::gradeAllAgain);
    connect(m_deleteAll, &QPushButton::clicked, this, &GradingArea::deleteAll);
    connect(m_regrade, &QPushButton::clicked, this, &GradingArea::regradeSelected);
    connect(m_deleteCard, &QPushButton::clicked, this, &GradingArea::deleteSelected);
    connect(m_editImage, &QPushButton::clicked, this, &GradingArea::editSelected);
    connect(m_find, &QPushButton::clicked, this, &GradingArea::findExamNumber);
    connect(m_findText, &QLineEdit::returnPressed, this, &GradingArea::findExamNumber);
    // Both signals drive the progress display and the end-of-run work.
    connect(m_run, &GradingRun::progress, this, &GradingArea::onRunProgress);
    connect(m_run, &GradingRun::finished, this, &GradingArea::onRunFinished);

    // Layout: the column of run buttons on the left; the picture and the
    // answers grid above the grading grid on the right.
    auto* groupLayout = new QVBoxLayout(m_selectedGroup);
    groupLayout->setContentsMargins(6, 4, 6, 6);
    groupLayout->addWidget(m_regrade);
    groupLayout->addWidget(m_deleteCard);
    groupLayout->addWidget(m_editImage);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(m_findText, 1);
    findRow->addWidget(m_find);

    auto* progressLayout = new QHBoxLayout(m_progressFrame);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(m_progressBar, 1);
    progressLayout->addWidget(m_progressLabel);

    auto* buttons = new QVBoxLayout;
    // The run buttons stack in this order down the left column, followed by the selected-card
    // group, the search, the count, progress and the overlay controls.
    for (QPushButton* button : {m_camera, m_scanner, m_gradeFile, m_gradeFolder, m_watchFolder, m_stop, m_continue,
                                m_gradeAll, m_deleteAll, m_review})
        buttons->addWidget(button);
    buttons->addWidget(m_selectedGroup);
    buttons->addWidget(m_findLabel);
    buttons->addLayout(findRow);
    buttons->addWidget(m_countLabel);
    buttons->addWidget(m_progressFrame);
    buttons->addWidget(m_showOverlay);
    buttons->addWidget(m_showWrong);
    auto* overlayRow = new QHBoxLayout;
    overlayRow->addWidget(m_overlayStyle);
    overlayRow->addWidget(m_overlayOpacity, 1);
    buttons->addLayout(overlayRow);
    buttons->addStretch(1);

    // The answers of the selected card run the full height at the right, so
    // the enlarged picture can take everything left of them.
    auto* answers = new QVBoxLayout;
    answers->addWidget(m_answersLabel);
    answers->addWidget(m_examEdit);
    answers->addWidget(m_answersGrid, 1);

    auto* middle = new QVBoxLayout;
    // The picture takes three fifths of the height.
    middle->addWidget(m_pictureSlot, 3);
    middle->addWidget(m_grid, 2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addLayout(answers);
    // m_picture belongs to no layout; placePicture sets its geometry, and raising it keeps it
    // above the slot and the other widgets.
    m_picture->raise();
}

GradingArea::~GradingArea() = default;

bool GradingArea::isRunning() const
{
    return m_run->isRunning();
}

// The summary of the most recent run as kept by the GradingRun.
const RunSummary& GradingArea::lastRunSummary() const
{
    return m_run->summary();
}

// Sets every caption in the current language. It also recomputes the answers column's fixed width,
// since twips convert to pixels, and rebuilds the grid headers and the count.
void GradingArea::applyCaptions()
{
    m_camera->setText(m_context.text(LangKey{"main", "QIDOGNSHEXIANGTOU"}));
    m_scanner->setText(m_context.text(LangKey{"main", "QIDONGSAOMIAOYI"}));
    m_gradeFile->setText(m_context.text(LangKey{"main", "DAKAIDANGEDATIKATUXIANGWENJIANYUEJUAN"}));
    m_gradeFolder->setText(m_context.text(LangKey{"main", "DAKAIDATIKAWENJIANJIACHENGPIYUEJUAN"}));
    updateWatchCaption();
    m_stop->setText(m_context.text(LangKey{"main", "ZHONGZHIYUEJIAN"}));
    m_continue->setText(m_context.text(LangKey{"main", "JIXUYUEJUAN"}));
    m_gradeAll->setText(m_context.text(LangKey{"main", "QUANBUCHONGXINYUEJUAN"}));
    m_deleteAll->setText(m_context.text(LangKey{"main", "SHANCHUQUANBUTUXIANG"}));
    m_selectedGroup->setTitle(m_context.text(LangKey{"main", "DUIXUANDINGTUXIANGCAOZUO"}));
    m_regrade->setText(m_context.text(LangKey{"main", "DANZHANGYUEJUAN"}));
    m_deleteCard->setText(m_context.text(LangKey{"main", "SHANCHUTUXIANG"}));
    m_editImage->setText(m_context.text(LangKey{"main", "XIUGAITUXIANG"}));
    m_findLabel->setText(m_context.text(LangKey{"main", "ANKAOHAOCHAZHAO"}));
    m_showOverlay->setText(m_context.text(LangKey{"main", "XIANSHISHIBIEJIEGUO"}));
    m_showWrong->setText(m_context.text(LangKey{"main", "XIANSHICUOTI"}));
    m_overlayStyle->setItemText(0, m_context.text(LangKey{"main", "TUCENGLUNKUO"}));
    m_overlayStyle->setItemText(1, m_context.text(LangKey{"main", "TUCENGTIANCHONG"}));
    m_zoomAction->setText(m_context.text(LangKey{"main", "FANGDASUOXIAO"}));
    m_regradeAction->setText(m_context.text(LangKey{"main", "DANZHANGYUEJUAN"}));
    m_deleteAction->setText(m_context.text(LangKey{"main", "SHANCHUTUXIANG"}));
    m_editAction->setText(m_context.text(LangKey{"main", "XIUGAITUXIANG"}));
    m_overlayAction->setText(m_context.text(LangKey{"main", "XIANSHISHIBIEJIEGUO"}));
    m_answersModel->setHeaders({m_context.text(LangKey{"main", "TIHAO"}), m_context.text(LangKey{"main", "KAOSHENGDAAN"})});
    m_answersModel->setColumnAlignment(0, Qt::AlignCenter);
    SetColumnWidthsTwips(m_answersGrid, kAnswersWidthsTwips);
    // The grid is sized to hold both columns, a vertical scroll bar and its frame on both sides,
    // so the letters never need a horizontal scroll bar; the label and the exam box take the same
    // width.
    m_answersGrid->setFixedWidth(m_answersGrid->columnWidth(0) + m_answersGrid->columnWidth(1)
                                 + m_answersGrid->verticalScrollBar()->sizeHint().width()
                                 + 2 * m_answersGrid->frameWidth());
    m_answersLabel->setText(m_context.text(LangKey{"main", "KAOSHENGDAAN"}));
    m_answersLabel->setWordWrap(true);
    m_answersLabel->setFixedWidth(m_answersGrid->width());
    m_examEdit->setFixedWidth(m_answersGrid->width());
    updateHeaders();
    updateCountLabel(m_bench.gradingList().rowCount());
}

void GradingArea::applyToolTips()
{
    m_camera->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANQIDONG"}));
    m_scanner->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANTWAIN"}));
    m_gradeFile->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANDANGE"}));
    m_gradeFolder->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANDUOGE"}));
    m_watchFolder->setToolTip(m_context.text(LangKey{"TOOLTIP", "JIANKONGWENJIANJIA"}));
    m_stop->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANZHONGZHI"}));
    m_continue->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANJIXU"}));
    m_gradeAll->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANQUANBU"}));
    m_deleteAll->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANQINGKONG"}));
    m_regrade->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANDANZHANG"}));
    m_deleteCard->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANSHANCHU"}));
    m_editImage->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANXIUGAI"}));
    m_picture->setToolTip(m_context.text(m_zoomed ? LangKey{"TOOLTIP", "YUEJUANTU2"} : LangKey{"TOOLTIP", "YUEJUANTU"}));
    m_answersGrid->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANGRIDDAAN"}));
    m_grid->setToolTip(m_context.text(LangKey{"TOOLTIP", "YUEJUANGRIDWENJIAN"}));
    m_findText->setToolTip(m_context.text(LangKey{"TOOLTIP", "QINGSHURUKAOHAO"}));
    m_find->setToolTip(m_context.text(LangKey{"TOOLTIP", "KAISHICHAZHAO"}));
    m_showWrong->setToolTip(m_context.text(LangKey{"TOOLTIP", "XIANSHICUOTI"}));
    m_overlayStyle->setToolTip(m_context.text(LangKey{"TOOLTIP", "TUCENGYANGSHI"}));
    m_overlayOpacity->setToolTip(m_context.text(LangKey{"TOOLTIP", "TUCENGTOUMINGDU"}));
}

// Builds the header list from the four fixed names plus one per additional item from the
// workbench.
void GradingArea::updateHeaders()
{
    QStringList headers{m_context.text(LangKey{"main", "TUXIANGWENJIAN"}),
                        m_context.text(LangKey{"main", "YUEJUANQINGKUANG"}), m_context.text(LangKey{"main", "KAOHAO"}),
                        m_context.text(LangKey{"main", "CHENGJI"})};
    const int items = m_bench.additionalItemCount();
    for (int item = 1; item <= items; ++item)
        headers << ToQString(m_bench.additionalItemName(item));
    // Widths are reset only when the number of columns changes, so widths the user dragged survive
    // a caption change. With two items, for example, there are 6 headers and widths {3000, 2500,
    // 1200, 700, 1000, 1000}.
    const bool columnsChanged = headers.size() != m_model->headers().size();
    m_model->setHeaders(headers);
    m_model->setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    if (columnsChanged) {
        QList<int> widths = kWidthsTwips;
        while (widths.size() < headers.size())
            widths << kItemWidthTwips;
        m_grid->setColumnWidthsTwips(widths);
    }
    // The image and status columns are then refitted to their contents and the space left.
    fitColumns();
}

// Widens the image column to its contents and lets the status column fill whatever width the
// viewport has left.
void GradingArea::fitColumns()
{
    const int columns = m_model->columnCount();
    // With fewer than two columns there is no status column to fit.
    if (columns <= kStatusGridColumn)
        return;
    const QHeaderView* header = m_grid->horizontalHeader();
    const auto contentsWidth = [this, header](int column) {
        return std::max(static_cast<QAbstractItemView*>(m_grid)->sizeHintForColumn(column),
                        header->sectionSizeHint(column));
    };
    // The image column is never narrower than its default or than its widest cell or header.
    m_grid->setColumnWidth(kImageGridColumn, std::max(Twips(kWidthsTwips[kImageGridColumn]), contentsWidth(kImageGridColumn)));
    int others = 0;
    for (int column = 0; column < columns; ++column)
        if (column != kStatusGridColumn)
            others += m_grid->columnWidth(column);
    // The status column takes the leftover width. With a 1200-pixel viewport and 900 pixels in the
    // other columns it gets at least 300, but never less than its default or contents; the total
    // may then pass the viewport and bring a scroll bar.
    const int status = std::max({Twips(kWidthsTwips[kStatusGridColumn]), contentsWidth(kStatusGridColumn),
                                 m_grid->viewport()->width() - others});
    m_grid->setColumnWidth(kStatusGridColumn, status);
}

// Shows the card count. Outside a run it also shows the number of cards to review, and sets the
// review button's caption.
void GradingArea::updateCountLabel(int count)
{
    QString text = m_context.text(LangKey{"main", "datikawenjianzongshu"}) + QStringLiteral(":") + QString::number(count);
    // During a run the list belongs to the run; the count of cards to review
    // follows when it ends.
    if (!isRunning()) {
        const int reviews = m_bench.grading().cardsToReview();
        if (reviews > 0)
            text += QStringLiteral("   ") + m_context.text(LangKey{"main", "XUFUHE"}) + QStringLiteral(":")
                    + QString::number(reviews);
        // The count is added to the review button in parentheses only when there are cards to
        // review.
        m_review->setText(m_context.text(LangKey{"main", "FUHEDUILIE"})
                          + (reviews > 0 ? QStringLiteral(" (%1)").arg(reviews) : QString()));
    }
    m_countLabel->setText(text);
}

// Gives the text shown beside a card's status when the card needs review; it is empty for a card
// without doubt.
QString GradingArea::reviewReason(const GradedCard& card) const
{
    if (!card.doubt)
        return {};
    const CardDoubt& doubt = *card.doubt;
    // A wrong template is reported alone, without listing places.
    if (doubt.reason == DoubtReason::WrongTemplate)
        return m_context.text(LangKey{"main", "FUHECUOKA"});
    // Only the places not yet accepted or corrected.
    QStringList parts;
    if (!doubt.examDigits.empty() && !card.isSettled(kExamNumberPlace))
        parts << m_context.text(LangKey{"main", "FUHEKAOHAO"});
    QStringList numbers;
    for (int q : doubt.questions)
        if (!card.isSettled(q))
            numbers << QString::number(q);
    if (!numbers.isEmpty())
        parts << m_context.text(LangKey{"main", "FUHETIHAO"}) + QStringLiteral(" ") + numbers.join(QStringLiteral(", "));
    // A card still flagged although every place is settled is reported as a quality doubt.
    if (parts.isEmpty())
        parts << m_context.text(LangKey{"main", "FUHEZHILIANG"});
    return parts.join(QStringLiteral("; "));
}

// Drops any edit left open, then rebuilds the grid unless a run owns the tables.
void GradingArea::enter()
{
    m_grid->cancelEditing();
    if (!isRunning())
        refresh();
}

// Rebuilds the headers, rows, widths and count from the workbench; it does nothing during a run,
// since the models are frozen then.
void GradingArea::refresh()
{
    if (isRunning())
        return;
    m_grid->cancelEditing();
    // Filling the grading grid checks the exam numbers first.
    if (m_bench.gradingList().rowCount() > 0)
        m_bench.checkExamNumbers();
    updateHeaders();
    m_model->refresh();
    fitColumns();
    updateCountLabel(m_bench.gradingList().rowCount());
}

// column is a 0-based grid column.
void GradingArea::showSortOrder(int column, bool descending)
{
    // No column (-1) shows no arrow.
    m_grid->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Returns the 1-based grid row of the current cell, or 0 when there is none.
int GradingArea::selectedGridRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

// gridRow is 1-based. Selecting the row that is already current does not change the current row,
// so currentRowChanged would not fire.
void GradingArea::selectGridRow(int gridRow)
{
    const int before = selectedGridRow();
    SelectGridRow(m_grid, gridRow);
    // Selecting the row already current shows its card afresh.
    if (gridRow >= 1 && gridRow == before)
        showCard(m_order.listRow(gridRow));
}

// Reorders the grid by status and shows an ascending arrow on the status column.
void GradingArea::sortByStatus()
{
    m_order.sortByStatus();
    m_model->refresh();
    showSortOrder(kStatusGridColumn, false);
}

// Shows the picture and answers of a list row. When the picture file is missing, the picture is
// cleared, but the answers are still filled.
void GradingArea::showCard(int listRow)
{
    const QString file = ToQString(m_bench.gradingList().card(listRow).image);
    // A picture file, a page of a PDF or TIFF file, or the saved set's copy of
    // a page whose document is gone.
    if (!file.isEmpty() && CardImageExists(m_bench.cardPictureFile(QStringToPath(file))))
        showImage(file, listRow);
    else
        showImage(QString(), 0);
    fillAnswers(listRow);
}

// Records which file and row are shown; without a file the row is 0, so no overlay can be
// requested.
void GradingArea::showImage(const QString& file, int listRow)
{
    m_shownFile = file;
    m_shownRow = file.isEmpty() ? 0 : listRow;
    // Bumping the counter makes an overlay still being computed for the previous card stale before
    // it arrives.
    ++m_overlayRequest;
    m_picture->setImage(file.isEmpty() ? QImage() : LoadPicture(m_bench, file));
    if (m_picture->hasImage() && m_showOverlay->isChecked())
        requestOverlay();
}

// Starts computing the overlay for m_shownRow. It returns without doing anything if there is no
// template, no geometry kept for the card, or no picture.
void GradingArea::requestOverlay()
{
    const GradedCard& graded = m_bench.gradingList().card(m_shownRow);
    if (!m_bench.hasTemplate() || !graded.geometry || !m_picture->hasImage())
        return;
    // This request's number; any later showImage, showPicture, run picture or request bumps the
    // counter and makes this result be dropped.
    const int request = ++m_overlayRequest;
    // The overlay draws what the card's grade was made of: the geometry kept
    // when it was read and its answers in the grading list. Nothing is read
    // again; only the cells are placed on the picture shown.
    OverlayCard card;
    card.read = graded.wasRead();
    card.frame = graded.geometry->frame;
    card.examNumber = graded.examNumber;
    if (graded.doubt) {
        card.doubtfulDigits = graded.doubt->examDigits;
        card.doubtfulQuestions = graded.doubt->questions;
    }
    // Questions run from 1 to questionCount; the examinee's answer and the key answer are pushed
    // at the same index for each question.
    for (int q = 1; q <= m_bench.answerKey().questionCount; ++q) {
        card.answers.push_back(m_bench.answers().at(m_shownRow, q));
        card.keyAnswers.push_back(m_bench.answerKey().answer(q));
    }
    for (const ExamineeAnswerRow& line : m_bench.examineeAnswers(m_shownRow))
        if (line.differs)
            card.wrongQuestions.push_back(line.question);
    // The cells are placed on a thread of their own with copies of what it
    // needs; the result comes back through the application object, which
    // outlives this area, and is dropped when the area has gone or shows
    // another card.
    QPointer<GradingArea> self(this);
    // The lambda captures copies of the picture, template, geometry and card, so the thread
    // touches no member. self is a QPointer, so it reads as null once the area is gone.
    QThread* thread = QThread::create([self, request, picture = m_picture->image(), cardTemplate = m_bench.cardTemplate(),
                                       geometry = *graded.geometry, card = std::move(card)]() mutable {
        QImage pixels = picture;
        card.centres = CellCentresOf(ViewOf(pixels), cardTemplate, geometry);
        CardOverlay overlay = MakeCardOverlay(card, cardTemplate);
        QMetaObject::invokeMethod(
            qApp,
            [self, request, overlay = std::move(overlay)] {
                // The overlay is applied only while the area exists and no newer request or
                // picture has replaced this one.
                if (self && request == self->m_overlayRequest)
                    self->m_picture->setOverlay(overlay);
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once it finishes; nothing else keeps it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Low priority keeps the interface responsive while the cells are placed.
    thread->start(QThread::LowPriority);
}

// Fills the answer panel for a list row: the answers grid, the label with the exam number, and the
// exam number box.
void GradingArea::fillAnswers(int listRow)
{
    m_answersRow = listRow;
    m_answers = m_bench.examineeAnswers(listRow);
    m_answersModel->refresh();
    const GradedCard& card = m_bench.gradingList().card(listRow);
    const QString exam = ToQString(card.examNumber);
    m_answersLabel->setText(m_context.text(LangKey{"main", "KAOSHENGDAAN"}) + QStringLiteral(" ") + exam);
    m_examEdit->setText(exam);
    // The exam number can be typed over only for a card that was read.
    m_examEdit->setEnabled(card.wasRead());
}

// Applies the exam number typed in the panel's box. It does nothing during a run or when no card
// is shown.
void GradingArea::correctShownExamNumber()
{
    if (isRunning() || m_answersRow == 0)
        return;
    // The text is trimmed first, so " 1234 " over a stored "1234" is no change and returns below.
    const std::string typed = Trim(ToStdString(m_examEdit->text()));
    if (typed == m_bench.gradingList().card(m_answersRow).examNumber)
        return;
    if (m_bench.correctExamNumber(m_answersRow, typed))
        afterCorrection(m_answersRow);
}

// Brings the area up to date after a correction made in the grid, the panel or the review queue.
// The overlay is recomputed only if the corrected card is the one shown.
void GradingArea::afterCorrection(int listRow)
{
    m_model->refreshCells();
    updateCountLabel(m_bench.gradingList().rowCount());
    if (listRow == m_answersRow)
        fillAnswers(listRow);
    if (listRow == m_shownRow && m_showOverlay->isChecked())
        requestOverlay();
    Q_EMIT tablesChanged();
}

// Opens the review queue and returns it, or returns nullptr during a run.
ReviewQueueDialog* GradingArea::openReviewQueue()
{
    if (isRunning())
        return nullptr;
    m_grid->finishEditing();
    // The dialog is created once, as a child of the area, and reused by later calls; each settled
    // place refreshes the area through afterCorrection.
    if (!m_reviewDialog) {
        m_reviewDialog = new ReviewQueueDialog(m_context, m_bench, m_prompter, this);
        // While the queue is open the window's other controls wait.
        m_reviewDialog->setWindowModality(Qt::WindowModal);
        connect(m_reviewDialog, &ReviewQueueDialog::placeSettled, this, &GradingArea::afterCorrection);
    }
    m_reviewDialog->start();
    m_reviewDialog->show();
    m_reviewDialog->raise();
    m_reviewDialog->activateWindow();
    return m_reviewDialog;
}

// Shows a picture that belongs to no list row; the row is cleared and the counter bumped, so no
// overlay applies to it.
void GradingArea::showPicture(const QImage& picture)
{
    m_shownFile.clear();
    m_shownRow = 0;
    ++m_overlayRequest;
    m_picture->setImage(picture);
}

// Called with the list row of newly added cards: it rebuilds the grid and selects that row if the
// order holds it.
void GradingArea::cardsAdded(int listRow)
{
    refresh();
    showSortOrder(-1, false); // the new rows came at the end
    // gridRow is 0 when the list row is not in the grid order, and then nothing is selected.
    const int gridRow = m_order.gridRow(listRow);
    if (gridRow > 0)
        selectGridRow(gridRow);
    Q_EMIT tablesChanged();
}

// ------------------------------------------------------------------ runs

void GradingArea::askForImageFile()
{
    // The filter lists upper- and lower-case extensions so the dialog matches both on
    // case-sensitive file systems; the dialog starts in the data folder's root.
    const QString file = QFileDialog::getOpenFileName(
        this, m_context.text(LangKey{"main", "DAKAIWENJIAN"}), PathToQString(m_bench.dataFolder().root()),
        QStringLiteral("Picture Files (*.JPG *.jpg *.JPEG *.jpeg *.BMP *.bmp *.PDF *.pdf *.TIF *.tif *.TIFF *.tiff)"));
    if (!file.isEmpty())
        gradeImageFile(file);
}

// Grades one file. A single picture is graded at once on the calling thread; a document of several
// pages goes through a run.
void GradingArea::gradeImageFile(const QString& file)
{
    if (isRunning())
        return;
    // A document of many pages is read as a folder is: with its progress, and
    // a Stop that works.
    const std::filesystem::path path = QStringToPath(file);
    // A three-page PDF expands to three pages and starts a run; a one-page file carries on below.
    if (ExpandCardPages(path).size() > 1) {
        startRun([this, path](Prompter& prompter, std::stop_token stop, const RunProgress& progress) {
            return m_bench.gradeDocument(path, prompter, stop, progress);
        });
        return;
    }
    // The synchronous path mirrors onRunFinished: refresh, sort by status, select the card just
    // graded, then tell the window the tables changed.
    m_grid->finishEditing();
    m_bench.gradeImageFile(path, m_prompter);
    refresh();
    sortByStatus();
    selectGridRow(m_order.gridRow(m_bench.currentRow()));
    Q_EMIT tablesChanged();
}

void GradingArea::askForFolder()
{
    const QString folder = BrowseForFolder(this, m_context.text(LangKey{"main", "XUANZETUXIANGWENJIANSUOZAIWENJIANJIA"}),
                                           PathToQString(m_bench.lastFolder()));
    if (!folder.isEmpty())
        gradeFolder(folder);
}

// Grades a folder as a run, passing the run's prompter, stop token and progress to the workbench.
void GradingArea::gradeFolder(const QString& folder)
{
    const std::filesystem::path path = QStringToPath(folder);
    startRun([this, path](Prompter& prompter, std::stop_token stop, const RunProgress& progress) {
        return m_bench.gradeFolder(path, prompter, stop, progress);
    });
}

void GradingArea::gradeDropped(const DroppedPaths& paths)
{
    if (isRunning())
        return;
    // One folder: a folder run, remembered as the last folder. One picture
    // file: graded as the open-file button does. Anything more: one run over
    // all their cards.
    if (paths.size() == 1 && IsDirectory(paths.front())) {
        gradeFolder(PathToQString(paths.front()));
        return;
    }
    const DroppedPaths images = CardImagesOf(paths);
    if (images.empty())
        return;
    // Only a single dropped path that is itself a card image goes through gradeImageFile.
    if (images.size() == 1 && paths.size() == 1 && images.front() == paths.front()) {
        gradeImageFile(PathToQString(images.front()));
        return;
    }
    // The multi-file run does not pass the prompter on to the workbench.
    startRun([this, images](Prompter&, std::stop_token stop, const RunProgress& progress) {
        return m_bench.gradeFiles(images, stop, progress);
    });
}

// Starts or stops watching as the button is checked. Starting asks for a folder.
void GradingArea::toggleWatch(bool on)
{
    if (!on) {
        stopWatching();
        return;
    }
    const QString folder = BrowseForFolder(this, m_context.text(LangKey{"main", "XUANZETUXIANGWENJIANSUOZAIWENJIANJIA"}),
                                           PathToQString(m_bench.lastFolder()));
    // A cancelled choice or a watcher that fails to start leaves the button unchecked with its
    // caption restored.
    if (folder.isEmpty() || !watchFolder(folder)) {
        m_watchFolder->setChecked(false);
        updateWatchCaption();
    }
}

void GradingArea::updateWatchCaption()
{
    m_watchFolder->setText(
        m_context.text(LangKey{"main", m_watchFolder->isChecked() ? "TINGZHIJIANKONG" : "JIANKONGWENJIANJIA"}));
}

// The button's checked state is set from the watcher's result, so it shows true only if watching
// really began.
bool GradingArea::watchFolder(const QString& folder, int settleMilliseconds)
{
    const bool watching = m_folderWatcher->start(QStringToPath(folder), settleMilliseconds);
    m_watchFolder->setChecked(watching);
    updateWatchCaption();
    return watching;
}

// Stops the watcher and drops the batches still queued, so none is graded afterwards.
void GradingArea::stopWatching()
{
    m_folderWatcher->stop();
    m_watchedBatches.clear();
    m_watchFolder->setChecked(false);
    updateWatchCaption();
}

bool GradingArea::isWatching() const { return m_folderWatcher->isWatching(); }

// Takes the oldest queued batch, first in first out, and grades it as one run. It returns during a
// run or when the queue is empty.
void GradingArea::gradeNextWatchedBatch()
{
    if (isRunning() || m_watchedBatches.empty())
        return;
    std::vector<std::filesystem::path> pages;
    for (const QString& page : m_watchedBatches.front())
        pages.push_back(QStringToPath(page));
    // The batch is removed before the run starts.
    m_watchedBatches.erase(m_watchedBatches.begin());
    startRun([this, pages](Prompter&, std::stop_token stop, const RunProgress& progress) {
        return m_bench.gradeFiles(pages, stop, progress);
    });
}

void GradingArea::continueGrading()
{
    startRun([this](Prompter& prompter, std::stop_token stop, const RunProgress& progress) {
        return m_bench.continueGrading(prompter, stop, progress);
    });
}

void GradingArea::gradeAllAgain()
{
    startRun([this](Prompter& prompter, std::stop_token stop, const RunProgress& progress) {
        return m_bench.gradeAllAgain(prompter, stop, progress);
    });
}

// Starts a background job unless one is running. From here until onRunFinished the tables belong
// to the run.
void GradingArea::startRun(const std::function<RunSummary(Prompter&, std::stop_token, const RunProgress&)>& job)
{
    if (isRunning())
        return;
    m_grid->finishEditing();
    // A run that starts by itself (a watched folder) takes the tables from
    // the review queue too.
    if (m_reviewDialog)
        m_reviewDialog->close();
    // The tables belong to the run until it ends: the grids keep what they show.
    m_model->freeze();
    m_answersModel->freeze();
    // A range of 0 to 1 at 0 shows an empty bar; a range of 0 to 0 would show Qt's busy indicator.
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_progressLabel->clear();
    m_progressFrame->show();
    setControlsEnabled(false);
    // Stop is left out of setControlsEnabled and enabled here on its own.
    m_stop->setEnabled(true);
    Q_EMIT runningChanged(true);
    m_run->start(job);
}

// Stop is disabled at once so it cannot be pressed twice; the run ends through its finished signal
// and onRunFinished.
void GradingArea::stopRun()
{
    m_stop->setEnabled(false);
    m_run->stop();
}

void GradingArea::onRunProgress(int done, int total, const QString& imagePath, int listRows)
{
    // A total of 0 is raised to 1 so the bar keeps a definite range.
    m_progressBar->setRange(0, std::max(total, 1));
    m_progressBar->setValue(done);
    m_progressLabel->setText(QStringLiteral("%1/%2").arg(done).arg(total));
    updateCountLabel(listRows);
    // A non-empty pending path means a timer is already scheduled. New paths only replace it:
    // progress at 0, 40 and 90 ms gives one picture at 150 ms, showing the third path.
    const bool scheduled = !m_pendingImage.isEmpty();
    m_pendingImage = imagePath;
    if (!scheduled && !imagePath.isEmpty()) {
        QTimer::singleShot(kRunPictureMilliseconds, this, [this] {
            // If the run has ended before the timer fires, no picture is loaded; onRunFinished has
            // already cleared the path.
            if (isRunning() && !m_pendingImage.isEmpty()) {
                m_shownFile = m_pendingImage;
                // A run's picture belongs to no shown row, so no overlay is requested for it.
                m_shownRow = 0;
                ++m_overlayRequest;
                m_picture->setImage(LoadPicture(m_bench, m_pendingImage));
            }
            m_pendingImage.clear();
        });
    }
}

// Undoes startRun's state, then rebuilds the grid from the list as the run left it.
void GradingArea::onRunFinished()
{
    m_pendingImage.clear();
    m_progressFrame->hide();
    m_progressBar->setValue(0);
    m_stop->setEnabled(false);
    // The models are thawed before refresh, so the grid reads the list again.
    m_model->thaw();
    m_answersModel->thaw();
    setControlsEnabled(true);
    refresh();
    // Every run ends sorted by status; a run over dropped files as well.
    sortByStatus();
    // The current row may be missing from the grid order; its card is then shown directly.
    const int gridRow = m_order.gridRow(m_bench.currentRow());
    if (gridRow > 0)
        selectGridRow(gridRow);
    else
        showCard(m_bench.currentRow());
    Q_EMIT runningChanged(false);
    Q_EMIT tablesChanged();
    // Files that arrived in a watched folder meanwhile.
    if (!m_watchedBatches.empty())
        QTimer::singleShot(0, this, &GradingArea::gradeNextWatchedBatch);
}

// The watch button and Stop are not in this list, so a folder can still be watched or unwatched
// during a run; the grids themselves stay enabled, and their handlers check isRunning.
void GradingArea::setControlsEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{m_camera, m_scanner, m_gradeFile, m_gradeFolder,
                                                           m_continue, m_gradeAll, m_deleteAll, m_selectedGroup,
                                                           m_findText, m_find, m_review, m_examEdit})
        widget->setEnabled(enabled);
    m_pictureMenu->setEnabled(enabled);
}

// ----------------------------------------------------------- selected card

void GradingArea::regradeSelected()
{
    // Grades the selected card again, outside a run and only when a row is selected.
    if (isRunning())
        return;
    const int gridRow = selectedGridRow();
    if (gridRow == 0)
        return;
    m_grid->finishEditing();
    m_bench.regradeSelected(m_order.listRow(gridRow), m_prompter);
    m_model->refreshCells();
    // The editor is cancelled after the cells are refreshed, so no edit survives on the regraded
    // row.
    m_grid->cancelEditing();
    // Selecting the same row shows its picture and answers again, through selectGridRow's own
    // rule.
    selectGridRow(gridRow);
    Q_EMIT tablesChanged();
}

void GradingArea::deleteSelected()
{
    // Deletes the selected card, then rebuilds and re-sorts the grid.
    if (isRunning())
        return;
    const int gridRow = selectedGridRow();
    if (gridRow == 0)
        return;
    m_grid->finishEditing();
    m_bench.deleteSelectedCard(m_order.listRow(gridRow), m_prompter);
    refresh();
    sortByStatus();
    // No card is shown afterwards, so the picture and the answers panel are emptied.
    m_shownFile.clear();
    m_picture->setImage({});
    m_answers.clear();
    m_answersModel->refresh();
    Q_EMIT tablesChanged();
}

void GradingArea::deleteAll()
{
    // Empties the whole grading list after confirmation, then clears the sort arrow, the picture
    // and the answers.
    if (isRunning())
        return;
    m_grid->cancelEditing();
    // The list is the work of a session: emptying it is asked first, with the
    // number of cards, No being the default.
    const int cards = m_bench.gradingList().rowCount();
    // The number of cards is added after the question's text; an empty list is cleared without
    // asking.
    if (cards > 0 && !m_prompter.askYesNo(LangKey{"main", "QUEDINGSHANCHUQUANBUDATIKA"}, " " + std::to_string(cards), true))
        return;
    m_bench.deleteAllCards(m_prompter);
    showSortOrder(-1, false);
    m_shownFile.clear();
    m_picture->setImage({});
    m_answers.clear();
    m_answersModel->refresh();
    refresh();
    Q_EMIT tablesChanged();
}

void GradingArea::editSelected()
{
    // Opens the selected card's image in an editor. When the workbench returns no editable image,
    // nothing happens.
    if (isRunning())
        return;
    const int gridRow = selectedGridRow();
    if (gridRow == 0)
        return;
    if (const auto image = m_bench.editableImage(m_order.listRow(gridRow)))
        EditImageOrSayWhy(PathToQString(*image), m_prompter);
}

void GradingArea::findExamNumber()
{
    if (isRunning())
        return;
    m_grid->finishEditing();
    // The search follows the grid's current order; 0 means nothing was found.
    const int listRow = m_bench.findExamNumber(ToStdString(m_findText->text()), m_order.rows(), m_prompter);
    if (listRow == 0)
        return;
    const int gridRow = m_order.gridRow(listRow);
    const QModelIndex current = m_grid->currentIndex();
    // The editor opens in the current column if that column is editable, so a user searching from
    // the score column stays there; otherwise it opens in the exam number column.
    const int column = current.isValid() && current.column() >= kExamNumberGridColumn ? current.column()
                                                                                     : kExamNumberGridColumn;
    selectGridRow(gridRow);
    m_grid->editCell(m_model->index(gridRow - 1, column));
}

// ------------------------------------------------------------ the picture

void GradingArea::toggleZoom()
{
    // Switches between the picture in its slot and the enlarged picture, and updates the picture's
    // tool tip to match.
    m_zoomed = !m_zoomed;
    m_picture->setToolTip(
        m_context.text(m_zoomed ? LangKey{"TOOLTIP", "YUEJUANTU2"} : LangKey{"TOOLTIP", "YUEJUANTU"}));
    placePicture();
}

void GradingArea::placePicture()
{
    // Sets the picture's geometry for the current zoom state; it is called on resize, on slot
    // moves and on toggling.
    if (m_zoomed) {
        // Everything left of the answers column: the buttons, the list and
        // the picture's own place, with no strip of them left showing; the
        // answers of the card stay in view beside it.
        const int right = std::min(m_answersLabel->x(), m_answersGrid->x()) - kMargin;
        m_picture->setGeometry(kMargin, kMargin, std::max(right - kMargin, 1), std::max(height() - 2 * kMargin, 1));
        m_picture->raise();
    } else {
        m_picture->setGeometry(m_pictureSlot->geometry());
    }
}

void GradingArea::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, then the picture is replaced for the new size.
    Area::resizeEvent(event);
    placePicture();
}

// Handles the three filtered widgets: the exam box, the picture slot and the grid viewport.
bool GradingArea::eventFilter(QObject* watched, QEvent* event)
{
    // Coming into the exam-number box, by the keyboard or by a click that
    // placed the cursor in the untouched value, selects the whole old value,
    // so typing replaces it.
    if (watched == m_examEdit
        && (event->type() == QEvent::FocusIn
            || (event->type() == QEvent::MouseButtonRelease && !m_examEdit->hasSelectedText()
                && ToStdString(m_examEdit->text()) == m_bench.gradingList().card(m_answersRow).examNumber)))
        QTimer::singleShot(0, m_examEdit, &QLineEdit::selectAll);
    if (watched == m_pictureSlot && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placePicture();
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // No event is consumed here; each one goes on to the base class.
    return Area::eventFilter(watched, event);
}

void GradingArea::showPictureMenu(const QPoint& globalPosition)
{
    // The menu does not open during a run.
    if (!isRunning())
        m_pictureMenu->popup(globalPosition);
}

} // namespace tallyon::app
