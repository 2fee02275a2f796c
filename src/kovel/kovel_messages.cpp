// The message format for errors and warnings about the source.
#include <cstdarg>

#include "kovel.h"
#include "text_append.h"

namespace kovel {

assembler::assembler(std::string_view name, std::string_view source, uint32_t pc, std::string& msgs)
    : src(source),
      symbols("ADDRESS_START", pc),
      pc_base(pc),
      messages(&msgs) {
    filename.assign(name.substr(0, FILENAME_MAX_CHARS));
}

namespace {
// A report on the current line: the header naming the line, the message, a
// line end.
void report(assembler& a, const char* kind, const char* fmt, va_list ap) {
    if (a.passes.line_pending) locate_line(a);
    if (a.structure) [[unlikely]] {
        // The file the line is of, and the macro calls and includes it was read through (before
        // the kind, so that the header ends as every other does).
        std::string_view file;
        std::string context;
        message_place(a, file, context);
        appendf(*a.messages, "kovel:%.*s:%lld: `%.*s'%s %s:\n", int(file.size()), file.data(),
                static_cast<long long>(a.line_number), int(a.line_text.size()), a.line_text.data(), context.c_str(),
                kind);
    } else {
        appendf(*a.messages, "kovel:%s:%lld: `%.*s' %s:\n", a.filename.c_str(),
                static_cast<long long>(a.line_number), int(a.line_text.size()), a.line_text.data(), kind);
    }
    vappendf(*a.messages, fmt, ap);
    *a.messages += '\n';
}
}  // namespace

void ERROR(assembler& a, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report(a, "Error assembling", fmt, ap);
    va_end(ap);
    throw source_error{};
}

void WARNING(assembler& a, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    report(a, a.warnings_are_errors ? "Error assembling" : "Warning", fmt, ap);
    va_end(ap);
    if (a.warnings_are_errors) throw source_error{};
}

void TRACE(assembler& a, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vappendf(*a.messages, fmt, ap);
    va_end(ap);
}

void CHECK_MISSING(assembler& a, int should, int has) {
    if (should == has) return;
    int missing = should - has;
    ERROR(a, "Syntax error: Missing %d paramater%s", missing, missing > 1 ? "s" : "");
}

}  // namespace kovel
