/*
 * Plays a fixed list of picture files as frames and caches one decoded image by position, so
 * repeated grabs of the same file decode it once. In OnGrab mode grab returns the current file and
 * then steps, so currentFile names the next frame.
 */
#include "imaging/file_frame_source.h"

#include <algorithm>
#include <system_error>

#include "common/text.h"
#include "imaging/image_loader.h"

namespace tallyon {

FileFrameSource::FileFrameSource(std::vector<std::filesystem::path> files, Advance advance, bool loop)
    : m_files(std::move(files)), m_advance(advance), m_loop(loop)
{
}

std::vector<std::filesystem::path> FileFrameSource::PictureFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::string extension = it->path().extension().string();
        for (const char* wanted : {".jpg", ".jpeg", ".bmp", ".png"})
            if (EqualsIgnoreCase(extension, wanted)) {
                files.push_back(it->path());
                break;
            }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path FileFrameSource::currentFile() const
{
    // The position is outside the list only when the list is empty.
    return m_position < m_files.size() ? m_files[m_position] : std::filesystem::path();
}

void FileFrameSource::step()
{
    if (m_files.empty())
        return;
    // At the last file, looping goes back to the first; otherwise the position stays and later
    // grabs repeat the last frame.
    if (m_position + 1 < m_files.size())
        ++m_position;
    else if (m_loop)
        m_position = 0;
}

Image FileFrameSource::grab()
{
    if (m_files.empty())
        return {};
    // Decode each file once while it is shown: the camera window grabs every
    // 150 ms.
    if (m_decodedPosition != m_position) {
        Result<Image> loaded = LoadImage(m_files[m_position]);
        m_decoded = loaded ? std::move(*loaded) : Image();
        m_decodedPosition = m_position;
    }
    Image frame = m_decoded;
    if (m_advance == Advance::OnGrab)
        step();
    return frame;
}

} // namespace tallyon
