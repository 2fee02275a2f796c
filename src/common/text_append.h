// printf-style text appended to a std::string.
#pragma once

#include <cstdarg>
#include <string>

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vappendf(std::string& out, const char* fmt, va_list ap);
