#pragma once
// The prompt window (FormTiShi): a short notice that needs no answer. It is
// shown without blocking, closes itself 1500 ms later, or at once on a click on
// the window or its label (LabelTiShi) or a key press, and deletes itself.

#include <QWidget>

class QLabel;
class QTimer;

namespace tallyon::app {

class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMilliseconds = 1500;

    explicit NoticeWindow(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QTimer* closeTimer() const { return m_timer; }

    // Creates a notice over `parent`, shows it and sets its text.
    static NoticeWindow* Show(QWidget* parent, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
    QTimer* m_timer;
};

} // namespace tallyon::app
