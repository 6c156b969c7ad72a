#pragma once
// The about box (frmAbout): the product artwork and the version label, shown
// modally from the Help menu. A click on the window or a key press closes it.

#include <QDialog>

namespace tallyon::app {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(bool chineseMode, const QString& caption, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tallyon::app
