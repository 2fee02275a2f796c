// Structure-aware libFuzzer target: the input chooses lines of the rows of
// the instruction table, each operand written from its kind by the tests'
// line maker (tests/support/instruction_text.h): numbers in every base, at
// the ends of their ranges and one beyond, targets and vector offsets off
// their alignment, labels, %hi/%lo of labels and numbers, numbers written
// as short expressions of the same value (some over constants: defined
// once, set again between lines, or labels by another name), register names,
// vector registers as "$vN", scalar loads and stores as "offset(base)",
// vector elements as the other toolchains write them, vector operations
// with two operands and vector loads and stores as "offset, base", and a
// start address; after them lines of pseudo-instructions, which must
// assemble to the words they stand for. Whatever assembles must list back, in the assembler's
// syntax, to a line that assembles alone at the same address to the same
// word; a line
// whose parts are all in range and aligned must assemble, and, when no label
// stands in it, to the word the table gives for its values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dunvik.h"
#include "instruction_text.h"
#include "kovel.h"
#include "rsp_ops.h"

namespace {

const char* const LABELS[] = {"start", "middle", "end", "ADDRESS_START"};

// What %hi(...) and %lo(...) hold: a label, or a number near the ends of a
// 32-bit value or beyond (then `beyond` is set).
std::string symbol_or_number(testgen::chooser& choose, bool& beyond) {
    if (choose.chance(50)) return LABELS[choose.below(std::size(LABELS))];
    const int64_t edges[] = {-1, 0, 0x7FFFFFFF, 0x80000000ll, 0xFFFFFFFFll};
    const int64_t v = choose.chance(50) ? edges[choose.below(std::size(edges))] : choose.pick(0, 0x7FFFFFFF);
    beyond = beyond || v > INT32_MAX;
    return choose.chance(50) ? std::to_string(v) : (v < 0 ? "-0x" : "0x") + [&] {
        char b[24];
        std::snprintf(b, sizeof b, "%llx", (unsigned long long)(v < 0 ? -v : v));
        return std::string(b);
    }();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    testgen::chooser choose([&in](uint64_t n) { return in.ConsumeIntegralInRange<uint64_t>(0, n - 1); });
    const uint32_t starts[] = {0x80, 0x04001000, 0xA4001000, 0, 0xFFFFFF00};
    const uint32_t pc = in.ConsumeBool() ? starts[in.ConsumeIntegralInRange<size_t>(0, 4)]
                                         : in.ConsumeIntegral<uint32_t>() & ~3u;
    static const std::vector<const rsp::op_row*> rows =
        testgen::rows_where([](const rsp::op_row& r) { return r.assembles(); });

    testgen::text_rules rules;
    rules.every_base = true;
    rules.varied_commas = true;
    rules.edges = true;
    rules.symbol_percent = 50;
    rules.expressions = true;
    rules.other_spellings = true;
    rules.vector_forms = true;
    // The labels stand at the start (start, and ADDRESS_START, the start
    // address), after the middle line and at the end. A jump names only a
    // label that it reaches from its delay slot: a block of lines may cross
    // a 256 MiB region, and the assembler refuses a jump out of its region.
    int count = 0;
    uint32_t line_pc = pc;
    const auto label_address = [&](size_t label) {
        switch (label) {
            case 2: return pc + 4 * uint32_t(count);
            case 1: return pc + 4 * uint32_t(count / 2 + 1);
            default: return pc;
        }
    };
    testgen::line_names names;
    names.target = [&](rsp::part_syntax s) {
        if (!choose.chance(50)) return std::string();
        const size_t label = choose.below(std::size(LABELS));
        if (s == rsp::part_syntax::jump && !rsp::jump_reaches(line_pc + 4, label_address(label))) return std::string();
        return std::string(LABELS[label]);
    };
    bool beyond = false;  // a number beyond 32 bits in %hi/%lo
    names.symbol = [&] { return symbol_or_number(choose, beyond); };

    // Constants: two defined once at the top, one set again between lines;
    // the labels by other names (a jump or branch may name them).
    std::string source;
    const int64_t once[2] = {in.ConsumeIntegralInRange<int64_t>(-70000, 70000), in.ConsumeIntegral<int32_t>()};
    int64_t again = in.ConsumeIntegralInRange<int64_t>(-300, 300);
    source += ".equ K0, " + std::to_string(once[0]) + "\nK1 = " + std::to_string(once[1]) + "\n.set S, " +
              std::to_string(again) + "\n";
    for (const char* label : LABELS) source += std::string("L_") + label + " = " + label + "\n";
    names.constant = [&]() -> std::pair<std::string, int64_t> {
        switch (choose.below(3)) {
            case 0: return {"K0", once[0]};
            case 1: return {"K1", once[1]};
            default: return {"S", again};
        }
    };
    const auto plain_target = names.target;
    names.target = [&](rsp::part_syntax s) {
        const std::string label = plain_target(s);
        return !label.empty() && choose.chance(30) ? "L_" + label : label;
    };
    // Register names for a few registers of each kind.
    int64_t scalar_named[3], vector_named[3];
    for (int i = 0; i < 3; ++i) {
        scalar_named[i] = in.ConsumeIntegralInRange<int64_t>(0, 31);
        vector_named[i] = in.ConsumeIntegralInRange<int64_t>(0, 31);
        source += ".equ reg_s" + std::to_string(i) + ", $" + std::to_string(scalar_named[i]) + "\n";
        source += ".equ reg_v" + std::to_string(i) + ", v" + std::to_string(vector_named[i]) + "\n";
    }
    names.register_name = [&](rsp::part_syntax s, int64_t number) {
        const bool vector = s == rsp::part_syntax::vector_reg;
        for (int i = 0; i < 3; ++i)
            if ((vector ? vector_named : scalar_named)[i] == number)
                return std::string(vector ? "reg_v" : "reg_s") + std::to_string(i);
        return std::string();
    };
    testgen::line_maker maker(choose, rules, names);

    source += "start:\n";
    std::vector<testgen::line> lines;
    count = in.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < count; ++i) {
        const rsp::op_row& r = *rows[in.ConsumeIntegralInRange<size_t>(0, rows.size() - 1)];
        line_pc = pc + 4 * uint32_t(i);
        if (choose.chance(20)) {
            again = choose.pick(-300, 300);
            source += ".set S, " + std::to_string(again) + "\n";
        }
        testgen::line l = maker.make(r, line_pc);
        // Whatever follows the mnemonic of a row without operands is ignored.
        if (r.ops.count == 0 && choose.chance(50)) l.text += " anything";
        source += l.text + "\n";
        lines.push_back(l);
        if (i == count / 2) source += "middle:\n";
    }
    source += "end:\n";
    // Then pseudo-instructions (of one or two words), which must assemble
    // to the words they stand for.
    std::vector<testgen::line_maker::pseudo_line> pseudo;
    uint32_t pseudo_bytes = 0;
    for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        pseudo.push_back(maker.make_pseudo(pc + 4 * uint32_t(count) + pseudo_bytes));
        source += pseudo.back().text + "\n";
        pseudo_bytes += 4 * uint32_t(pseudo.back().words.size());
    }

    // Lines that wrap around the top of the address space are the
    // assembler's to refuse.
    bool all_valid = !beyond && uint64_t(pc) + 4 * uint64_t(count) + pseudo_bytes <= uint64_t(1) << 32;
    for (const testgen::line& l : lines) all_valid = all_valid && l.valid;

    std::vector<uint8_t> image;
    std::string messages;
    const int64_t n = kovel::kovel_file(pc, source, "fuzz.s", image, nullptr, nullptr, messages);
    if (n < 0) {
        if (all_valid) __builtin_trap();  // every part in range, yet refused
        return 0;
    }
    if (n != int64_t(count) * 4 + pseudo_bytes) __builtin_trap();
    int64_t at = int64_t(count) * 4;
    for (const testgen::line_maker::pseudo_line& l : pseudo)
        for (uint32_t w : l.words) {
            if (rsp::U32(&image[size_t(at)]) != w) __builtin_trap();  // not the words it stands for
            at += 4;
        }
    for (int64_t off = 0; off < int64_t(count) * 4; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        const uint32_t word = rsp::U32(&image[size_t(off)]);
        const testgen::line& l = lines[size_t(off / 4)];
        if (l.valid && l.word_known && word != l.word) __builtin_trap();  // not the table's word
        dunvik::line_buffer line;
        if (!dunvik::dunvik_source(line, addr, word, nullptr)) __builtin_trap();  // assembled, yet not listed back
        std::vector<uint8_t> again;
        std::string msgs;
        if (kovel::kovel_file(addr, std::string(line.text) + "\n", "again.s", again, nullptr, nullptr, msgs) != 4 ||
            rsp::U32(again.data()) != word)
            __builtin_trap();
    }
    return 0;
}
