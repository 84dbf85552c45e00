#pragma once

#include <string>

#include "session/program_start.h"

namespace sonvik {

// Where the optional configuration file lives: $XDG_CONFIG_HOME/sonvik/sonvik.conf, or
// ~/.config/sonvik/sonvik.conf.
std::string ConfigFilePath();

// The Linux program as its help text describes it.
ProgramPlatform LinuxPlatform();

// Reads the command line and the configuration file. Answers -1 when the program is to run, or
// the exit status when it is done: 0 after --help or --version, which it has written to
// standard output, 2 after an error, which it has written to standard error.
int ReadProgramOptions(int argc, char** argv, ProgramStart& start);

}  // namespace sonvik
