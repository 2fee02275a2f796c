// The trace lines that the debug assembler writes while it evaluates jump
// targets, branch offsets and %hi/%lo operands, and their absence from the
// release assembler.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string kovel_dbg = KOVEL_DBG_BIN;

// The standard error text of the debug assembler without the lines that do
// not come from the operand evaluators; the hi/lo trace's source position
// (file and line of the trace statement) is replaced by "POS".
std::string operand_traces(const std::string& err) {
    static const std::regex hilo("^DEBUG:[^:]*kovel_operands\\.cpp:[0-9]+:hi/lo of symbol ");
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("first_pass()", 0) == 0) continue;
        out += std::regex_replace(line, hilo, "DEBUG:POS:hi/lo of symbol ") + "\n";
    }
    return out;
}

TEST(KovelOperandTraces, DebugAssemblerTracesEvaluations) {
    temp_dir d;
    d.write("t.s",
            "start:\n"
            "\tj start\n"
            "\tbeq zero, zero, start\n"
            "\tlui t0, %hi(start)\n"
            "\taddiu t0, t0, %lo(start)\n"
            "\tbgez t0, 0x80\n"
            "\tori t0, t0, 5\n");  // a plain immediate: no trace
    program_result p = run_program(kovel_dbg, {"-o", "out.bin", "t.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(operand_traces(p.err),
              "(80)compute_tgt( start ) = 0x00000080\n"
              "(84)compute_branch( start ) = 0xfffffff8 ( before shift)\n"
              "DEBUG:POS:hi/lo of symbol `start'\n"
              "DEBUG:POS:hi/lo of symbol `start'\n"
              "(90)compute_branch( 0x80 ) = 0xffffffec ( before shift)\n");

    p = run_program(kovel, {"-o", "out.bin", "t.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
}

TEST(KovelOperandTraces, ErrorReportContinuesAnOpenTraceLine) {
    struct row {
        const char* line;
        const char* err;  // from the trace on
    };
    const row rows[] = {
        {"j nowhere",
         "(80)compute_tgt( nowhere ) = kovel:t.s:1: `j nowhere' Error assembling:\n`nowhere' is not a valid target\n"},
        {"jal 0x4000000",
         "(80)compute_tgt( 0x4000000 ) = kovel:t.s:1: `jal 0x4000000' Error assembling:\n"
         "Target `0x4000000' out of range\n\n"},
        {"j 0x1002",  // the trace line is closed before the alignment check
         "(80)compute_tgt( 0x1002 ) = 0x00001002\nkovel:t.s:1: `j 0x1002' Error assembling:\n"
         "Unaligned jump target `0x1002'\n"},
        {"beq zero, zero, 0x82",
         "(80)compute_branch( 0x82 ) = kovel:t.s:1: `beq zero, zero, 0x82' Error assembling:\n"
         "Unaligned branch target `0x82'\n"},
        {"bne t0, t1, 0x20084",
         "(80)compute_branch( 0x20084 ) = 0x00020000 ( before shift)\n"
         "kovel:t.s:1: `bne t0, t1, 0x20084' Error assembling:\nBranch target `0x20084' out of range\n"},
        {"lui t0, %hi(nowhere)",
         "DEBUG:POS:hi/lo of symbol `nowhere'\n"
         "kovel:t.s:1: `lui t0, %hi(nowhere)' Error assembling:\n`%hi(nowhere)' is not a valid immediate value\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        temp_dir d;
        d.write("t.s", std::string(r.line) + "\n");
        program_result p = run_program(kovel_dbg, {"-o", "out.bin", "t.s"}, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(operand_traces(p.err), r.err);
    }
}

}  // namespace
