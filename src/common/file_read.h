// Reading a whole file into memory.
#pragma once

#include <string>

// Reads the file at `path` into `out`. On failure returns false with the
// system's error number.
bool read_whole_file(const std::string& path, std::string& out, int& error);
