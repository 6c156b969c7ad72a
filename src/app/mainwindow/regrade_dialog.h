#pragma once
// The regrade preview: change the correct options or the score value of a
// question, or the grading standard, and see before anything is committed
// whose total, rank and grade band would change (old and new values, and the
// counts). Apply makes the changed key current and re-scores every card from
// its stored answers; Cancel leaves everything as it was.

#include <optional>

#include <QDialog>
#include <QList>

#include "grading/statistics_inputs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tallyon::app {

class AppContext;

class RegradeDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on `question`; with `proposedOption` (1..7) that option is offered
    // as the question's answer (the option the strong examinees chose).
    RegradeDialog(const AppContext& context, Workbench& bench, int question, std::optional<int> proposedOption,
                  QWidget* parent = nullptr);

    // The key as the dialog's controls have changed it.
    const AnswerKey& changedKey() const { return m_key; }
    const RegradePreview& preview() const { return m_preview; }
    QTableWidget* table() const { return m_table; }
    QPushButton* applyButton() const { return m_apply; }

    // Controls, for tests and the screenshots.
    void setQuestion(int question);
    void setOptions(const QList<int>& options); // 1..7
    void setScoreText(const QString& text);
    void setStandard(int standard);

private:
    void loadQuestion();
    void updatePreview();
    void apply();

    const AppContext& m_context;
    Workbench& m_bench;
    AnswerKey m_key;
    RegradePreview m_preview;
    bool m_loading = false;

    QSpinBox* m_question;
    QList<QCheckBox*> m_options;
    QLineEdit* m_score;
    QComboBox* m_standard;
    QTableWidget* m_table;
    QLabel* m_counts;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};

} // namespace tallyon::app
