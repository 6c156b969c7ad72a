/*
 * Turns a drag's MIME data into local paths and decides which of them stand for cards.
 * FileDropFilter, installed on a widget by AcceptFileDrops, asks the caller's `accepts` on every
 * drag enter and move, so the cursor shows a refusal while dragging. The paths reach `dropped`
 * only when `accepts` also takes them on the drop itself.
 */
#include "mainwindow/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "common/files.h"
#include "common/text.h"
#include "grading/card_arrivals.h"
#include "imaging/card_pages.h"
#include "shell/core_api.h"
#include "shell/qt_text.h"

namespace tallyon::app {

namespace fs = std::filesystem;

namespace {

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* target, std::function<bool(const DroppedPaths&)> accepts,
                   std::function<void(const DroppedPaths&)> dropped)
        : QObject(target), m_accepts(std::move(accepts)), m_dropped(std::move(dropped))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (m_accepts(LocalPathsOf(drag->mimeData())))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // The event is consumed either way, so the target's own drag handlers never see it.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const DroppedPaths paths = LocalPathsOf(drop->mimeData());
            // The paths are read and tested again on the drop itself rather than carried over from
            // the last move.
            if (!m_accepts(paths)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            m_dropped(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<bool(const DroppedPaths&)> m_accepts;
    std::function<void(const DroppedPaths&)> m_dropped;
};

} // namespace

DroppedPaths LocalPathsOf(const QMimeData* mime)
{
    DroppedPaths paths;
    // A null MIME object, or one without URLs, gives an empty list.
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.push_back(QStringToPath(url.toLocalFile()));
    return paths;
}

bool IsCardFileName(const fs::path& file)
{
    // A name counts when the folder-run test takes it, or when its extension is .jpeg in any
    // letter case.
    return IsWatchedCardName(file) || EqualsIgnoreCase(file.extension().string(), ".jpeg");
}

bool HoldsCards(const DroppedPaths& paths)
{
    // One qualifying path is enough. A folder counts whatever it holds; a file counts only with a
    // card name and as an existing regular file. So a drop of notes.txt and a folder gives true.
    for (const fs::path& path : paths)
        if (IsDirectory(path) || (IsCardFileName(path) && IsRegularFile(path)))
            return true;
    return false;
}

DroppedPaths CardImagesOf(const DroppedPaths& paths)
{
    DroppedPaths images;
    for (const fs::path& path : paths) {
        if (IsDirectory(path)) {
            for (fs::path& image : ListCardImages(path))
                images.push_back(std::move(image));
        } else if (IsCardFileName(path) && IsRegularFile(path)) {
            // ExpandCardPages can turn one dropped file into several entries, one for each page.
            for (fs::path& image : ExpandCardPages(path))
                images.push_back(std::move(image));
        }
    }
    return images;
}

std::optional<fs::path> SingleFileWithExtension(const DroppedPaths& paths, std::string_view extension)
{
    // A count other than one, another extension or a missing file gives nothing. For example, two
    // dropped .CHO files give nullopt.
    if (paths.size() != 1 || !EqualsIgnoreCase(paths.front().extension().string(), extension) || !IsRegularFile(paths.front()))
        return std::nullopt;
    return paths.front();
}

void AcceptFileDrops(QWidget* target, std::function<bool(const DroppedPaths&)> accepts,
                     std::function<void(const DroppedPaths&)> dropped)
{
    // Without setAcceptDrops the widget receives no drag events, and the filter would never run.
    target->setAcceptDrops(true);
    target->installEventFilter(new FileDropFilter(target, std::move(accepts), std::move(dropped)));
}

} // namespace tallyon::app
