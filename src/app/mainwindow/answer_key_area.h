#pragma once
// The answer-key area: the answer-key file list with save, save as and delete;
// the card-type and grading-standard lists; the answer-key grid (question,
// score value, options A..G: a click in an option column toggles it, the score
// column is edited in the edit box); the settings grid (default score, grade
// limits, band width); and the row buttons (up, down, insert, delete).

#include "mainwindow/area.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tallyon::app {

class EditableGrid;
class GridTableModel;

class AnswerKeyArea : public Area {
    Q_OBJECT
public:
    AnswerKeyArea(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent = nullptr);

    void applyCaptions() override;
    void applyToolTips() override;
    void enter() override;
    void refresh() override;

    EditableGrid* keyGrid() const { return m_keyGrid; }
    EditableGrid* settingsGrid() const { return m_settingsGrid; }
    // The answer-key grid shows the key (false after "Blank document" is chosen).
    void showKey();
    // "Total score: 100" under the settings grid.
    QString totalText() const;

private:
    void selectKeyFile(int entry);
    void chooseTemplate(int position);
    void chooseStandard(int standard);
    void toggleOption(const QModelIndex& index);
    void insertQuestion();
    void deleteQuestions();
    void moveUp();
    void moveDown();
    void afterRowOperation(int selectRow);
    void fillLists();
    void updateTotal();

    QComboBox* m_keyFiles;
    QComboBox* m_templates;
    QComboBox* m_standards;
    QPushButton* m_save;
    QPushButton* m_saveAs;
    QPushButton* m_deleteFile;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_insert;
    QPushButton* m_deleteRows;
    QLabel* m_templateLabel;
    QLabel* m_standardLabel;
    QLabel* m_defaultScoreNote;
    QLabel* m_totalLabel; // the key's total score, kept current with the grid
    EditableGrid* m_keyGrid;
    EditableGrid* m_settingsGrid;
    GridTableModel* m_keyModel;
    GridTableModel* m_settingsModel;
};

} // namespace tallyon::app
