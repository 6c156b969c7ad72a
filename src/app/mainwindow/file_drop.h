#pragma once
// Files and folders dragged from a file manager onto an area of the main
// window: what a drop holds, and a filter that lets an area take the drops it
// understands (the others are refused while dragging, so the cursor says so).

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

class QMimeData;
class QWidget;

namespace tallyon::app {

using DroppedPaths = std::vector<std::filesystem::path>;

// The local files and folders of a drag, in the order dragged; remote URLs
// are left out.
DroppedPaths LocalPathsOf(const QMimeData* mime);

// A card picture file by its name: the names a folder run takes (".jpg",
// ".bmp", the multi-page ".pdf", ".tif", ".tiff") and ".jpeg", letter case
// ignored.
bool IsCardFileName(const std::filesystem::path& file);

// True when a drop holds something to grade: a folder or a card picture file.
bool HoldsCards(const DroppedPaths& paths);

// The card pictures a drop stands for, in the order dropped: a folder's as a
// folder run lists them, a multi-page file's pages, a card picture file
// itself. Other files are left out.
DroppedPaths CardImagesOf(const DroppedPaths& paths);

// The dropped file when the drop is exactly one file whose extension is
// `extension` (".CHO", letter case ignored); nothing otherwise.
std::optional<std::filesystem::path> SingleFileWithExtension(const DroppedPaths& paths, std::string_view extension);

// Lets `target` take drops of local files: a drag is accepted when `accepts`
// takes its paths, and a drop hands them to `dropped`. The filter belongs to
// the target.
void AcceptFileDrops(QWidget* target, std::function<bool(const DroppedPaths&)> accepts,
                     std::function<void(const DroppedPaths&)> dropped);

} // namespace tallyon::app
