/*
 * A review dialog that walks graded cards one place at a time: the exam number, a question, or the
 * whole card. start() takes the bench's review queue, listing each card once in the grid and
 * making one step for each of its places not yet settled. showStep() and showCurrent() show the
 * current step: a cropped card picture with ringed cells in PlaceView, the value read, the cell
 * darkness, and an edit box. commitValue() hands the typed value to the bench to accept or
 * correct, emits placeSettled() and moves on to the next open step. Keys reach the dialog through
 * an event filter on the edit box.
 */
#include "mainwindow/review_queue_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include "common/text.h"
#include "grading/hand_correction.h"
#include "imaging/qt_image.h"
#include "mainwindow/grid_table_model.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

// Rings of the place's cells; a cell the value marks gets a second ring.
const QColor kRing(220, 0, 200);
// Rows of the queue: a card whose places are all settled, and the card shown.
const QColor kSettledRow(200, 235, 200);
const QColor kCurrentRow(255, 214, 140);

// Around the cells of a place the picture shows this many cell radii more,
// and to the left of a question its number as well.
constexpr double kMarginRadii = 3.0;
constexpr double kLabelRadii = 5.0;

// Rounds half up to a whole percent: 0.456 gives 45.6 + 0.5 = 46.1, shown as "46%".
QString Percent(double darkness) { return QString::number(static_cast<int>(darkness * 100 + 0.5)) + QStringLiteral("%"); }

} // namespace

// ------------------------------------------------------------- place view

PlaceView::PlaceView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PicFuHe"));
    setMinimumSize(320, 160);
    // paintEvent fills its whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Shows the box around the place's cells, or the whole picture when there are no cells. Example:
// cells with x from 100 to 200, y all 50 and radius 6 give left 100 − 6·8 = 52, top 32, right 218
// and bottom 68, then clipped to the picture.
void PlaceView::setPlace(const QImage& picture, const PlaceLook& look)
{
    m_picture = picture;
    m_look = look;
    m_source = QRectF(0, 0, picture.width(), picture.height());
    if (!look.cells.empty()) {
        double left = look.cells.front().x, right = left, top = look.cells.front().y, bottom = top;
        for (const PlaceCell& cell : look.cells) {
            left = std::min(left, cell.x);
            right = std::max(right, cell.x);
            top = std::min(top, cell.y);
            bottom = std::max(bottom, cell.y);
        }
        // The floor of 4 keeps a margin even when the radius is tiny or zero.
        const double r = std::max(look.cellRadius, 4.0);
        m_source = QRectF(QPointF(left - r * (kMarginRadii + kLabelRadii), top - r * kMarginRadii),
                          QPointF(right + r * kMarginRadii, bottom + r * kMarginRadii))
                       .intersected(m_source);
    }
    // Only schedules a repaint; the drawing happens in paintEvent.
    update();
}

void PlaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // A null picture, or cells lying outside the picture so the clipped box is empty, leaves only
    // the background.
    if (m_picture.isNull() || m_source.isEmpty())
        return;
    // The part shown keeps its proportions and is centred.
    const double scale = std::min(width() / m_source.width(), height() / m_source.height());
    const QSizeF shown = m_source.size() * scale;
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture, m_source);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps a point in picture pixels to widget coordinates through the crop and the scale.
    const auto place = [&](double x, double y) {
        return QPointF(target.left() + (x - m_source.left()) * scale, target.top() + (y - m_source.top()) * scale);
    };
    // Rings are 80% of the scaled cell radius, never smaller than 4 pixels.
    const double radius = std::max(m_look.cellRadius * 0.8 * scale, 4.0);
    QFont font = painter.font();
    // The label height follows the ring size but stays between 9 and 18 pixels.
    font.setPixelSize(std::clamp(static_cast<int>(radius * 0.8), 9, 18));
    font.setBold(true);
    painter.setFont(font);
    for (const PlaceCell& cell : m_look.cells) {
        const QPointF centre = place(cell.x, cell.y);
        painter.setPen(QPen(kRing, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
        if (cell.marked)
            painter.drawEllipse(centre, radius + 4, radius + 4);
        // The percentage sits in a half-transparent white box three radii wide, just below the
        // ring.
        const QRectF under(centre.x() - radius * 1.5, centre.y() + radius + 4, radius * 3, font.pixelSize() + 4);
        painter.fillRect(under, QColor(255, 255, 255, 210));
        painter.setPen(Qt::black);
        painter.drawText(under, Qt::AlignCenter, Percent(cell.darkness));
    }
}

// ------------------------------------------------------------- the dialog

ReviewQueueDialog::ReviewQueueDialog(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_bench(bench),
      m_prompter(prompter),
      m_grid(new QTableView(this)),
      m_model(new GridTableModel(this)),
      m_view(new PlaceView(this)),
      m_placeLabel(new QLabel(this)),
      m_readLabel(new QLabel(this)),
      m_darknessLabel(new QLabel(this)),
      m_edit(new QLineEdit(this)),
      m_keysLabel(new QLabel(this)),
      m_letters(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Ga-g]*")), this))
{
    setObjectName(QStringLiteral("FrmFuHe"));
    m_grid->setObjectName(QStringLiteral("GridFuHe"));
    m_placeLabel->setObjectName(QStringLiteral("LabFuHeWeiZhi"));
    m_readLabel->setObjectName(QStringLiteral("LabFuHeDuZuo"));
    m_darknessLabel->setObjectName(QStringLiteral("LabFuHeHeiDu"));
    m_edit->setObjectName(QStringLiteral("TextFuHe"));
    m_keysLabel->setObjectName(QStringLiteral("LabFuHeCaoZuo"));
    m_keysLabel->setWordWrap(true);
    QFont big = m_placeLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_placeLabel->setFont(big);
    m_edit->setFont(big);

    // The queue: exam number, score, and whether the card could change grade.
    m_model->setRowCount([this] { return static_cast<int>(m_entries.size()); });
    // Column 0 is the exam number, column 1 the card's score as the grading grid shows it, and any
    // other column the "could change grade" caption.
    m_model->setText([this](int row, int column) -> QString {
        const ReviewQueueEntry& entry = m_entries[static_cast<std::size_t>(row - 1)];
        const GradedCard& card = m_bench.gradingList().card(entry.row);
        switch (column) {
        case 0: return ToQString(card.examNumber);
        case 1: return ToQString(GradingCellText(card, kCardScoreColumn, m_bench.statusTexts()));
        default: return entry.crossesLimit ? m_context.text(LangKey{"main", "FUHEKEGAIDENGJI"}) : QString();
        }
    });
    // The shown card is orange; a card whose needsReview() is false is green; any other card gets
    // an empty QColor.
    m_model->setBackground([this](int row, int) -> QColor {
        const ReviewQueueEntry& entry = m_entries[static_cast<std::size_t>(row - 1)];
        if (entry.row == currentRow())
            return kCurrentRow;
        return m_bench.gradingList().card(entry.row).needsReview() ? QColor() : kSettledRow;
    });
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // If the clicked card has no step, the step stays as it was; focus goes back to the edit box
    // either way.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click on a card goes to its first place.
        const int row = m_entries[static_cast<std::size_t>(index.row())].row;
        for (std::size_t i = 0; i < m_steps.size(); ++i)
            if (m_steps[i].row == row) {
                showStep(static_cast<int>(i));
                break;
            }
        m_edit->setFocus();
    });

    // The filter handles Page Up, Page Down and Space before the edit box sees them.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &ReviewQueueDialog::commitValue);
    // Answers show as the capital letters they are read as.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only question places, numbered from 1, are turned into capitals. The cursor is put back
        // because setText moves it to the end.
        if (currentPlace() < 1 || text == text.toUpper())
            return;
        const int cursor = m_edit->cursorPosition();
        m_edit->setText(text.toUpper());
        m_edit->setCursorPosition(cursor);
    });

    auto* info = new QVBoxLayout;
    info->addWidget(m_placeLabel);
    info->addWidget(m_readLabel);
    info->addWidget(m_darknessLabel);
    info->addWidget(m_edit);
    info->addWidget(m_keysLabel);

    auto* right = new QVBoxLayout;
    right->addWidget(m_view, 1);
    right->addLayout(info);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(right, 1);
    // The queue keeps a fixed width, and the picture and its details take the rest.
    m_grid->setFixedWidth(300);
    resize(1000, 680);
    applyCaptions();
}

ReviewQueueDialog::~ReviewQueueDialog() = default;

// The third header is left blank; the caption in that column explains itself.
void ReviewQueueDialog::applyCaptions()
{
    setWindowTitle(m_context.text(LangKey{"main", "FUHEDUILIE"}));
    m_model->setHeaders({m_context.text(LangKey{"main", "KAOHAO"}), m_context.text(LangKey{"main", "CHENGJI"}),
                         QString()});
    m_keysLabel->setText(m_context.text(LangKey{"main", "FUHECAOZUO"}));
}

// Returns the number of cards in the queue, which can be above zero even when no place is open.
// Setting m_pictureRow to 0 makes the next card's picture load again. With no steps, showStep(-1)
// gives the "done" view.
int ReviewQueueDialog::start()
{
    m_entries = m_bench.reviewQueue();
    m_steps.clear();
    for (const ReviewQueueEntry& entry : m_entries) {
        const GradedCard& card = m_bench.gradingList().card(entry.row);
        for (int place : ReviewPlaces(card))
            if (!card.isSettled(place))
                m_steps.push_back(Step{entry.row, place});
    }
    m_pictureRow = 0;
    m_model->refresh();
    m_grid->resizeColumnsToContents();
    showStep(m_steps.empty() ? -1 : 0);
    return static_cast<int>(m_entries.size());
}

// Row 0 stands for "no card" whenever the step index is out of range.
int ReviewQueueDialog::currentRow() const
{
    return m_step >= 0 && m_step < static_cast<int>(m_steps.size()) ? m_steps[static_cast<std::size_t>(m_step)].row : 0;
}

// Out of range, the place falls back to the whole card.
int ReviewQueueDialog::currentPlace() const
{
    return m_step >= 0 && m_step < static_cast<int>(m_steps.size()) ? m_steps[static_cast<std::size_t>(m_step)].place
                                                                      : kWholeCardPlace;
}

// True when every step's place is settled, and also when there are no steps at all.
bool ReviewQueueDialog::finished() const
{
    return std::none_of(m_steps.begin(), m_steps.end(), [this](const Step& step) {
        return !m_bench.gradingList().card(step.row).isSettled(step.place);
    });
}

QString ReviewQueueDialog::placeName(int place) const
{
    if (place == kExamNumberPlace)
        return m_context.text(LangKey{"main", "KAOHAO"});
    if (place >= 1)
        return m_context.text(LangKey{"main", "TIHAO"}) + QStringLiteral(" ") + QString::number(place);
    return m_context.text(LangKey{"main", "FUHEZHENGZHANG"});
}

// The value as read now: the exam number text, a question's answer as letters, or empty for the
// whole card.
QString ReviewQueueDialog::shownValue(const Step& step) const
{
    const GradedCard& card = m_bench.gradingList().card(step.row);
    if (step.place == kExamNumberPlace)
        return ToQString(card.examNumber);
    if (step.place >= 1)
        return ToQString(OptionLetters(m_bench.answers().at(step.row, step.place)));
    return {};
}

void ReviewQueueDialog::showStep(int step)
{
    m_step = step;
    showCurrent();
}

void ReviewQueueDialog::showCurrent()
{
    // Repainting every cell keeps the orange and green rows in line with the current step and with
    // what is settled.
    m_model->refreshCells();
    const int row = currentRow();
    // With no current card, or nothing left open, the dialog shows the done text and disables
    // editing.
    if (row == 0 || finished()) {
        m_placeLabel->setText(m_context.text(LangKey{"main", "FUHEWANCHENG"}));
        m_readLabel->clear();
        m_darknessLabel->clear();
        m_edit->clear();
        m_edit->setEnabled(false);
        m_view->setPlace({}, {});
        return;
    }
    const Step& step = m_steps[static_cast<std::size_t>(m_step)];
    const GradedCard& card = m_bench.gradingList().card(row);
    const bool settled = card.isSettled(step.place);

    // The picture and its cells are taken once per card.
    if (m_pictureRow != row) {
        m_pictureRow = row;
        m_picture = {};
        m_samples = {};
        if (auto loaded = LoadImage(card.image)) {
            m_picture = ToQImage(loaded->view());
            if (card.geometry && m_bench.hasTemplate())
                m_samples = CellSamplesOf(loaded->view(), m_bench.cardTemplate(), *card.geometry);
        }
    }
    // LookAtPlace gets the raw answer string rather than the letters shown to the user.
    const std::string value = step.place == kExamNumberPlace
                                  ? card.examNumber
                                  : step.place >= 1 ? m_bench.answers().at(row, step.place) : std::string();
    // Without a template the look is empty, so the whole picture is shown with no rings.
    const PlaceLook look = m_bench.hasTemplate() ? LookAtPlace(m_samples, m_bench.cardTemplate(),
                                                               card.doubt ? &*card.doubt : nullptr, step.place, value)
                                                 : PlaceLook{};
    m_view->setPlace(m_picture, look);

    QString title = ToQString(card.examNumber) + QStringLiteral("  ·  ") + placeName(step.place);
    // A tick marks a place settled already, which can be reached by Page Up/Down or a click.
    if (settled)
        title += QStringLiteral("  ✓");
    m_placeLabel->setText(title);
    const QString read = shownValue(step);
    m_readLabel->setText(m_context.text(LangKey{"main", "FUHEDUZUO"}) + QStringLiteral(": ")
                         + (read.isEmpty() && step.place >= 1 ? QStringLiteral("—") : read));
    QStringList darkness;
    for (const PlaceCell& cell : look.cells) {
        // Exam-number cells fainter than 15% and not marked are left out of the list.
        if (step.place == kExamNumberPlace && cell.darkness < 0.15 && !cell.marked)
            continue; // of a digit's ten cells only those with pencil on them
        // Question cells are named by letter (value 1 is A, value 3 is C); exam-number cells are
        // named digit:value.
        const QString name = step.place >= 1 ? QString(QChar('A' + cell.value - 1))
                                             : QStringLiteral("%1:%2").arg(cell.digit).arg(cell.value);
        darkness << name + QStringLiteral(" ") + Percent(cell.darkness);
    }
    m_darknessLabel->setText(darkness.isEmpty() ? QString()
                                                : m_context.text(LangKey{"main", "FUHEHEIDU"}) + QStringLiteral(": ")
                                                      + darkness.join(QStringLiteral("   ")));

    m_edit->setEnabled(true);
    // The whole-card place cannot be typed into, but Enter or Space still accepts it.
    m_edit->setReadOnly(step.place == kWholeCardPlace);
    // Questions accept only the letters A to G in either case; other places take any text.
    m_edit->setValidator(step.place >= 1 ? m_letters : nullptr);
    m_edit->setText(read);
    // Selecting the text lets typing replace it at once.
    m_edit->selectAll();
    m_edit->setFocus();
    // The shown card always comes from m_entries, so the search finds its grid row.
    const int gridRow = static_cast<int>(std::find_if(m_entries.begin(), m_entries.end(),
                                                      [row](const ReviewQueueEntry& e) { return e.row == row; })
                                         - m_entries.begin());
    m_grid->scrollTo(m_model->index(gridRow, 0));
}

// An unchanged value on a settled place needs no bench call, and an unchanged value on an open
// place accepts the reading. A changed value corrects the exam number or the answer. A changed
// whole-card text is not taken.
void ReviewQueueDialog::commitValue()
{
    const int row = currentRow();
    if (row == 0 || finished())
        return;
    const Step step = m_steps[static_cast<std::size_t>(m_step)];
    const QString typed = m_edit->text().trimmed().toUpper();
    bool done = false;
    if (m_bench.gradingList().card(row).isSettled(step.place) && typed == shownValue(step)) {
        done = true; // settled before and left as it is
    } else if (typed == shownValue(step)) {
        done = m_bench.acceptReading(row, step.place);
    } else if (step.place == kExamNumberPlace) {
        done = m_bench.correctExamNumber(row, ToStdString(typed));
    } else if (step.place >= 1) {
        done = m_bench.correctAnswer(row, step.place, ToStdString(typed));
        if (!done)
            m_prompter.showMessage(LangKey{"main", "DAANWUXIAO"});
    }
    // On failure the dialog stays on the same step with the text selected, ready to be typed over.
    if (!done) {
        m_edit->selectAll();
        return;
    }
    // The signal gives the card's row, then the dialog jumps to the next open place.
    Q_EMIT placeSettled(row);
    moveToNextOpen();
}

// Searches forward with wrap-around and checks the current step last. Example: with 5 steps at
// step 3 it checks 4, 0, 1, 2, 3.
void ReviewQueueDialog::moveToNextOpen()
{
    const int count = static_cast<int>(m_steps.size());
    for (int k = 1; k <= count; ++k) {
        const int i = (m_step + k) % count;
        const Step& step = m_steps[static_cast<std::size_t>(i)];
        if (!m_bench.gradingList().card(step.row).isSettled(step.place)) {
            showStep(i);
            return;
        }
    }
    showCurrent(); // every place settled
}

// Page Down moves by one step with no wrap-around and stops on settled steps too.
void ReviewQueueDialog::nextPlace()
{
    if (m_step + 1 < static_cast<int>(m_steps.size()))
        showStep(m_step + 1);
}

void ReviewQueueDialog::previousPlace()
{
    if (m_step > 0)
        showStep(m_step - 1);
}

// Returning true keeps the handled key from reaching the edit box.
bool ReviewQueueDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageDown) {
            nextPlace();
            return true;
        }
        if (key == Qt::Key_PageUp) {
            previousPlace();
            return true;
        }
        // Space accepts the reading as it is, whatever was typed.
        if (key == Qt::Key_Space && currentRow() != 0 && !finished()) {
            // Putting the read value back into the box makes commitValue take its accept path.
            m_edit->setText(shownValue(m_steps[static_cast<std::size_t>(m_step)]));
            commitValue();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tallyon::app
