// The product's folders form a chain of layers, and the portable core names no platform header.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace sonvik {
namespace {

namespace fs = std::filesystem;

// Lowest first; a file may include its own layer and the ones below it.
// The build tool of the resources stands beside the common layer and needs nothing of ours.
const std::map<std::string, int> kLayers = {{"common", 0},   {"resources", 0}, {"protocol", 1},
                                            {"hid", 2},      {"phone", 3},     {"poll", 4},
                                            {"panel", 5},    {"console", 6},   {"session", 7},
                                            {"scenario", 8}, {"control", 9},   {"programs", 10}};

// Folders of platform bindings and programs: the core is everything else in the layers.
const std::set<std::string> kPlatformFolders = {
    "common/windows", "hid/linux",        "hid/windows",   "panel/qt",       "panel/win32",
    "programs/linux", "programs/windows", "control/linux", "control/windows"};

// The C++20 standard library headers, the only angle-bracket includes the core may use.
const std::set<std::string> kStandardHeaders = {"algorithm",
                                                "any",
                                                "array",
                                                "atomic",
                                                "bit",
                                                "bitset",
                                                "cassert",
                                                "cctype",
                                                "cerrno",
                                                "cfloat",
                                                "charconv",
                                                "chrono",
                                                "cinttypes",
                                                "climits",
                                                "cmath",
                                                "compare",
                                                "concepts",
                                                "condition_variable",
                                                "cstdarg",
                                                "cstddef",
                                                "cstdint",
                                                "cstdio",
                                                "cstdlib",
                                                "cstring",
                                                "ctime",
                                                "cwchar",
                                                "deque",
                                                "exception",
                                                "filesystem",
                                                "format",
                                                "fstream",
                                                "functional",
                                                "initializer_list",
                                                "iomanip",
                                                "ios",
                                                "iosfwd",
                                                "iostream",
                                                "istream",
                                                "iterator",
                                                "limits",
                                                "list",
                                                "map",
                                                "memory",
                                                "mutex",
                                                "new",
                                                "numeric",
                                                "optional",
                                                "ostream",
                                                "queue",
                                                "random",
                                                "ranges",
                                                "ratio",
                                                "regex",
                                                "set",
                                                "shared_mutex",
                                                "source_location",
                                                "span",
                                                "sstream",
                                                "stack",
                                                "stdexcept",
                                                "stop_token",
                                                "string",
                                                "string_view",
                                                "system_error",
                                                "thread",
                                                "tuple",
                                                "type_traits",
                                                "typeinfo",
                                                "unordered_map",
                                                "unordered_set",
                                                "utility",
                                                "variant",
                                                "vector",
                                                "version"};

// Portable header-only libraries that the core may use besides the standard library.
const std::set<std::string> kPortableLibraryHeaders = {"CLI/CLI.hpp", "nlohmann/json.hpp"};

// One include directive found in a file: its 1-based line, whether it used angle brackets, and the
// text between the delimiters.
struct IncludeLine {
    int nLine;
    bool bAngle;
    std::string target;
};

std::vector<IncludeLine> ReadIncludes(const fs::path& file) {
    // Compiled once across calls. The pattern allows spaces around '#' and after "include", and
    // captures the opening delimiter and the text up to the first '>' or '"'.
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<IncludeLine> includes;
    // A file that cannot be opened yields no lines and so no includes.
    std::ifstream in(file);
    std::string line;
    // Counting from 1 matches editor line numbers in the messages. The '^' anchors each search to
    // the start of the line just read.
    for (int nLine = 1; std::getline(in, line); ++nLine) {
        std::smatch match;
        if (std::regex_search(line, match, kInclude)) {
            includes.push_back({nLine, match[1] == "<", match[2]});
        }
    }
    return includes;
}

// Returns the text up to the first '/', or the whole string when there is none, because find gives
// npos and substr then takes everything. For example, "poll/loop.h" gives "poll" and "windows.h"
// gives "windows.h".
std::string FirstFolder(const std::string& path) {
    return path.substr(0, path.find('/'));
}

// Appending "/" makes "hid/linux" match "hid/linux/node.cpp" but not a sibling such as
// "hid/linuxx/a.cpp". The path must use forward slashes.
bool IsPlatformFile(const std::string& relative) {
    return std::any_of(
        kPlatformFolders.begin(), kPlatformFolders.end(),
        [&](const std::string& folder) { return relative.starts_with(folder + "/"); });
}

// Every include that breaks the rules, as "file:line: what".
std::vector<std::string> FindLayerViolations(const fs::path& root) {
    std::vector<std::string> violations;
    // Only folders named in kLayers are scanned. Absent ones are skipped, so a small tree with a
    // few folders still works.
    for (const auto& [folder, nLayer] : kLayers) {
        if (!fs::exists(root / folder)) {
            continue;
        }
        // The scan recurses, so a platform folder such as panel/qt is checked under its top
        // folder's layer number.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            // Only .h, .cpp and .def files are read; everything else is skipped.
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".def")) {
                continue;
            }
            // generic_string gives forward slashes on every platform, so IsPlatformFile and the
            // message text compare alike.
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            for (const IncludeLine& include : ReadIncludes(entry.path())) {
                const std::string where = relative + ":" + std::to_string(include.nLine) + ": ";
                // The include target's first folder picks its layer. A quoted include whose first
                // folder is not a layer, such as "x.h", is never flagged as upward.
                const auto target = kLayers.find(FirstFolder(include.target));
                // Only quoted includes are checked for direction. For example, protocol (1)
                // including poll/loop.h (4) is flagged, while console (6) including
                // panel/qt/dialog.h (5) is allowed.
                if (!include.bAngle && target != kLayers.end() && target->second > nLayer) {
                    violations.push_back(where + "includes " + include.target +
                                         ", from a layer above");
                }
                // Angle includes in a file outside the platform folders must be on one of the two
                // allow lists. Files inside a platform folder may include any angle header.
                if (include.bAngle && !IsPlatformFile(relative) &&
                    !kStandardHeaders.contains(include.target) &&
                    !kPortableLibraryHeaders.contains(include.target)) {
                    violations.push_back(where + "the core includes <" + include.target + ">");
                }
            }
        }
    }
    // Sorting makes the result independent of directory iteration order, so a caller can compare
    // an exact list.
    std::sort(violations.begin(), violations.end());
    return violations;
}

TEST(Layers, NoFileIncludesALayerAboveItsOwnAndTheCoreNamesNoPlatformHeader) {
    // Checking for a known file makes a wrong SONVIK_SOURCE_DIR fail loudly, instead of scanning
    // nothing and passing.
    ASSERT_TRUE(fs::exists(fs::path(SONVIK_SOURCE_DIR) / "poll" / "poll_loop.cpp"))
        << "the source tree is not at " << SONVIK_SOURCE_DIR;
    const std::vector<std::string> violations = FindLayerViolations(SONVIK_SOURCE_DIR);
    for (const std::string& violation : violations) {
        // Each violation becomes its own failure, so all of them show in one run.
        ADD_FAILURE() << violation;
    }
}

// The rule itself, on a small tree: an upward include, a platform header in the core, and what
// is allowed.
TEST(Layers, TheRuleCatchesAnUpwardIncludeAndAPlatformHeaderInTheCore) {
    // The gtest random seed is part of the folder name, and any leftover folder of the same name
    // is removed first.
    const fs::path root =
        fs::temp_directory_path() /
        ("sonvik-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    // Creates the parent folders, then writes the text. The temporary stream is flushed and closed
    // at the end of the statement. The included targets need not exist, because only the text is
    // read.
    const auto write = [&](const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    };
    // Expected here: frame.h includes a lower layer and a standard header, so it is clean.
    // hid/linux, panel/qt and programs/linux may use any angle header and include only lower
    // layers. session/app.cpp passes on console (6 from 7) but is flagged on scenario (8).
    write("protocol/frame.h", "#include \"common/x.h\"\n#include <array>\n");
    write("protocol/bad.cpp", "#include <vector>\n#include \"poll/loop.h\"\n");
    write("phone/bad.h", "#include <windows.h>\n");
    write("hid/linux/node.cpp", "#include <unistd.h>\n#include \"protocol/frame.h\"\n");
    write("panel/qt/panel.cpp", "#include <QDialog>\n#include \"poll/loop.h\"\n");
    write("session/app.cpp", "#include \"console/console.h\"\n#include \"scenario/run.h\"\n");
    write("console/bad.cpp", "#include <QObject>\n#include \"panel/qt/dialog.h\"\n");
    write("programs/linux/main.cpp", "#include <unistd.h>\n#include \"scenario/run.h\"\n");

    const std::vector<std::string> violations = FindLayerViolations(root);
    // The tree is removed before the comparison so a failed expectation still leaves nothing
    // behind.
    fs::remove_all(root);
    EXPECT_EQ(violations, (std::vector<std::string>{
                              "console/bad.cpp:1: the core includes <QObject>",
                              "phone/bad.h:1: the core includes <windows.h>",
                              "protocol/bad.cpp:2: includes poll/loop.h, from a layer above",
                              "session/app.cpp:2: includes scenario/run.h, from a layer above",
                          }));
}

}  // namespace
}  // namespace sonvik
