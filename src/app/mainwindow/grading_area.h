#pragma once
// The grading area: the buttons that start grading runs (one file, a folder,
// continue, grade all again, camera, scanner) and stop them; the selected-card
// group (grade again, delete, edit image); find by exam number; the card count;
// the progress of a run; the card picture with its context menu, zoom and the
// overlay of what the engine found; the grading grid (light red rows for cards
// not read normally, header clicks sort) and the examinee-answers grid of the
// selected card.

#include <filesystem>
#include <utility>
#include <vector>

#include <QImage>
#include <QPointer>

#include "shell/core_api.h"
#include "mainwindow/area.h"
#include "mainwindow/grid_orders.h"

class QAction;
class QCheckBox;
class QComboBox;
class QSlider;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tallyon::app {

class CardPicture;
class EditableGrid;
class FolderWatcher;
class GradingRun;
class GridTableModel;
class ReviewQueueDialog;

// The folder and the file name of a card's image path, split at its last
// slash or backslash (a path without one is all file name; "/a.jpg" has the
// folder "/").
std::pair<QString, QString> SplitImagePath(const QString& path);

class GradingArea : public Area {
    Q_OBJECT
public:
    // `sortDirection` is shared with the results grids and outlives the area.
    GradingArea(const AppContext& context, Workbench& bench, Prompter& prompter, SharedSortDirection& sortDirection,
                QWidget* parent = nullptr);
    ~GradingArea() override;

    void applyCaptions() override;
    void applyToolTips() override;
    void enter() override;
    void refresh() override;

    EditableGrid* gradingGrid() const { return m_grid; }
    QTableView* answersGrid() const { return m_answersGrid; }
    CardPicture* picture() const { return m_picture; }
    QMenu* pictureMenu() const { return m_pictureMenu; }
    bool isRunning() const;
    // What the last run over many cards did.
    const RunSummary& lastRunSummary() const;
    bool isZoomed() const { return m_zoomed; }

    // Grades one image file (the open-file dialog's choice).
    void gradeImageFile(const QString& file);
    // Starts a run over the card images of `folder`.
    void gradeFolder(const QString& folder);
    // Watches `folder` and grades every card file that arrives in it, batch
    // after batch, until stopWatching (the "Watch a folder" button). False
    // when the folder cannot be watched.
    bool watchFolder(const QString& folder, int settleMilliseconds = 1000);
    void stopWatching();
    bool isWatching() const;
    // Grades what was dropped on the area: one folder as a folder run, one
    // card file as one file, anything else as one run over all the cards of
    // the dropped files and folders.
    void gradeDropped(const std::vector<std::filesystem::path>& paths);
    void continueGrading();
    void gradeAllAgain();
    void stopRun();

    // Selects grid row `gridRow` (1-based): shows its card and its answers.
    void selectGridRow(int gridRow);
    // The order the grid shows the grading list in.
    const GradingGridOrder& gridOrder() const { return m_order; }
    // Shows the list sorted by status, as every run ends (the camera window's
    // too).
    void sortByStatus();
    // Rows were added from outside (camera, scanner): redraw and show the card
    // of list row `listRow`.
    void cardsAdded(int listRow);
    // Shows a picture that is not (yet) a card of the list (a scanned page).
    void showPicture(const QImage& picture);

    // The review queue ("needs review"): opens it over the area, built afresh
    // from the grading list. The grids follow each place it settles.
    ReviewQueueDialog* openReviewQueue();
    QPushButton* reviewButton() const { return m_review; }
    // The answer panel's exam-number box: corrects the exam number of the card
    // shown (its whole value is selected when it takes the focus).
    QLineEdit* examNumberEdit() const { return m_examEdit; }

public Q_SLOTS:
    void toggleZoom();
    void regradeSelected();
    void deleteSelected();
    // "Remove all cards": asks first (with the number of cards), then empties
    // the grading list; the image files stay.
    void deleteAll();
    void editSelected();
    void findExamNumber();

Q_SIGNALS:
    // A run started or ended: the rest of the window is locked meanwhile.
    void runningChanged(bool running);
    void cameraRequested();
    void scannerRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askForImageFile();
    void askForFolder();
    void toggleWatch(bool on);
    void gradeNextWatchedBatch();
    void updateWatchCaption();
    void startRun(const std::function<RunSummary(Prompter&, std::stop_token, const RunProgress&)>& job);
    void onRunProgress(int done, int total, const QString& imagePath, int listRows);
    void onRunFinished();
    void setControlsEnabled(bool enabled);
    int selectedGridRow() const;
    void showCard(int listRow);
    void showImage(const QString& file, int listRow);
    // Draws the overlay of the card shown (m_shownRow) from its kept geometry.
    void requestOverlay();
    void fillAnswers(int listRow);
    void correctShownExamNumber();
    // A hand correction changed the card of list row `listRow`.
    void afterCorrection(int listRow);
    void updateCountLabel(int count);
    // The short reason a card needs review ("check questions 12, 40").
    QString reviewReason(const GradedCard& card) const;
    void updateHeaders();
    // The file-name column as wide as its names, the status column taking
    // what is left of the grid's width.
    void fitColumns();
    // The arrow in the header of the column the list is sorted by.
    void showSortOrder(int column, bool descending);
    void placePicture();
    void showPictureMenu(const QPoint& globalPosition);

    SharedSortDirection& m_sortDirection;
    GradingGridOrder m_order;

    // Left column of run buttons.
    QPushButton* m_camera;
    QPushButton* m_scanner;
    QPushButton* m_gradeFile;
    QPushButton* m_gradeFolder;
    QPushButton* m_watchFolder; // checkable: down while a folder is watched
    QPushButton* m_stop;
    QPushButton* m_continue;
    QPushButton* m_gradeAll;
    QPushButton* m_deleteAll;
    QGroupBox* m_selectedGroup;
    QPushButton* m_regrade;
    QPushButton* m_deleteCard;
    QPushButton* m_editImage;
    QLabel* m_findLabel;
    QLineEdit* m_findText;
    QPushButton* m_find;
    QLabel* m_countLabel;
    QWidget* m_progressFrame;
    QProgressBar* m_progressBar;
    QLabel* m_progressLabel;
    QCheckBox* m_showOverlay;
    QCheckBox* m_showWrong;       // the wrong answers ringed beside what was read
    QComboBox* m_overlayStyle;    // rings or filled cells
    QSlider* m_overlayOpacity;    // percent

    CardPicture* m_picture;
    QWidget* m_pictureSlot; // where the reduced picture lies in the layout
    bool m_zoomed = false;
    QMenu* m_pictureMenu;
    QAction* m_zoomAction;
    QAction* m_regradeAction;
    QAction* m_deleteAction;
    QAction* m_editAction;
    QAction* m_overlayAction;

    EditableGrid* m_grid;
    GridTableModel* m_model;
    QLabel* m_answersLabel;
    QTableView* m_answersGrid;
    GridTableModel* m_answersModel;
    std::vector<ExamineeAnswerRow> m_answers;
    int m_answersRow = 0; // list row whose answers the panel shows
    QLineEdit* m_examEdit;
    QPushButton* m_review;
    QPointer<ReviewQueueDialog> m_reviewDialog;

    GradingRun* m_run;
    FolderWatcher* m_folderWatcher;
    std::vector<QStringList> m_watchedBatches; // arrived while a run was going
    QString m_shownFile;      // image file of the card picture
    int m_shownRow = 0;       // list row of the card shown; 0 none
    QString m_pendingImage;   // latest card of a run, shown when the UI is free
    int m_overlayRequest = 0; // the latest overlay reading asked for
};

} // namespace tallyon::app
