// The usage text both programs print for -h and after a driver error: the
// program's name, its option lines (each ending in a newline), the address
// for bug reports and the pause.
#pragma once

#include <string>

inline std::string program_usage(const std::string& prog, const std::string& options) {
    return "Usage:\n" + prog + " [options] FILE\nOptions:\n" + options +
           "\nReport bugs to <bugs@kovel.invalid>\nPress enter to continue...\n";
}
