#pragma once
// The help window: the HTML user guide of the data folder in a browser pane with
// back, forward and home buttons; links to other sites open in the desktop's web
// browser. One window for the whole program, raised when asked for again.

#include <filesystem>

#include <QWidget>

class QTextBrowser;

namespace tallyon::app {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(const std::filesystem::path& startPage, const QString& caption, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace tallyon::app
