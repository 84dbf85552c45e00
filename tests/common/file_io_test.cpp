#include "common/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sonvik {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) /
                   ("sonvik-file-io-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const char* pszName) const { return (m_folder / pszName).string(); }

    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_folder;
};

// Each kind of thing a user may name in place of a file: only a regular file is read, and none
// of the others is opened, so that none can block or run on without end.
TEST_F(FileIo, OnlyARegularFileIsReadAndOnlyUpToItsBound) {
    std::ofstream(Path("small")) << "0123456789";
    std::ofstream(Path("large")) << std::string(100, 'x');
    fs::create_directory(Path("folder"));
#ifndef _WIN32  // links and FIFOs as a Linux user meets them
    fs::create_symlink(Path("small"), Path("link"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    fs::create_symlink(Path("loop"), Path("loop"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
#endif
    const struct {
        std::string path;
        ReadResult nExpected;
        const char* pszError;
    } cases[] = {
        {Path("small"), ReadResult::Read, ""},
        {Path("absent"), ReadResult::Missing, ""},
        {Path("large"), ReadResult::Failed, "longer than 50 bytes"},
        {Path("folder"), ReadResult::Failed, "is a directory"},
#ifndef _WIN32
        {Path("link"), ReadResult::Read, ""},
        {Path("dangling"), ReadResult::Missing, ""},
        {Path("loop"), ReadResult::Failed, "Too many levels of symbolic links"},
        {Path("fifo"), ReadResult::Failed, "is not a regular file"},
        {"/dev/zero", ReadResult::Failed, "is not a regular file"},
#endif
    };
    for (const auto& c : cases) {
        std::string text;
        std::string error;
        EXPECT_EQ(ReadRegularFile(c.path, 50, text, error), c.nExpected) << c.path;
        EXPECT_EQ(error, c.pszError) << c.path;
        if (c.nExpected == ReadResult::Read) {
            EXPECT_EQ(text, "0123456789");
        }
    }
}

// A write that fails leaves the file that was there as it was; one that succeeds replaces it
// whole and leaves nothing beside it.
TEST_F(FileIo, AWholeFileReplacesTheOldOneOnlyOnceItIsWritten) {
    const std::string path = Path("results.xml");
    std::ofstream(path) << "the last good results";
    fs::create_directory(path + ".sonvik-part");  // the write beside it cannot be made
    std::string error;
    EXPECT_FALSE(WriteWholeFile(path, "new", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Contents(path), "the last good results");
    EXPECT_FALSE(CanWriteFile(path, error));

    fs::remove(path + ".sonvik-part");
    EXPECT_TRUE(CanWriteFile(path, error));
    EXPECT_EQ(Contents(path), "the last good results");  // asking changed nothing
    ASSERT_TRUE(WriteWholeFile(path, "new results", error)) << error;
    EXPECT_EQ(Contents(path), "new results");
    EXPECT_FALSE(fs::exists(path + ".sonvik-part"));
}

#ifndef _WIN32
// A device is written to as it is, never replaced; a full one is a failure with its reason.
TEST_F(FileIo, AFullDeviceIsAFailureWithTheSystemsReason) {
    std::string error;
    EXPECT_TRUE(CanWriteFile("/dev/full", error));
    EXPECT_FALSE(WriteWholeFile("/dev/full", std::string(10000, 'x'), error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
#endif

TEST(EscapeUnprintable, ControlBytesAndBrokenUtf8AreShownAsHex) {
    const struct {
        std::string_view text;
        std::string_view shown;
    } cases[] = {
        {"plain text\tand tab", "plain text\tand tab"},
        {"\x1b[31mRED\x1b[0m\x07", "\\x1b[31mRED\\x1b[0m\\x07"},
        {std::string_view("a\0b", 3), "a\\x00b"},
        {"line\nforged", "line\\x0aforged"},
        {"Op\xC3\xA9rateur \xE2\x82\xAC", "Op\xC3\xA9rateur \xE2\x82\xAC"},
        {"Op\xE9rateur", "Op\\xe9rateur"},
        {"\xC3", "\\xc3"},
        {"\x7f", "\\x7f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeUnprintable(c.text), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace sonvik
