/*
 * Exercises the file helpers: reading whole files as bytes, atomic writes, UTF-8 validation and
 * GB18030 conversion. The atomic-write tests check that a target ends up holding either the
 * complete new content or the untouched old content. They also check that no temporary file
 * remains beside it (counted with EntryCount), that permissions and symlinks survive, and that
 * failures report WriteFailed. The encoding tests pair each byte string with its validity, with
 * what DetectEncoding chooses, and with its conversion in both directions.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace tallyon {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Counts every entry in the folder, files and subfolders alike, without recursing; the tests
// expect 1 to show that no temporary file survived next to the target.
std::size_t EntryCount(const fs::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

TEST(ReadFileBytes, ReportsMissingAndFolders)
{
    TempDir dir;
    // The content holds an embedded NUL and a CR LF pair and is built with an explicit length of 5
    // so the NUL is kept; the read must return all five bytes untranslated.
    WriteFile(dir / "a.bin", std::string("x\0y\r\n", 5));
    auto bytes = ReadFileBytes(dir / "a.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::string("x\0y\r\n", 5));
    EXPECT_EQ(ReadFileBytes(dir / "missing").error().code, FailureCode::FileNotFound);
    // Reading a folder is a different failure, ReadFailed, not FileNotFound.
    EXPECT_EQ(ReadFileBytes(dir.path()).error().code, FailureCode::ReadFailed);
}

TEST(WriteFileAtomic, CreatesAndReplacesLeavingNoTemporaryFile)
{
    TempDir dir;
    const fs::path file = dir / "sys.cho";
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    // The explicit length 7 makes the trailing NUL part of the data, and the replace must keep it.
    ASSERT_TRUE(WriteFileAtomic(file, std::string("second\0", 7)));
    EXPECT_EQ(ReadFile(file), std::string("second\0", 7));
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomic, KeepsPermissionsAndWritesThroughLinks)
{
    TempDir dir;
    const fs::path file = dir / "target.txt";
    WriteFile(file, "old");
    // The mode 0640 is checked after the write to show the old file's permissions carry over to
    // the new content.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    fs::create_symlink(file, dir / "link.txt");
    // Writing through the link must replace the link's target: the link stays a symlink and the
    // target file receives the new bytes.
    ASSERT_TRUE(WriteFileAtomic(dir / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFile(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WriteFileAtomic, MissingFolderWritesNothing)
{
    TempDir dir;
    const auto result = WriteFileAtomic(dir / "nope" / "sys.cho", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, FailureCode::WriteFailed);
    // A failed write must not create the missing folder either.
    EXPECT_FALSE(fs::exists(dir / "nope"));
}

// A write that fails half way (here: the file-size limit is hit) leaves the
// old file byte for byte and no temporary file behind.
TEST(WriteFileAtomic, FailedWriteKeepsOldFile)
{
    TempDir dir;
    const fs::path file = dir / "key.CHO";
    const std::string old = "[main]\r\nZONGTS= 50\r\n";
    WriteFile(file, old);

    // The soft file-size limit is lowered to 64 bytes for this one write; saved holds the old
    // limits so they are put back right after it.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the limit makes the write return an error instead of ending
    // the process.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 4096 bytes is far over the 64-byte limit, so the write fails partway through.
    const auto result = WriteFileAtomic(file, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, FailureCode::WriteFailed);
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomic, FailedRenameKeepsTargetAndRemovesTemporary)
{
    TempDir dir;
    fs::create_directory(dir / "busy");
    WriteFile(dir / "busy" / "inside", "keep");
    // The target is a non-empty folder, so renaming the finished temporary file over it fails; the
    // folder's content must be untouched and only "busy" may remain.
    EXPECT_FALSE(WriteFileAtomic(dir / "busy", "x"));
    EXPECT_EQ(ReadFile(dir / "busy" / "inside"), "keep");
    EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(WriteFileAtomic, ReadOnlyFolderKeepsOldFile)
{
    // For root the folder permissions would not stop the write, so the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions; the file-size test covers the failure";
    TempDir dir;
    const fs::path file = dir / "sys.cho";
    WriteFile(file, "old");
    // Without write permission on the folder no temporary file can be made there; permissions are
    // restored before the checks so TempDir can remove the folder.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto result = WriteFileAtomic(file, "new");
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadFile(file), "old");
}

TEST(Utf8, Validation)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case kCases[] = {
        {"ascii", "KAOHAOWEISHU=8", true},
        {"chinese", "答卷通", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"bom", "\xEF\xBB\xBF[main]", true},
        {"lone continuation", "\x80", false},
        {"truncated", "\xE7\xAD", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond unicode", "\xF4\x90\x80\x80", false},
        {"gb18030 text", "\xB4\xF0\xBE\xED", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
        // In every case here DetectEncoding picks Utf8 exactly when the bytes validate, and
        // Gb18030 otherwise.
        EXPECT_EQ(DetectEncoding(c.bytes), c.valid ? TextEncoding::Utf8 : TextEncoding::Gb18030) << c.name;
    }
}

TEST(Gb18030, RoundTripsAndDecodes)
{
    struct Case {
        const char* utf8;
        const char* gb18030;
    };
    // Each pair is checked in both directions, so each conversion must be the exact inverse of the
    // other on these strings.
    const Case kCases[] = {
        {"答卷通", "\xB4\xF0\xBE\xED\xCD\xA8"},
        {"ASCII 1=2", "ASCII 1=2"},
        {"€", "\xA2\xE3"},
        {"😀", "\x94\x39\xFC\x36"},  // four-byte form
        {"塢]", "\x89\x5D]"},        // trail byte equal to "]"
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb18030) << c.utf8;
        EXPECT_EQ(Gb18030ToUtf8(c.gb18030), c.utf8) << c.utf8;
    }
    // Bytes no encoding accepts become "?" and the rest survives.
    EXPECT_EQ(Gb18030ToUtf8("a\xFF" "b"), "a?b");
    // A lead byte with no trail byte at the end of the input also becomes one "?".
    EXPECT_EQ(Gb18030ToUtf8("a\xB4"), "a?");
    EXPECT_EQ(Utf8ToGb18030("a\xC0\xAF" "b"), "a??b");

    // DecodeText drops a leading byte-order mark and returns UTF-8, converting GB18030 bytes and
    // passing valid UTF-8 through unchanged.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "abc"), "abc");
    EXPECT_EQ(DecodeText("\xB4\xF0\xBE\xED"), "答卷");
    EXPECT_EQ(DecodeText("答卷"), "答卷");
}

} // namespace
} // namespace tallyon
