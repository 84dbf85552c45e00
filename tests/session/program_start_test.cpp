// What the program's start refuses before it touches a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "session/program_start.h"

namespace sonvik {
namespace {

namespace fs = std::filesystem;

// A file the run reads is never also written: a slip such as --junit a.txt --run a.txt would
// replace the scenario file. Each such pair is refused, naming both options, however the path is
// spelt; an output that is another file, or none yet, is not.
TEST(ProgramStart, AFileTheRunReadsIsNeverAlsoWritten) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("sonvik-start-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    const std::string scenario = (folder / "a.txt").string();
    const std::string scenarioAgain = (folder / "." / "a.txt").string();
    const std::string trace = (folder / "t.trace").string();
    const std::string fresh = (folder / "new.xml").string();
    std::ofstream(scenario) << "wait 1\n";
    std::ofstream(trace) << "0.000 note start\n";
    const ProgramPlatform platform{"sonvik", true, ""};
    const struct {
        std::vector<std::string_view> args;
        std::string_view readAs;
        std::string_view writtenAs;
    } refused[] = {
        {{"--simulate", "--run", scenario, "--junit", scenario}, "--run", "--junit"},
        {{"--simulate", "--run", scenario, "--trace", scenarioAgain}, "--run", "--trace"},
        {{"--convert", trace, trace}, "--convert", "--convert"},
    };
    for (const auto& c : refused) {
        const ProgramStart start = ReadProgramStart(c.args, platform, {});
        EXPECT_FALSE(start.bRun) << c.args.back();
        EXPECT_EQ(start.nExitCode, kUsageError);
        EXPECT_NE(start.message.find(std::string("read as ") + std::string(c.readAs)),
                  std::string::npos)
            << start.message;
        EXPECT_NE(start.message.find(std::string("written as ") + std::string(c.writtenAs)),
                  std::string::npos)
            << start.message;
    }
    const std::vector<std::string_view> apart = {"--simulate", "--run",   scenario, "--junit",
                                                 fresh,        "--trace", trace};
    EXPECT_TRUE(ReadProgramStart(apart, platform, {}).bRun);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace sonvik
