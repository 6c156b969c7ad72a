#pragma once
// A frame source that plays a list of image files: for tests, and for trying
// the camera window without a camera.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "imaging/frame_source.h"

namespace tallyon {

class FileFrameSource final : public FrameSource {
public:
    enum class Advance {
        OnGrab, // every grab returns the next file (a played sequence of frames)
        OnStep, // grabs return the same file until step() is called
    };

    // `loop`: after the last file, go back to the first; otherwise the last file
    // stays (the scene is still).
    explicit FileFrameSource(std::vector<std::filesystem::path> files, Advance advance = Advance::OnGrab,
                             bool loop = false);

    // The picture files of a folder (".jpg", ".jpeg", ".bmp", ".png" in any
    // letter case) in name order; empty when the folder is missing.
    static std::vector<std::filesystem::path> PictureFiles(const std::filesystem::path& folder);

    // The current file's picture; a null Image when there are no files or the
    // file cannot be decoded.
    Image grab() override;

    // Moves to the next file.
    void step();

    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_files.size(); }
    // The file grab() returns next; empty when there are no files.
    std::filesystem::path currentFile() const;

private:
    std::vector<std::filesystem::path> m_files;
    Advance m_advance;
    bool m_loop;
    std::size_t m_position = 0;
    std::optional<std::size_t> m_decodedPosition; // which file m_decoded holds
    Image m_decoded;
};

} // namespace tallyon
