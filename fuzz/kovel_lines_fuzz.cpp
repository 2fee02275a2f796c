// Structure-aware libFuzzer target: the input chooses mostly valid
// instruction lines from the instruction table (every mnemonic, operands near
// their limits, labels, %hi/%lo) and a start address. Whatever assembles must
// list back, in the assembler's syntax, to a line that assembles alone at the
// same address to the same word.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dunvik.h"
#include "kovel.h"
#include "rsp_ops.h"
#include "rsp_regs.h"

namespace {

using rsp::form;

struct line_maker {
    FuzzedDataProvider& in;

    std::string number(int64_t lo, int64_t hi) {
        const int64_t edges[] = {lo - 1, lo, lo + 1, 0, hi - 1, hi, hi + 1};
        int64_t v = in.ConsumeBool() ? edges[in.ConsumeIntegralInRange<size_t>(0, 6)]
                                     : in.ConsumeIntegralInRange<int64_t>(lo, hi);
        switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0: return std::to_string(v);
            case 1: {
                char b[24];
                std::snprintf(b, sizeof b, "%s0x%llx", v < 0 ? "-" : "", (unsigned long long)(v < 0 ? -v : v));
                return b;
            }
            default: {
                char b[24];
                std::snprintf(b, sizeof b, "%s0%llo", v < 0 ? "-" : "", (unsigned long long)(v < 0 ? -v : v));
                return b;
            }
        }
    }
    std::string scalar() {
        if (in.ConsumeBool()) return "$" + std::to_string(in.ConsumeIntegralInRange(0, 32));
        const auto& regs = rsp::SCALAR_REGS;
        return regs[in.ConsumeIntegralInRange<size_t>(0, std::size(regs) - 1)].name;
    }
    std::string cop0() {
        if (in.ConsumeBool()) return "$" + std::to_string(in.ConsumeIntegralInRange(0, 32));
        return rsp::COP0_REGS[in.ConsumeIntegralInRange<size_t>(0, std::size(rsp::COP0_REGS) - 1)].name;
    }
    std::string vector() {
        static const char* const prefixes[] = {"ve", "v", "$"};
        return prefixes[in.ConsumeIntegralInRange(0, 2)] + std::to_string(in.ConsumeIntegralInRange(0, 32));
    }
    std::string index(int hi) { return "[" + std::to_string(in.ConsumeIntegralInRange(0, hi)) + "]"; }
    std::string label() {
        static const char* const names[] = {"start", "middle", "end", "ADDRESS_START"};
        return names[in.ConsumeIntegralInRange(0, 3)];
    }
    std::string immediate(bool is_signed) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: return "%hi(" + label() + ")";
            case 1: return "%lo(" + (in.ConsumeBool() ? label() : number(0, 0x7FFFFFFF)) + ")";
            default: return is_signed ? number(-32768, 32767) : number(0, 65535);
        }
    }
    std::string target() { return in.ConsumeBool() ? label() : number(-0x100, 0x4000000); }

    std::string operands(form f, int shift) {
        const std::string c = ", ";
        switch (f) {
            case form::special_empty: return in.ConsumeBool() ? "" : "anything";
            case form::special_rd_rt_s: return scalar() + c + scalar() + c + number(0, 31);
            case form::special_rd_rt_rs:
            case form::special_rd_rs_rt: return scalar() + c + scalar() + c + scalar();
            case form::special_rs: return scalar();
            case form::special_rs_rd: return in.ConsumeBool() ? scalar() : scalar() + c + scalar();
            case form::rs_branch: return scalar() + c + target();
            case form::main_jump: return target();
            case form::main_rs_rt_branch: return scalar() + c + scalar() + c + target();
            case form::main_rt_rs_imm: return scalar() + c + scalar() + c + immediate(true);
            case form::main_rt_rs_uimm: return scalar() + c + scalar() + c + immediate(false);
            case form::main_rt_uimm: return scalar() + c + immediate(false);
            case form::main_rt_imm_rs: return scalar() + c + immediate(false) + c + scalar();
            case form::cop0_rt_c0rd: return scalar() + c + cop0();
            case form::cop2_rt_vrd_dest: return scalar() + c + vector() + index(31);
            case form::cop2_rt_flag: return scalar() + c + "FLAG" + std::to_string(in.ConsumeIntegralInRange(0, 32));
            case form::cop2v_vl_s1_s2_el: return vector() + c + vector() + c + vector() + index(15);
            case form::cop2v_vl_accum: {
                static const char* const slices[] = {"ACCUM_H", "ACCUM_M", "ACCUM_L"};
                return vector() + c + (in.ConsumeBool() ? slices[in.ConsumeIntegralInRange(0, 2)] : number(0, 15));
            }
            case form::cop2v_vl_8_s2_8: return vector() + index(7) + c + vector() + index(7);
            case form::cop2_loadstore: {
                const int64_t unit = int64_t(1) << shift;
                const int64_t units = in.ConsumeIntegralInRange<int64_t>(-64, 64);
                return vector() + index(15) + c + std::to_string(units * unit) + "(" + scalar() + ")";
            }
            case form::unknown:
            case form::count: break;
        }
        return "";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint32_t starts[] = {0x80, 0x04001000, 0xA4001000, 0, 0xFFFFFF00};
    const uint32_t pc = in.ConsumeBool() ? starts[in.ConsumeIntegralInRange<size_t>(0, 4)]
                                         : in.ConsumeIntegral<uint32_t>() & ~3u;
    std::vector<const rsp::op_row*> rows;
    for (const rsp::op_row& r : rsp::op_rows())
        if (r.assembles()) rows.push_back(&r);

    line_maker make{in};
    std::string source = "start:\n";
    const int count = in.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < count; ++i) {
        const rsp::op_row& r = *rows[in.ConsumeIntegralInRange<size_t>(0, rows.size() - 1)];
        const int shift = rsp::ls_shift(rsp::RDREG(r.match));
        source += std::string(r.mnemonic) + " " + make.operands(r.kind, shift) + "\n";
        if (i == count / 2) source += "middle:\n";
    }
    source += "end:\n";

    std::vector<uint8_t> image;
    std::string messages;
    const int64_t n = kovel::kovel_file(pc, source, "fuzz.s", image, nullptr, nullptr, messages);
    if (n < 0) return 0;
    if (n != int64_t(count) * 4) __builtin_trap();
    for (int64_t off = 0; off < n; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        const uint32_t word = rsp::U32(&image[size_t(off)]);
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
