#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace sonvik::test {

// The scenario library's files, in name order; SONVIK_SOURCE_DIR names the source tree.
inline std::vector<std::string> ScenarioLibraryFiles() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SONVIK_SOURCE_DIR) + "/scenarios")) {
        if (entry.path().extension() == ".txt") {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace sonvik::test
