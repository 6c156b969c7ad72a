// Every save of the system, interrupted at each step of its write: the caller
// is told it failed (never success), the file it would have replaced stays
// byte for byte, and no temporary file is left in the folder.
//
// Faults come from the crash-safe write's test hook (common/write_faults.h): no
// temporary file (a read-only folder), a write that fails at once or part way
// (a full disk), a failed flush, a failed rename. A full disk is also made real
// with a file-size limit, for writers that do not go through the hook.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/write_faults.h"
#include "imaging/image_file_output.h"
#include "imaging/image_loader.h"
#include "shell/ini.h"
#include "shell/settings.h"
#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One way the system saves a file: `file` in the folder holds `old` before the
// save; `save` writes it anew and says whether it reported success.
struct SavePath {
    const char* name;
    const char* file;
    std::string old;
    std::function<bool(const fs::path& folder)> save;
};

Image SmallImage()
{
    Image image(7, 5, PixelFormat::Rgb24);
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = static_cast<std::uint8_t>(i * 13);
    return image;
}

std::vector<SavePath> SavePaths()
{
    const std::string oldIni = "; kept\r\n[USER]\r\nSHIJUAN=3\r\n[main]\r\nZONGTS= 50\r\n";
    const std::string oldImage = "old image bytes";
    return {
        {"setting", "sys.cho", oldIni,
         [](const fs::path& folder) { return WriteSetting(folder / "sys.cho", kAnswerKeyListPositionKey, 5); }},
        {"ini key", "exam.CHO", oldIni,
         [](const fs::path& folder) { return WriteKey("main", "ZONGTS", " 60", folder / "exam.CHO"); }},
        {"bmp", "card.bmp", oldImage,
         [](const fs::path& folder) { return SaveBmp24(SmallImage().view(), folder / "card.bmp").has_value(); }},
        {"png", "card.png", oldImage,
         [](const fs::path& folder) { return SavePng(SmallImage().view(), folder / "card.png").has_value(); }},
        {"jpeg", "card.jpg", oldImage,
         [](const fs::path& folder) {
             const auto bytes = EncodeJpegPlatform(SmallImage().view(), 75);
             return bytes && WriteImageFile(folder / "card.jpg", *bytes).has_value();
         }},
    };
}

struct FaultCase {
    const char* name;
    WriteFault fault;
};

const FaultCase kFaults[] = {
    {"no temporary file", {WriteStep::CreateTemporary, EROFS}},
    {"disk full at once", {WriteStep::Write, ENOSPC, 0}},
    {"disk full part way", {WriteStep::Write, ENOSPC, 9}},
    {"flush fails", {WriteStep::Sync, EIO}},
    {"rename fails", {WriteStep::Rename, EXDEV}},
};

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveFaults, EverySaveReportsAFailedWriteAndKeepsTheOldFile)
{
    for (const SavePath& path : SavePaths()) {
        for (const FaultCase& fault : kFaults) {
            SCOPED_TRACE(std::string(path.name) + ", " + fault.name);
            TempDir dir;
            WriteFile(dir / path.file, path.old);
            const auto before = Entries(dir.path());
            bool saved = true;
            int failures = 0;
            {
                ScopedWriteFault injected(fault.fault);
                saved = path.save(dir.path());
                failures = injected.failures();
            }
            EXPECT_FALSE(saved);
            EXPECT_GE(failures, 1) << "the save did not go through the crash-safe write";
            EXPECT_EQ(ReadFile(dir / path.file), path.old);
            EXPECT_EQ(Entries(dir.path()), before);
        }
    }
}

// The same saves without a fault replace the file: the cases above test real
// writes, not saves that never happen.
TEST(SaveFaults, WithoutAFaultEverySaveReplacesTheFile)
{
    for (const SavePath& path : SavePaths()) {
        SCOPED_TRACE(path.name);
        TempDir dir;
        WriteFile(dir / path.file, path.old);
        EXPECT_TRUE(path.save(dir.path()));
        EXPECT_NE(ReadFile(dir / path.file), path.old);
        EXPECT_EQ(Entries(dir.path()).size(), 1u);
    }
}

// A real full disk: the process may write no more than a few bytes per file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(SaveFaults, FullDiskFailsEverySaveAndKeepsTheOldFile)
{
    for (const SavePath& path : SavePaths()) {
        SCOPED_TRACE(path.name);
        TempDir dir;
        WriteFile(dir / path.file, path.old);
        const auto before = Entries(dir.path());
        bool saved = true;
        {
            FileSizeLimit limit(8);
            saved = path.save(dir.path());
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadFile(dir / path.file), path.old);
        EXPECT_EQ(Entries(dir.path()), before);
    }
}

} // namespace
} // namespace tallyon
