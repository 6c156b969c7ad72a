#pragma once
// The review queue of the grading area: the cards whose reading the reader
// doubted, in the queue's order (see review_queue.h), and one doubtful place
// at a time: the card picture enlarged onto that place with its cells ringed,
// the value read and the darkness of each cell. The whole queue works from the
// keyboard:
//   Enter          accepts the value shown (the reading, or what was typed)
//   Space          accepts the reading as it is
//   letters A..G   type the corrected answer (several, or none for a blank),
//                  then Enter; the exam number is typed as digits
//   Page Up/Down   the previous or next place
//   Escape         closes the queue
// After each accepted or corrected place the next open place follows.

#include <vector>

#include <QDialog>
#include <QImage>

#include "grading/review_place.h"
#include "shell/core_api.h"

class QLabel;
class QLineEdit;
class QTableView;
class QValidator;

namespace tallyon::app {

class AppContext;
class GridTableModel;
class PlaceView;

class ReviewQueueDialog : public QDialog {
    Q_OBJECT
public:
    ReviewQueueDialog(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent = nullptr);
    ~ReviewQueueDialog() override;

    // Builds the queue afresh from the grading list and shows its first open
    // place. Returns the number of cards in the queue.
    int start();

    // The cards in queue order, and the place shown (list row 0: none left).
    const std::vector<ReviewQueueEntry>& entries() const { return m_entries; }
    int currentRow() const;
    int currentPlace() const;
    // Every place of the queue has been accepted or corrected.
    bool finished() const;

    QTableView* queueGrid() const { return m_grid; }
    QLineEdit* valueEdit() const { return m_edit; }
    QLabel* placeLabel() const { return m_placeLabel; }
    QLabel* readLabel() const { return m_readLabel; }
    QLabel* darknessLabel() const { return m_darknessLabel; }
    PlaceView* placeView() const { return m_view; }

    // Enter in the value box: the value shown is accepted when it is what was
    // read, otherwise it is the correction.
    void commitValue();
    void showStep(int step);
    void nextPlace();
    void previousPlace();

Q_SIGNALS:
    // A place was accepted or corrected: the tables changed.
    void placeSettled(int listRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        int row = 0;
        int place = 0;
    };
    void applyCaptions();
    void showCurrent();
    // The value of the current place as the box shows it ("AC", the exam number).
    QString shownValue(const Step& step) const;
    QString placeName(int place) const;
    void moveToNextOpen();

    const AppContext& m_context;
    Workbench& m_bench;
    Prompter& m_prompter;
    std::vector<ReviewQueueEntry> m_entries;
    std::vector<Step> m_steps;
    int m_step = -1;
    int m_pictureRow = 0;     // the card whose picture and samples are held
    QImage m_picture;
    CellSamples m_samples;

    QTableView* m_grid;
    GridTableModel* m_model;
    PlaceView* m_view;
    QLabel* m_placeLabel;
    QLabel* m_readLabel;
    QLabel* m_darknessLabel;
    QLineEdit* m_edit;
    QLabel* m_keysLabel;
    QValidator* m_letters; // answers are typed as letters A..G
};

// The picture of one place: the part of the card around its cells, enlarged
// to fill the widget, each cell ringed (magenta, doubled where the value
// marks it) with its darkness in percent below it; the whole card when the
// place has no cells.
class PlaceView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceView(QWidget* parent = nullptr);
    void setPlace(const QImage& picture, const PlaceLook& look);
    const PlaceLook& look() const { return m_look; }
    // The part of the picture shown (picture pixels).
    QRectF sourceRect() const { return m_source; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    PlaceLook m_look;
    QRectF m_source;
};

} // namespace tallyon::app
