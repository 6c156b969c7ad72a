/*
 * Edits a private copy of the workbench's answer key and, after every change to the controls,
 * previews the regrade before anything is committed. loadQuestion copies the chosen question's
 * options and score text from the copy into the controls. updatePreview writes the controls back
 * into the copy, asks PreviewWorkbenchRegrade for the examinees whose total, rank or band would
 * change, and fills the table and the counts line from the result. m_loading stops updatePreview
 * from running while controls are set in code. Apply hands the copy to the workbench; Cancel
 * rejects and leaves the workbench's key untouched.
 */
#include "mainwindow/regrade_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/text.h"
#include "shell/app_context.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace {

// A missing total becomes an empty cell rather than a zero.
QString TotalText(const std::optional<double>& total) { return total ? ToQString(Trim(FormatNumber(*total))) : QString(); }

// A right-aligned cell, bold when its value differs from the old one; setItem hands the new item
// over to the table.
QTableWidgetItem* Item(const QString& text, bool changed)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (changed) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

} // namespace

RegradeDialog::RegradeDialog(const AppContext& context, Workbench& bench, int question,
                             std::optional<int> proposedOption, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_bench(bench),
      m_key(bench.answerKey()),
      m_question(new QSpinBox(this)),
      m_score(new QLineEdit(this)),
      m_standard(new QComboBox(this)),
      m_table(new QTableWidget(this)),
      m_counts(new QLabel(this)),
      m_apply(new QPushButton(this)),
      m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmRegrade"));
    setWindowTitle(context.text(LangKey{"frmItemStatistics", "YULANBIAOTI"}));
    m_apply->setObjectName(QStringLiteral("CmdYingYong"));
    m_cancel->setObjectName(QStringLiteral("CmdQuXiao"));
    m_apply->setText(context.text(LangKey{"frmItemStatistics", "YINGYONG"}));
    m_cancel->setText(context.text(LangKey{"frmItemStatistics", "QUXIAO"}));
    m_table->setObjectName(QStringLiteral("GridYuLan"));

    // The lower bound of 1 keeps the range valid for a key with no questions: questionCount 0
    // gives 1..1, and an opening question of 5 is clamped to 1.
    m_question->setRange(1, std::max<int>(1, m_key.questionCount));
    m_question->setValue(std::clamp<int>(question, 1, std::max<int>(1, m_key.questionCount)));
    // The template decides how many option boxes appear: 4 gives A to D, while 0 or any count
    // above kItemOptions falls back to kItemOptions boxes.
    const int templateOptions = OptionsPerQuestion(bench);
    const int options = templateOptions >= 1 && templateOptions <= kItemOptions ? templateOptions : kItemOptions;
    auto* optionRow = new QHBoxLayout;
    for (int k = 1; k <= options; ++k) {
        // The caption letter comes from the box number: k = 1 gives "A", k = 3 gives "C".
        auto* box = new QCheckBox(QString(QChar(u'A' + k - 1)), this);
        box->setObjectName(QStringLiteral("ChkXuanXiang%1").arg(k));
        m_options << box;
        optionRow->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &RegradeDialog::updatePreview);
    }
    optionRow->addStretch(1);
    m_standard->addItems({context.text(LangKey{"main", "PINGFENBIAOZHUN1"}), context.text(LangKey{"main", "PINGFENBIAOZHUN2"}),
                          context.text(LangKey{"main", "PINGFENBIAOZHUN3"})});
    // Clamped to the three standards listed above, so an out-of-range stored value still selects a
    // real entry.
    m_standard->setCurrentIndex(std::clamp<int>(m_key.standard, 0, 2));

    auto* form = new QFormLayout;
    form->addRow(m_context.text(LangKey{"frmItemStatistics", "TIHAO"}), m_question);
    form->addRow(m_context.text(LangKey{"frmItemStatistics", "ZHENGQUEXUANXIANG"}), optionRow);
    form->addRow(m_context.text(LangKey{"frmItemStatistics", "FENZHI"}), m_score);
    form->addRow(m_context.text(LangKey{"frmItemStatistics", "PINGFENBIAOZHUN"}), m_standard);

    m_table->setColumnCount(7);
    m_table->setHorizontalHeaderLabels({m_context.text(LangKey{"frmItemStatistics", "KAOHAO"}), m_context.text(LangKey{"frmItemStatistics", "JIUZONGFEN"}), m_context.text(LangKey{"frmItemStatistics", "XINZONGFEN"}), m_context.text(LangKey{"frmItemStatistics", "JIUMINGCI"}),
                                        m_context.text(LangKey{"frmItemStatistics", "XINMINGCI"}), m_context.text(LangKey{"frmItemStatistics", "JIUDENGJI"}), m_context.text(LangKey{"frmItemStatistics", "XINDENGJI"})});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_counts, 1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    // Changing the question reloads every control from the key copy, which already holds the edits
    // made to other questions.
    connect(m_question, &QSpinBox::valueChanged, this, [this] { loadQuestion(); });
    connect(m_score, &QLineEdit::textChanged, this, &RegradeDialog::updatePreview);
    connect(m_standard, &QComboBox::currentIndexChanged, this, &RegradeDialog::updatePreview);
    connect(m_apply, &QPushButton::clicked, this, &RegradeDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_apply->setDefault(true);

    // Loading first makes the boxes show the key's answer; a valid proposal then replaces it with
    // that single option. A proposal of 5 on a four-option card is ignored.
    loadQuestion();
    if (proposedOption && *proposedOption >= 1 && *proposedOption <= m_options.size())
        setOptions({*proposedOption});
    resize(560, 480);
}

void RegradeDialog::loadQuestion()
{
    // Another question starts from the key as it stands, with the changes
    // made so far to the other questions kept.
    m_loading = true;
    const int q = m_question->value();
    for (int k = 1; k <= m_options.size(); ++k)
        m_options[k - 1]->setChecked(m_key.hasOption(q, k));
    m_score->setText(ToQString(m_key.slot(q, kScoreTextSlot)));
    // When the score text slot is blank, the placeholder shows the score value the key actually
    // uses for the question.
    m_score->setPlaceholderText(ToQString(Trim(FormatNumber(m_key.scoreValue(q)))));
    m_loading = false;
    updatePreview();
}

void RegradeDialog::setQuestion(int question) { m_question->setValue(question); }

// Exactly the listed options end up checked; numbers outside 1..box count are ignored. One preview
// runs after all boxes are set.
void RegradeDialog::setOptions(const QList<int>& options)
{
    m_loading = true;
    for (int k = 1; k <= m_options.size(); ++k)
        m_options[k - 1]->setChecked(options.contains(k));
    m_loading = false;
    updatePreview();
}

void RegradeDialog::setScoreText(const QString& text) { m_score->setText(text); }

void RegradeDialog::setStandard(int standard) { m_standard->setCurrentIndex(standard); }

// The checked boxes become a string of option numbers; for example, A and C checked gives "13".
// The question's slots are written only when it lies inside the key, but the standard is always
// written. Because m_key persists, the preview covers every change made so far.
void RegradeDialog::updatePreview()
{
    if (m_loading)
        return;
    const int q = m_question->value();
    std::string answer;
    for (int k = 1; k <= m_options.size(); ++k)
        if (m_options[k - 1]->isChecked())
            answer += static_cast<char>('0' + k);
    if (q >= 1 && q <= m_key.questionCount) {
        m_key.setSlot(q, kAnswerSlot, answer);
        m_key.setSlot(q, kScoreTextSlot, ToStdString(m_score->text().trimmed()));
    }
    m_key.standard = static_cast<std::int16_t>(m_standard->currentIndex());
    m_preview = PreviewWorkbenchRegrade(m_bench, m_key);

    // The table is rebuilt from scratch on every preview: one row per changed examinee, with the
    // old value beside the new one.
    m_table->setRowCount(static_cast<int>(m_preview.changes.size()));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const RegradeChange& c = m_preview.changes[static_cast<std::size_t>(row)];
        auto* exam = new QTableWidgetItem(ToQString(c.examNumber));
        m_table->setItem(row, 0, exam);
        m_table->setItem(row, 1, Item(TotalText(c.before.total), false));
        m_table->setItem(row, 2, Item(TotalText(c.after.total), c.totalChanged));
        m_table->setItem(row, 3, Item(QString::number(c.before.rank), false));
        m_table->setItem(row, 4, Item(QString::number(c.after.rank), c.rankChanged));
        m_table->setItem(row, 5, Item(ToQString(c.before.band), false));
        m_table->setItem(row, 6, Item(ToQString(c.after.band), c.bandChanged));
    }
    // The counts line gives how many examinees' totals, ranks and bands change.
    m_counts->setText(QStringLiteral("%1 %2    %3 %4    %5 %6")
                          .arg(m_context.text(LangKey{"frmItemStatistics", "ZONGFENBIANHUA"}))
                          .arg(m_preview.totals)
                          .arg(m_context.text(LangKey{"frmItemStatistics", "MINGCIBIANHUA"}))
                          .arg(m_preview.ranks)
                          .arg(m_context.text(LangKey{"frmItemStatistics", "DENGJIBIANHUA"}))
                          .arg(m_preview.bands));
}

void RegradeDialog::apply()
{
    // Only here does the changed key reach the workbench; accept then closes the dialog as
    // accepted.
    m_bench.applyRegrade(m_key);
    accept();
}

} // namespace tallyon::app
