// The configuration file as the program reads it from disk, in every kind a user's system may
// put in its place: a regular file with arbitrary bytes, a directory, a link to an endless
// device, a FIFO with no writer, a link to itself, a file past the size bound. Each read must
// end at once, either with IDs in range or with a reason. The window's settings file beside it
// is read the same way.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "panel/log_pane.h"
#include "session/program_start.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run, with the config file's place in it remade for each input.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("sonvik-config-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

void MakeInPlace(const fs::path& path, std::uint8_t nKind, const std::string& text) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    switch (nKind % 6) {
        case 0:
            std::ofstream(path, std::ios::binary) << text;
            break;
        case 1:
            fs::create_directory(path, ignored);
            break;
        case 2:
            fs::create_symlink("/dev/zero", path, ignored);
            break;
        case 3:
            ::mkfifo(path.c_str(), 0600);
            break;
        case 4:
            fs::create_symlink(path, path, ignored);
            break;
        default:
            std::ofstream(path, std::ios::binary)
                << text << std::string(sonvik::kMaxConfigFileSize, '#');
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    const fs::path path = Folder() / "sonvik.conf";
    MakeInPlace(path, pData[0], std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1));
    sonvik::ConfigFile config;
    std::string error;
    if (sonvik::ReadConfigFile(path.string(), config, error)) {
        if (config.vendorId.value_or(0) > 0xFFFF || config.productId.value_or(0) > 0xFFFF) {
            std::abort();
        }
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    // The window's choices kept beside it: read as the configuration is, and only an exact line
    // is a choice.
    const std::optional<bool> bHidden = sonvik::ReadWindowSettingsFile(path.string());
    if (bHidden && pData[0] % 6 != 0) {
        std::abort();
    }
    return 0;
}
