// What the program is asked for on its command line: at most one file to
// open, or help, or its version. Read before the application object is
// made, so that what needs no window asks for no display.
#pragma once

#include <filesystem>
#include <optional>

struct CommandLine {
    std::optional<int> exitStatus;              // set: end at once with it (help, version, a mistake)
    std::optional<std::filesystem::path> file;  // the file named, from the working folder, by its bytes
};

// Prints the help, the version, or one line naming a mistake.
CommandLine ReadCommandLine(int argc, const char* const* argv);
