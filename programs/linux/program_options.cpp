/*
 * Finds where the configuration file lives and reads the command line together with that file.
 * ReadProgramStart makes the decision and reads the file through the callback it is given.
 * ReadProgramOptions then either lets the run go on or prints the finished answer to the right
 * stream.
 */
#include "programs/linux/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sonvik {

std::string ConfigFilePath() {
    // An XDG_CONFIG_HOME that is set but empty counts as unset, so the HOME fallback is taken.
    if (const char* pszConfig = std::getenv("XDG_CONFIG_HOME"); pszConfig && *pszConfig) {
        return std::string(pszConfig) + "/sonvik/sonvik.conf";
    }
    const char* pszHome = std::getenv("HOME");
    // With HOME unset as well, the path starts at the root: "/.config/sonvik/sonvik.conf".
    return std::string(pszHome ? pszHome : "") + "/.config/sonvik/sonvik.conf";
}

ProgramPlatform LinuxPlatform() {
    return {"sonvik", true,
            "The IDs can also be set in " + ConfigFilePath() +
                " as lines 'vid = 0x0A12' and 'pid = 0x1004'.\n"
                "The command line wins over that file, and the file over the defaults.\n"};
}

int ReadProgramOptions(int argc, char** argv, ProgramStart& start) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const std::string configPath = ConfigFilePath();
    start = ReadProgramStart(args, LinuxPlatform(),
                             [&](const CommandLine&, ConfigFile& config, std::string& error) {
                                 return ReadConfigFile(configPath, config, error);
                             });
    // No exit status is negative, so -1 lets main tell "go on" from "done" by sign alone.
    if (start.bRun) {
        return -1;
    }
    if (start.bError) {
        std::fprintf(stderr, "sonvik: %s\n", start.message.c_str());
    } else {
        std::fputs(start.message.c_str(), stdout);
    }
    return start.nExitCode;
}

}  // namespace sonvik
