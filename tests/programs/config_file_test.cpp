// The Linux program's configuration file, read from $XDG_CONFIG_HOME/sonvik/sonvik.conf (or
// ~/.config/sonvik/sonvik.conf) through the program's own option reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/linux/program_options.h"

namespace sonvik {
namespace {

namespace fs = std::filesystem;

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root =
            fs::temp_directory_path() /
            ("sonvik-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_root);
    }

    void WriteConfig(const fs::path& folder, const std::string& text) {
        fs::create_directories(folder / "sonvik");
        std::ofstream(folder / "sonvik" / "sonvik.conf") << text;
    }

    // The exit status ReadProgramOptions answers (-1: run), with what it wrote to standard error.
    int Read(std::vector<std::string> args, std::string* pError = nullptr) {
        args.insert(args.begin(), "sonvik");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        ::testing::internal::CaptureStderr();
        const int nExit = ReadProgramOptions(static_cast<int>(argv.size()), argv.data(), m_start);
        const std::string error = ::testing::internal::GetCapturedStderr();
        if (pError != nullptr) {
            *pError = error;
        }
        return nExit;
    }

    fs::path m_root;
    ProgramStart m_start;
};

TEST_F(ConfigFile, FoundItsIdsAreUsed) {
    WriteConfig(m_root, "# my bench\nvid = 0x1234\npid = 4660\n");
    ASSERT_EQ(Read({}), -1);
    EXPECT_EQ(m_start.ids.nVendorId, 0x1234u);
    EXPECT_EQ(m_start.ids.nProductId, 4660u);
}

TEST_F(ConfigFile, MissingTheDefaultsAreUsed) {
    ASSERT_EQ(Read({}), -1);
    EXPECT_EQ(m_start.ids.nVendorId, DefaultUsbIds().nVendorId);
    EXPECT_EQ(m_start.ids.nProductId, DefaultUsbIds().nProductId);
}

TEST_F(ConfigFile, MalformedTheProgramStopsNamingTheFileAndLine) {
    WriteConfig(m_root, "vid = 0x1234\npid = 0x10000\n");
    std::string error;
    EXPECT_EQ(Read({"--simulate"}, &error), 2);
    const std::string path = (m_root / "sonvik" / "sonvik.conf").string();
    EXPECT_EQ(error, "sonvik: " + path +
                         ": line 2: pid: '0x10000' is not a USB ID (0 to 0xFFFF, in hex "
                         "with 0x or in decimal)\n");
}

// Whatever the file holds, the error shows it escaped: a NUL does not cut it short, and no
// escape sequence reaches the terminal.
TEST_F(ConfigFile, ItsErrorsShowItsBytesEscaped) {
    using namespace std::string_literals;
    WriteConfig(m_root, "vid = 0x\0001\x1b[2J\n"s);
    std::string error;
    EXPECT_EQ(Read({}, &error), 2);
    EXPECT_NE(error.find("line 1: vid: '0x\\x001\\x1b[2J' is not a USB ID"), std::string::npos)
        << error;
}

// Another kind of thing in the file's place is an error that says what, never a silent skip or a
// read without end; a byte order mark is skipped.
TEST_F(ConfigFile, OnlyARegularFileIsRead) {
    fs::create_directories(m_root / "sonvik" / "sonvik.conf");
    std::string error;
    EXPECT_EQ(Read({}, &error), 2);
    EXPECT_EQ(error,
              "sonvik: " + (m_root / "sonvik" / "sonvik.conf").string() + ": is a directory\n");
    fs::remove(m_root / "sonvik" / "sonvik.conf");
    fs::create_symlink("/dev/zero", m_root / "sonvik" / "sonvik.conf");
    EXPECT_EQ(Read({}, &error), 2);
    EXPECT_NE(error.find(": is not a regular file"), std::string::npos) << error;
    fs::remove(m_root / "sonvik" / "sonvik.conf");
    WriteConfig(m_root, "\xEF\xBB\xBFvid = 0x0042\n");
    ASSERT_EQ(Read({}), -1);
    EXPECT_EQ(m_start.ids.nVendorId, 0x42u);
}

TEST_F(ConfigFile, TheCommandLineWinsOverIt) {
    WriteConfig(m_root, "vid = 0x1234\npid = 0x5678\n");
    ASSERT_EQ(Read({"--vid", "0x1111"}), -1);
    EXPECT_EQ(m_start.ids.nVendorId, 0x1111u);
    EXPECT_EQ(m_start.ids.nProductId, 0x5678u);  // the file's, where the command line is silent
}

TEST_F(ConfigFile, WithoutXdgConfigHomeItIsReadFromTheHomeFolder) {
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", m_root.c_str(), 1);
    WriteConfig(m_root / ".config", "pid = 0x0042\n");
    const int nExit = Read({});
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_EQ(nExit, -1);
    EXPECT_EQ(m_start.ids.nProductId, 0x42u);
}

}  // namespace
}  // namespace sonvik
