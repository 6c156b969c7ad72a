#pragma once
// The roster area: the roster file list with save, save as and delete; the
// roster grid (exam number, name, additional score; every cell edited in the
// edit box); the row buttons; paste from a spreadsheet; and the option that
// numbers the exam number of an inserted row automatically.

#include "mainwindow/area.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tallyon::app {

class EditableGrid;
class GridTableModel;

class RosterArea : public Area {
    Q_OBJECT
public:
    RosterArea(const AppContext& context, Workbench& bench, Prompter& prompter, QWidget* parent = nullptr);

    void applyCaptions() override;
    void applyToolTips() override;
    void enter() override;
    void refresh() override;

    EditableGrid* grid() const { return m_grid; }

private:
    void selectRosterFile(int entry);
    void afterRowOperation(int selectRow);
    void paste();

    QComboBox* m_files;
    QPushButton* m_save;
    QPushButton* m_saveAs;
    QPushButton* m_deleteFile;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_insert;
    QPushButton* m_deleteRows;
    QPushButton* m_paste;
    QCheckBox* m_autoNumber;
    EditableGrid* m_grid;
    GridTableModel* m_model;
};

} // namespace tallyon::app
