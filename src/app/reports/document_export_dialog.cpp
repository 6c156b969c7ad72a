/*
 * Builds the document-export dialog. The four tick boxes take their states from the settings keys
 * in kReportTableKeys, and done writes them back. Language texts replace the built-in captions
 * whenever the table has them. The band-width box is committed on editingFinished and again in
 * accept, so the width handed to the export is always the committed one. accept refuses to close
 * while nothing is ticked.
 */
#include "reports/document_export_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "reports/report_texts.h"
#include "shell/prompter.h"
#include "shell/settings.h"

namespace tallyon::app {
namespace {

// An empty language text counts as missing, and the built-in fallback is shown instead.
QString Text(const LanguageTable& language, LangKey key, const char* fallback)
{
    const std::string text = language.text(key);
    return text.empty() ? QString::fromUtf8(fallback) : QString::fromUtf8(text.c_str());
}

} // namespace

DocumentExportDialog::DocumentExportDialog(const LanguageTable& language, std::filesystem::path settingsFile,
                                           int bandWidth, Prompter& prompter, Export exportDocuments, QWidget* parent)
    : QDialog(parent), m_settingsFile(std::move(settingsFile)), m_prompter(prompter),
      m_export(std::move(exportDocuments))
{
    setObjectName(QStringLiteral("frmToWord"));
    setModal(true);
    setWindowTitle(Text(language, LangKey{"frmToWord", "SHUCHUDAOWORD"}, "Export to Document"));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Text(language, LangKey{"frmToWord", "YAOSHUCHUDEBIAOGE"}, "Tables to export:"), this);
    heading->setObjectName(QStringLiteral("LabBiaoGe"));
    layout->addWidget(heading);

    // The built-in captions; the language texts replace them.
    const LangKey keys[4] = {LangKey{"frmToWord", "BIAO1"}, LangKey{"frmToWord", "BIAO2"},
                             LangKey{"frmToWord", "BIAO3"}, LangKey{"frmToWord", "BIAO4"}};
    const char* builtIn[4] = {"考生成绩表(考生成绩及名次）", "考生答案错误列表（考生成绩及错误题号）",
                              "成绩分析表（统计分析、成绩分布情况）", "试卷分析表（各题得分率、选项分布情况）"};
    for (int i = 0; i < 4; ++i) {
        m_tables[i] = new QCheckBox(Text(language, keys[i], builtIn[i]), this);
        m_tables[i]->setObjectName(QStringLiteral("ChkBiao%1").arg(i + 1));
        // Any nonzero stored value ticks the box.
        m_tables[i]->setChecked(ReadSetting(m_settingsFile, kReportTableKeys[static_cast<std::size_t>(i)]) != 0);
        layout->addWidget(m_tables[i]);
    }

    auto* widthRow = new QHBoxLayout();
    auto* widthLabel =
        new QLabel(Text(language, LangKey{"frmToWord", "MORENFENSHUJIANGE"}, "默认分数段间隔（5-100）:"), this);
    widthLabel->setObjectName(QStringLiteral("LabJianGe"));
    m_widthBox = new QLineEdit(this);
    m_widthBox->setObjectName(QStringLiteral("TextJianGe"));
    m_widthBox->setMaximumWidth(80);
    widthLabel->setBuddy(m_widthBox);
    widthRow->addWidget(widthLabel);
    widthRow->addWidget(m_widthBox);
    widthRow->addStretch();
    layout->addLayout(widthRow);
    // A width below 1 is shown as 10.
    m_bandWidth = bandWidth < 1 ? 10 : bandWidth;
    m_widthBox->setText(QString::number(m_bandWidth));
    // editingFinished fires on Enter or when the box loses focus.
    connect(m_widthBox, &QLineEdit::editingFinished, this, &DocumentExportDialog::commitBandWidth);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text(language, LangKey{"frmToWord", "QUEDING"}, "OK"),
                                         QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(Text(language, LangKey{"frmToWord", "QUXIAO"}, "Cancel"),
                                             QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("CmdQueDing"));
    cancel->setObjectName(QStringLiteral("CmdQuXiao"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DocumentExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DocumentExportDialog::reject);
    layout->addWidget(buttons);
}

DocumentChoice DocumentExportDialog::choice() const
{
    DocumentChoice chosen{};
    for (int i = 0; i < 4; ++i)
        chosen[static_cast<std::size_t>(i)] = m_tables[i]->isChecked();
    return chosen;
}

void DocumentExportDialog::commitBandWidth()
{
    // CommitBandWidth turns the typed text into the width to use, and the box is rewritten so it
    // shows exactly that value.
    m_bandWidth = CommitBandWidth(m_widthBox->text().toStdString());
    m_widthBox->setText(QString::number(m_bandWidth));
}

void DocumentExportDialog::accept()
{
    // Committed again here because OK can be pressed while the box still has focus and
    // editingFinished has not yet fired.
    commitBandWidth();
    const DocumentChoice chosen = choice();
    // With nothing ticked, the message is shown and the dialog stays open; done is not reached, so
    // nothing is saved yet.
    if (std::none_of(chosen.begin(), chosen.end(), [](bool ticked) { return ticked; })) {
        m_prompter.showMessage(LangKey{"frmToWord", "TISHIYAOXUANZEBIAOGE"});
        return;
    }
    // An empty export function just lets the dialog close.
    if (m_export)
        m_export(chosen, m_bandWidth);
    QDialog::accept();
}

void DocumentExportDialog::done(int result)
{
    // Both accept and reject pass through done, so the tick states are saved however the dialog
    // closes.
    for (int i = 0; i < 4; ++i)
        WriteSetting(m_settingsFile, kReportTableKeys[static_cast<std::size_t>(i)], m_tables[i]->isChecked() ? 1 : 0);
    QDialog::done(result);
}

} // namespace tallyon::app
