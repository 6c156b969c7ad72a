#pragma once
// The document-export dialog ("frmToWord"): four tick boxes, one per report
// document, and the score-band width. The tick states live in the settings
// file ("FrmToWORD"/"BIOAOGE1".."BIOAOGE4"): read when the dialog opens,
// written back when it closes, whichever way it closes.
//
// OK with nothing ticked shows "TISHIYAOXUANZEBIAOGE" and keeps the dialog
// open; otherwise it commits the band width, runs the export handed in, and
// closes.

#include <filesystem>
#include <functional>

#include <QDialog>

#include "reports/report_export.h"
#include "shell/language.h"

class QCheckBox;
class QLineEdit;

namespace tallyon {
class Prompter;
}

namespace tallyon::app {

class DocumentExportDialog : public QDialog {
    Q_OBJECT
public:
    // The export: the ticked documents and the band width. It reports its own
    // failures.
    using Export = std::function<void(const DocumentChoice& documents, int bandWidth)>;

    // `bandWidth`: the shared band width of the answer key (below 1 shows 10).
    DocumentExportDialog(const LanguageTable& language, std::filesystem::path settingsFile, int bandWidth,
                         Prompter& prompter, Export exportDocuments, QWidget* parent = nullptr);

    DocumentChoice choice() const;
    // The width the box shows (after the last commit).
    int bandWidth() const { return m_bandWidth; }

    void done(int result) override;

private:
    void commitBandWidth();
    void accept() override;

    std::filesystem::path m_settingsFile;
    Prompter& m_prompter;
    Export m_export;
    QCheckBox* m_tables[4] = {};
    QLineEdit* m_widthBox = nullptr;
    int m_bandWidth = 10;
};

} // namespace tallyon::app
