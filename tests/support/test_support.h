#pragma once
// Helpers shared by the test executables: source and scratch folders.
#include <filesystem>
#include <string>

namespace tallyon::test {

// The repository's root folder (the tests run with TALLYON_SOURCE_DIR set).
std::filesystem::path SourceDir();

// The build tree's root folder.
std::filesystem::path BinaryDir();

// A fresh, empty folder that is removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace tallyon::test
