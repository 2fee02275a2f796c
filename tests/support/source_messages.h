// The assembler's messages about a line of the source "t.s", as the tests
// that assemble in-process expect them.
#pragma once

#include <string>

inline std::string error(int line, const std::string& text, const std::string& message) {
    return "kovel:t.s:" + std::to_string(line) + ": `" + text + "' Error assembling:\n" + message + "\n";
}
inline std::string warning(int line, const std::string& text, const std::string& message) {
    return "kovel:t.s:" + std::to_string(line) + ": `" + text + "' Warning:\n" + message + "\n";
}
