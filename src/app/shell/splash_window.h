#pragma once
// The splash window (frmSplash): the product artwork and the version label,
// shown modally at start-up. It closes itself 4000 ms after it was shown, or at
// once on a click, a key press or any mouse movement over it.

#include <QDialog>

class QTimer;

namespace tallyon::app {

class SplashWindow : public QDialog {
    Q_OBJECT
public:
    // How long the splash stays when nobody touches it.
    static constexpr int kShowMilliseconds = 4000;

    explicit SplashWindow(bool chineseMode, QWidget* parent = nullptr);

    QTimer* closeTimer() const { return m_timer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTimer* m_timer;
};

} // namespace tallyon::app
