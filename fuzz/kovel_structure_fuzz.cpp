// Structure-aware libFuzzer target for what the first pass reads besides
// the source's own lines: the input chooses a source of macro definitions
// (parameters with defaults, :req and :vararg, nested, recursive, some never
// closed) and calls (by position and by name, too many arguments, `\@`
// labels), .rept and .irp (nested, empty lists, counts of 0 and large ones),
// conditionals (nested, unclosed, stray .endif and .else, inside macros),
// .exitm, line markers and includes. The included files are written once at
// start-up into a directory of the target's own: one plain, one that
// includes another, one that includes itself, one that defines a macro, one
// that leaves a block open.
//
// The assembler must return for every input (libFuzzer's -timeout and
// -rss_limit_mb in tools/fuzz.sh catch a hang or a growth without bound);
// an image's size is the size returned, and its listing has one numbered
// row for each line of the source.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kovel.h"
#include "listing_rows.h"

namespace {

// The directory of the included files, made on the first run.
const std::string& include_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/kovel_structure_fuzz.XXXXXX";
        if (!mkdtemp(name)) __builtin_trap();
        const std::string d = name;
        const auto write = [&](const char* file, const char* text) {
            FILE* f = std::fopen((d + "/" + file).c_str(), "w");
            if (!f) __builtin_trap();
            std::fputs(text, f);
            std::fclose(f);
        };
        write("plain.s", "p\\@x: nop\n.word 1, 2\n");
        write("outer.s", ".byte 3\n.include \"plain.s\"\n.half 4\n");
        write("self.s", "nop\n.include \"self.s\"\n");
        write("defs.s", ".macro inc_m r\naddiu \\r, \\r, 1\n.endm\n");
        write("open.s", ".if 1\nnop\n");
        // Removed at exit (by its name kept apart: the string may be gone by then).
        static char kept[sizeof name];
        std::memcpy(kept, name, sizeof name);
        std::atexit([] {
            for (const char* f : {"plain.s", "outer.s", "self.s", "defs.s", "open.s"})
                unlink((std::string(kept) + "/" + f).c_str());
            rmdir(kept);
        });
        return d;
    }();
    return dir;
}

const char* const MACRO_NAMES[] = {"m", "n", "inc_m", "rec", "nop"};
const char* const PARAMETERS[] = {"a", "b=2", "c:req", "rest:vararg", "a=", "5", "a, a"};
const char* const ARGUMENTS[] = {"1", "t0", "(1 + 2)", "\"x, y\"", "", "b=3", "a=t1", "1 2", "-1", "0x7fff"};
const char* const BODY_LINES[] = {
    "nop", ".word \\a", ".byte \\@ & 0xff", "addiu \\a, \\a, 1", "l\\@: bne t0, zero, l\\@", "\\b\\()x:",
    ".if \\a", ".else", ".endif", ".exitm", "rec", "m 1", "n", ".rept 2", ".endr", ".irp q, 1, 2", ".byte \\q",
    ".macro inner", ".endm", "lbl: nop", ".half \\rest", "# 3 \"in.S\"",
};
const char* const INCLUDES[] = {"plain.s", "outer.s", "self.s", "defs.s", "open.s", "none.s", "/dev/null"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto pick = [&](const auto& list) { return list[in.ConsumeIntegralInRange<size_t>(0, std::size(list) - 1)]; };
    std::string source;
    size_t lines = 0;
    const auto line = [&](const std::string& text) {
        source += text;
        source += '\n';
        ++lines;
    };
    while (in.remaining_bytes() > 0 && lines < 400) {
        switch (in.ConsumeIntegralInRange<int>(0, 13)) {
            case 0: {  // a definition: a name, parameters, a body, mostly closed
                std::string head = std::string(".macro ") + pick(MACRO_NAMES);
                for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0; --k)
                    head += std::string(k == 1 ? " " : ", ") + pick(PARAMETERS);
                line(head);
                for (int k = in.ConsumeIntegralInRange<int>(0, 5); k > 0; --k) line(pick(BODY_LINES));
                if (in.ConsumeIntegralInRange<int>(0, 9) != 0) line(".endm");
                break;
            }
            case 1:
            case 2: {  // a call
                std::string call = pick(MACRO_NAMES);
                for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0; --k)
                    call += std::string(k == 1 ? " " : ", ") + pick(ARGUMENTS);
                line(in.ConsumeBool() ? call : "x\\@" + std::to_string(lines) + ": " + call);
                break;
            }
            case 3: {  // a repetition
                const char* counts[] = {"0", "1", "3", "-1", "5000", "1 << 40", "N"};
                line(std::string(".rept ") + pick(counts));
                for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0; --k) line(pick(BODY_LINES));
                if (in.ConsumeIntegralInRange<int>(0, 9) != 0) line(".endr");
                break;
            }
            case 4: {
                const char* lists[] = {"", ",", " 1", ", 1, 2 3", ", t0, t1", ", (1, 2)"};
                line(std::string(".irp q") + pick(lists));
                for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0; --k) line(pick(BODY_LINES));
                if (in.ConsumeIntegralInRange<int>(0, 9) != 0) line(".endr");
                break;
            }
            case 5: {  // conditionals, nested or not, closed or not
                const char* conds[] = {".if 1", ".if 0", ".ifdef m", ".ifndef N", ".else", ".elseif 1", ".endif"};
                line(pick(conds));
                break;
            }
            case 6: line(std::string(".include \"") + pick(INCLUDES) + "\""); break;
            case 7: {
                const char* markers[] = {"# 40 \"dma.S\"", "# 1 \"x.S\" 1 3", "#line 7", "# 2147483648 \"big.S\"",
                                         "# 9"};
                line(pick(markers));
                break;
            }
            case 8: line(".exitm"); break;
            case 9: line(in.ConsumeBool() ? ".endm" : ".endr"); break;
            case 10: line(in.ConsumeBool() ? "N = 2" : ".set N, N + 1"); break;
            default: line(pick(BODY_LINES)); break;
        }
    }
    std::vector<uint8_t> image;
    std::string messages, listing;
    const std::vector<std::string> dirs = {include_dir()};
    const int64_t n = kovel::kovel_file(0x80, source, include_dir() + "/fuzz.s", image, nullptr, nullptr, messages,
                                        {.image_max = 1u << 20, .listing_out = &listing, .include_dirs = &dirs});
    if (n >= 0 && size_t(n) != image.size()) __builtin_trap();
    if (n < 0) return 0;
    if (numbered_listing_rows(listing) != lines) __builtin_trap();
    return 0;
}
