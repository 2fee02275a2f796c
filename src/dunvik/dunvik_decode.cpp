// The decode table, the scalar decoder, the line and number formats, and the
// buffer loop that writes the listing.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "dunvik.h"
#include "text_append.h"

namespace dunvik {

using namespace rsp;

const char* const reg[32] = {
    "r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra",
};

namespace {

// ---- the table ---------------------------------------------------------------

// The operand fields each form prints.
constexpr uint32_t operand_bits(form f) {
    switch (f) {
        case form::none: return 0;
        case form::rd_rt_sa: return F_RD.bits() | F_RT.bits() | F_SA.bits();
        case form::rd_rt_rs:
        case form::rd_rs_rt: return F_RD.bits() | F_RT.bits() | F_RS.bits();
        case form::rs: return F_RS.bits();
        case form::jalr: return F_RS.bits() | F_RD.bits();
        case form::rs_branch: return F_RS.bits() | F_IMM.bits();
        case form::jump: return F_TARGET.bits();
        case form::rs_rt_branch:
        case form::rt_rs_simm:
        case form::rt_rs_uimm:
        case form::rt_simm_rs: return F_RS.bits() | F_RT.bits() | F_IMM.bits();
        case form::rt_uimm: return F_RT.bits() | F_IMM.bits();
        case form::c0_move:
        case form::c2_ctrl: return F_RT.bits() | F_RD.bits();
        case form::c2_move: return F_RT.bits() | F_RD.bits() | F_SA.bits();
        case form::v_3op: return F_VD.bits() | F_VS1.bits() | F_VS2.bits() | F_EL.bits();
        case form::v_saw: return F_VD.bits() | F_EL.bits();
        case form::v_lane: return F_VD.bits() | F_VS1_LANE.bits() | F_VS2.bits() | F_EL.bits();
        case form::v_ls: return F_RT.bits() | F_DEL.bits() | F_OFFSET.bits() | F_RS.bits();
        case form::unknown: return 0xFFFFFFFFu;
    }
    return 0xFFFFFFFFu;
}

constexpr decode_row row(const char* m, form f, uint32_t mask, uint32_t value) {
    return decode_row{m, f, mask, value, mask | operand_bits(f)};
}
constexpr decode_row special(const char* m, uint32_t fn, form f) {
    return row(m, f, F_OP.bits() | F_FUNCT.bits(), OPSPEC(OP_SPECIAL) | MKFUNCT(fn));
}
constexpr decode_row regimm(const char* m, uint32_t rt) {
    return row(m, form::rs_branch, F_OP.bits() | F_RT.bits(), OPSPEC(OP_REGIMM) | MKRT(rt));
}
constexpr decode_row main_op(const char* m, uint32_t op, form f) { return row(m, f, F_OP.bits(), OPSPEC(op)); }
constexpr decode_row cop_move(const char* m, uint32_t op, uint32_t rs, form f) {
    return row(m, f, F_OP.bits() | F_RS.bits(), OPSPEC(op) | MKRS(rs));
}
constexpr decode_row vector(const char* m, uint32_t fn, form f = form::v_3op) {
    return row(m, f, F_OP.bits() | F_VOP.bits() | F_FUNCT.bits(), OPSPEC(OP_COP2) | F_VOP.pack(1) | MKFUNCT(fn));
}
constexpr decode_row vector_ls(const char* m, uint32_t op, uint32_t subop) {
    return row(m, form::v_ls, F_OP.bits() | F_RD.bits(), OPSPEC(op) | MKRD(subop));
}

// Rows that share a selector (the all-zero word and sll) stand together,
// the narrower first. The unrecognised-word rows close the table.
constexpr decode_row ROWS[] = {
    row("nop", form::none, 0xFFFFFFFFu, 0),
    special("sll", FN_SLL, form::rd_rt_sa),
    special("srl", FN_SRL, form::rd_rt_sa),
    special("sra", FN_SRA, form::rd_rt_sa),
    special("sllv", FN_SLLV, form::rd_rt_rs),
    special("srlv", FN_SRLV, form::rd_rt_rs),
    special("srav", FN_SRAV, form::rd_rt_rs),
    special("jr", FN_JR, form::rs),
    special("jalr", FN_JALR, form::jalr),
    special("break", FN_BREAK, form::none),
    special("add", FN_ADD, form::rd_rs_rt),
    special("addu", FN_ADDU, form::rd_rs_rt),
    special("sub", FN_SUB, form::rd_rs_rt),
    special("subu", FN_SUBU, form::rd_rs_rt),
    special("and", FN_AND, form::rd_rs_rt),
    special("or", FN_OR, form::rd_rs_rt),
    special("xor", FN_XOR, form::rd_rs_rt),
    special("nor", FN_NOR, form::rd_rs_rt),
    special("slt", FN_SLT, form::rd_rs_rt),
    special("sltu", FN_SLTU, form::rd_rs_rt),

    regimm("bltz", RI_BLTZ),
    regimm("bgez", RI_BGEZ),
    regimm("bltzal", RI_BLTZAL),
    regimm("bgezal", RI_BGEZAL),

    main_op("j", OP_J, form::jump),
    main_op("jal", OP_JAL, form::jump),
    main_op("beq", OP_BEQ, form::rs_rt_branch),
    main_op("bne", OP_BNE, form::rs_rt_branch),
    main_op("blez", OP_BLEZ, form::rs_branch),
    main_op("bgtz", OP_BGTZ, form::rs_branch),
    main_op("addi", OP_ADDI, form::rt_rs_simm),
    main_op("addiu", OP_ADDIU, form::rt_rs_simm),
    main_op("slti", OP_SLTI, form::rt_rs_simm),
    main_op("sltiu", OP_SLTIU, form::rt_rs_simm),
    main_op("andi", OP_ANDI, form::rt_rs_uimm),
    main_op("ori", OP_ORI, form::rt_rs_uimm),
    main_op("xori", OP_XORI, form::rt_rs_uimm),
    main_op("lui", OP_LUI, form::rt_uimm),
    main_op("lb", OP_LB, form::rt_simm_rs),
    main_op("lh", OP_LH, form::rt_simm_rs),
    main_op("lw", OP_LW, form::rt_simm_rs),
    main_op("lbu", OP_LBU, form::rt_simm_rs),
    main_op("lhu", OP_LHU, form::rt_simm_rs),
    main_op("sb", OP_SB, form::rt_simm_rs),
    main_op("sh", OP_SH, form::rt_simm_rs),
    main_op("sw", OP_SW, form::rt_simm_rs),

    cop_move("mfc0", OP_COP0, C0_MFC0, form::c0_move),
    cop_move("mtc0", OP_COP0, C0_MTC0, form::c0_move),
    cop_move("mfc2", OP_COP2, C2_MFC2, form::c2_move),
    cop_move("cfc2", OP_COP2, C2_CFC2, form::c2_ctrl),
    cop_move("mtc2", OP_COP2, C2_MTC2, form::c2_move),
    cop_move("ctc2", OP_COP2, C2_CTC2, form::c2_ctrl),

    vector("vmulf", VF_VMULF),
    vector("vmulu", VF_VMULU),
    vector("vrndp", VF_VRNDP),
    vector("vmulq", VF_VMULQ),
    vector("vmudl", VF_VMUDL),
    vector("vmudm", VF_VMUDM),
    vector("vmudn", VF_VMUDN),
    vector("vmudh", VF_VMUDH),
    vector("vmacf", VF_VMACF),
    vector("vmacu", VF_VMACU),
    vector("vrndn", VF_VRNDN),
    vector("vmacq", VF_VMACQ),
    vector("vmadl", VF_VMADL),
    vector("vmadm", VF_VMADM),
    vector("vmadn", VF_VMADN),
    vector("vmadh", VF_VMADH),
    vector("vadd", VF_VADD),
    vector("vsub", VF_VSUB),
    vector("vsut???", VF_VSUT, form::none),
    vector("vabs", VF_VABS),
    vector("vaddc", VF_VADDC),
    vector("vsubc", VF_VSUBC),
    vector("vsaw", VF_VSAW, form::v_saw),
    vector("vlt", VF_VLT),
    vector("veq", VF_VEQ),
    vector("vne", VF_VNE),
    vector("vge", VF_VGE),
    vector("vcl", VF_VCL),
    vector("vch", VF_VCH),
    vector("vcr", VF_VCR),
    vector("vmrg", VF_VMRG),
    vector("vand", VF_VAND),
    vector("vnand", VF_VNAND),
    vector("vor", VF_VOR),
    vector("vnor", VF_VNOR),
    vector("vxor", VF_VXOR),
    vector("vnxor", VF_VNXOR),
    vector("vrcp", VF_VRCP, form::v_lane),
    vector("vrcpl", VF_VRCPL, form::v_lane),
    vector("vrcph", VF_VRCPH, form::v_lane),
    vector("vmov", VF_VMOV, form::v_lane),
    vector("vrsq", VF_VRSQ, form::v_lane),
    vector("vrsql", VF_VRSQL, form::v_lane),
    vector("vrsqh", VF_VRSQH, form::v_lane),
    vector("vnop", VF_VNOP, form::none),

    vector_ls("lbv", OP_LWC2, LS_BV),
    vector_ls("lsv", OP_LWC2, LS_SV),
    vector_ls("llv", OP_LWC2, LS_LV),
    vector_ls("ldv", OP_LWC2, LS_DV),
    vector_ls("lqv", OP_LWC2, LS_QV),
    vector_ls("lrv", OP_LWC2, LS_RV),
    vector_ls("lpv", OP_LWC2, LS_PV),
    vector_ls("luv", OP_LWC2, LS_UV),
    vector_ls("lhv", OP_LWC2, LS_HV),
    vector_ls("lfv", OP_LWC2, LS_FV),
    vector_ls("lwv", OP_LWC2, LS_WV),
    vector_ls("ltv", OP_LWC2, LS_TV),
    vector_ls("sbv", OP_SWC2, LS_BV),
    vector_ls("ssv", OP_SWC2, LS_SV),
    vector_ls("slv", OP_SWC2, LS_LV),
    vector_ls("sdv", OP_SWC2, LS_DV),
    vector_ls("sqv", OP_SWC2, LS_QV),
    vector_ls("srv", OP_SWC2, LS_RV),
    vector_ls("spv", OP_SWC2, LS_PV),
    vector_ls("suv", OP_SWC2, LS_UV),
    vector_ls("shv", OP_SWC2, LS_HV),
    vector_ls("sfv", OP_SWC2, LS_FV),
    vector_ls("swv", OP_SWC2, LS_WV),
    vector_ls("stv", OP_SWC2, LS_TV),

    // Unrecognised words, by group.
    row("// ? (COP0)", form::unknown, F_OP.bits(), OPSPEC(OP_COP0)),
    row("// ? (COP2)", form::unknown, F_OP.bits() | F_VOP.bits(), OPSPEC(OP_COP2)),
    row("// ? (VECTOR OP)", form::unknown, F_OP.bits() | F_VOP.bits(), OPSPEC(OP_COP2) | F_VOP.pack(1)),
    row("// ? (LWC2)", form::unknown, F_OP.bits(), OPSPEC(OP_LWC2)),
    row("// ? (SWC2)", form::unknown, F_OP.bits(), OPSPEC(OP_SWC2)),
    row("// ?", form::unknown, 0, 0),
};
constexpr size_t ROW_COUNT = sizeof ROWS / sizeof ROWS[0];
static_assert(ROW_COUNT < 255);

constexpr uint32_t OP_COUNT = F_OP.mask() + 1;
constexpr uint32_t FUNCT_COUNT = F_FUNCT.mask() + 1;
// Keys below FUNCT_COUNT select inside a group by its selector field; vector
// operations are keyed FUNCT_COUNT + function.
constexpr uint32_t KEY_COUNT = 2 * FUNCT_COUNT;

// The selector of a word inside its opcode's group.
constexpr uint32_t group_key(uint32_t w) {
    switch (OPCODE(w)) {
        case OP_SPECIAL: return FUNCT(w);
        case OP_REGIMM: return RTREG(w);
        case OP_COP0: return RSREG(w);
        case OP_COP2: return IS_VECTOR_OP(w) ? FUNCT_COUNT + FUNCT(w) : RSREG(w);
        case OP_LWC2:
        case OP_SWC2: return RDREG(w);
        default: return 0;
    }
}

constexpr bool selects(const decode_row& r, uint32_t w) { return (w & r.select_mask) == r.select_value; }

// The unrecognised-word row of a word's group.
constexpr size_t fallback_row(uint32_t w) {
    for (size_t i = 0; i < ROW_COUNT; ++i)
        if (ROWS[i].kind == form::unknown && selects(ROWS[i], w)) return i;
    return ROW_COUNT - 1;
}

constexpr uint8_t NO_ROW = 0xFF;

// For every opcode and key: the first row with that selector, or NO_ROW.
struct row_index {
    uint8_t first[OP_COUNT][KEY_COUNT];
    uint8_t fallback[OP_COUNT][2];  // by the vector bit
};

constexpr row_index build_index() {
    row_index ix{};
    for (auto& keys : ix.first)
        for (auto& k : keys) k = NO_ROW;
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        const decode_row& r = ROWS[i];
        if (r.kind == form::unknown) continue;
        uint8_t& slot = ix.first[OPCODE(r.select_value)][group_key(r.select_value)];
        if (slot == NO_ROW) slot = uint8_t(i);
    }
    for (uint32_t op = 0; op < OP_COUNT; ++op)
        for (uint32_t v = 0; v < 2; ++v) ix.fallback[op][v] = uint8_t(fallback_row(OPSPEC(op) | F_VOP.pack(v)));
    return ix;
}

constexpr row_index INDEX = build_index();

constexpr size_t lookup(uint32_t w) {
    const uint32_t op = OPCODE(w);
    const uint32_t key = group_key(w);
    size_t i = INDEX.first[op][key];
    if (i != NO_ROW) {
        // Rows of one selector stand together.
        for (; i < ROW_COUNT && ROWS[i].kind != form::unknown && OPCODE(ROWS[i].select_value) == op &&
               group_key(ROWS[i].select_value) == key;
             ++i)
            if (selects(ROWS[i], w)) return i;
    }
    return INDEX.fallback[op][F_VOP.get(w)];
}

// Every row is found by its selector with all its operand bits set.
constexpr bool rows_reachable() {
    for (size_t i = 0; i < ROW_COUNT; ++i) {
        const decode_row& r = ROWS[i];
        if (r.kind != form::unknown && lookup(r.select_value | (r.read_mask & ~r.select_mask)) != i) return false;
    }
    return true;
}
static_assert(rows_reachable());

}  // namespace

std::span<const decode_row> decode_rows() { return {ROWS, ROW_COUNT}; }

const decode_row& find_row(uint32_t word) { return ROWS[lookup(word)]; }

// ---- output machinery -----------------------------------------------------------

namespace {

// Appends to a line, cutting what does not fit.
struct line_writer {
    line_buffer& line;

    void put(char c) {
        if (line.len < LINE_TEXT_MAX) line.text[line.len++] = c;
    }
    void put(const char* s, size_t n) {
        n = std::min(n, LINE_TEXT_MAX - line.len);
        std::memcpy(line.text + line.len, s, n);
        line.len += n;
    }
    void pad(char c, size_t n) {
        while (n-- > 0) put(c);
    }
};

}  // namespace

// The decoders' formats use a small part of printf: the conversions s, c, u,
// x and X with the flags "-", "#" and "0" and a width. This formats them
// directly, as printf would, without the C library's general machinery.
void line_buffer::print(const char* fmt, ...) {
    line_writer w{*this};
    va_list ap;
    va_start(ap, fmt);
    for (const char* f = fmt; *f; ++f) {
        if (*f != '%') {
            w.put(*f);
            continue;
        }
        bool left = false, alt = false, zero = false;
        for (++f; *f == '-' || *f == '#' || *f == '0'; ++f) {
            left |= *f == '-';
            alt |= *f == '#';
            zero |= *f == '0';
        }
        size_t width = 0;
        for (; *f >= '0' && *f <= '9'; ++f) width = width * 10 + size_t(*f - '0');
        char digits[16];
        const char* body = digits;
        size_t n = 0;
        const char* prefix = "";
        switch (*f) {
            case 's':
                body = va_arg(ap, const char*);
                n = std::strlen(body);
                zero = false;
                break;
            case 'c':
                digits[0] = char(va_arg(ap, int));
                n = 1;
                zero = false;
                break;
            case 'u':
            case 'x':
            case 'X': {
                unsigned v = va_arg(ap, unsigned);
                const unsigned base = *f == 'u' ? 10 : 16;
                const char* set = *f == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                char* end = digits + sizeof digits;
                char* p = end;
                do {
                    *--p = set[v % base];
                    v /= base;
                } while (v);
                if (alt && base == 16 && !(p == end - 1 && *p == '0')) prefix = "0x";
                body = p;
                n = size_t(end - p);
                break;
            }
            case '%':
                w.put('%');
                continue;
            default:  // not a format of ours: stop rather than guess
                va_end(ap);
                return;
        }
        const size_t plen = std::strlen(prefix);
        const size_t fill = width > n + plen ? width - n - plen : 0;
        if (left) {
            w.put(prefix, plen);
            w.put(body, n);
            w.pad(' ', fill);
        } else if (zero) {
            w.put(prefix, plen);
            w.pad('0', fill);
            w.put(body, n);
        } else {
            w.pad(' ', fill);
            w.put(prefix, plen);
            w.put(body, n);
        }
    }
    va_end(ap);
    text[len] = '\0';
}

void signed_imm16(line_buffer& line, int32_t v) {
    if (v < 0)
        line.print("-0x%04x", unsigned(-int64_t(v)));
    else
        line.print("0x%04x", unsigned(v));
}

void label_get(line_buffer& line, const label_set* labels, uint32_t addr) {
    if (labels) {
        if (const symbol* s = labels->at(addr)) {
            line.print("%s", s->name.c_str());
            return;
        }
    }
    line.print("0x%08X", addr);
}

// ---- the scalar decoder -----------------------------------------------------------

int dunvik_one(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels) {
    line.clear();
    const decode_row& r = find_row(op);
    const char* m = r.mnemonic;
    const char* rs = reg[RSREG(op)];
    const char* rt = reg[RTREG(op)];
    const char* rd = reg[RDREG(op)];
    switch (r.kind) {
        case form::none:
            line.print("%s", m);
            break;
        case form::rd_rt_sa:
            line.print("%-7s%s, %s, %u", m, rd, rt, SHIFT(op));
            break;
        case form::rd_rt_rs:
            line.print("%-7s%s, %s, %s", m, rd, rt, rs);
            break;
        case form::rs:
            line.print("%-7s%s", m, rs);
            break;
        case form::jalr:
            // The jump register first, then the link register unless it is ra.
            if (RDREG(op) == REG_LINK)
                line.print("%-7s%s", m, rs);
            else
                line.print("%-7s%s, %s", m, rs, rd);
            break;
        case form::rd_rs_rt:
            line.print("%-7s%s, %s, %s", m, rd, rs, rt);
            break;
        case form::rs_branch:
            line.print("%-7s%s, ", m, rs);
            label_get(line, labels, BRANCH_TARGET(pc, op));
            break;
        case form::jump:
            line.print("%-7s", m);
            label_get(line, labels, labels ? labels->jump_lands(JUMP_TARGET(op)) : JUMP_TARGET(op));
            break;
        case form::rs_rt_branch:
            line.print("%-7s%s, %s, ", m, rs, rt);
            label_get(line, labels, BRANCH_TARGET(pc, op));
            break;
        case form::rt_rs_simm:
            line.print("%-7s%s, %s, ", m, rt, rs);
            signed_imm16(line, SIMM16(op));
            break;
        case form::rt_rs_uimm:
            line.print("%-7s%s, %s, 0x%04X", m, rt, rs, UIMM16(op));
            break;
        case form::rt_uimm:
            line.print("%-7s%s, 0x%04X", m, rt, UIMM16(op));
            break;
        case form::rt_simm_rs:
            line.print("%-7s%s, ", m, rt);
            signed_imm16(line, SIMM16(op));
            line.print("(%s)", rs);
            break;
        case form::unknown:
            line.print("%s (%#08x)", m, op);
            return 1;
        default:
            disasm_cop(line, r, op);
            break;
    }
    return 0;
}

// ---- the buffer loop ---------------------------------------------------------------

namespace {

// One run over an image: the labels, the open function span and the sink.
struct listing {
    const label_set& labels;
    listing_sink& out;
    const std::string* func_curr = nullptr;

    void put(const std::string& s) { out.text.append(s); }
    void put(const char* s) { out.text.append(s); }

    // The label lines and function directives in front of the word at `addr`.
    void label_do(uint32_t addr) {
        const symbol* s = labels.at(addr);
        if (!s) return;
        if (s->type == sym_type::func) {
            if (func_curr) {
                put("\t.end ");
                put(*func_curr);
                put("\n\n");
            }
            func_curr = &s->name;
            put("\t.globl ");
            put(s->name);
            put("\n\t.ent ");
            put(s->name);
            put("\n\n");
        }
        put(s->name);
        put(":\n");
    }

    // Closes the span still open at the end.
    void label_end() {
        if (!func_curr) return;
        put("\n\t.end ");
        put(*func_curr);
        put("\n");
        func_curr = nullptr;
    }

    void flush_line() {
        if (!out.tty) return;
        std::fwrite(out.text.data(), 1, out.text.size(), out.tty);
        std::fflush(out.tty);
        out.text.clear();
    }
};

}  // namespace

void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out) {
    label_set labels(pc, size);
    labels.rsp_get_labels(buff);
    listing run{labels, out};
    if (!out.tty) out.text.reserve(out.text.size() + size * 8 + labels.count() * 48);

    line_buffer line;
    const size_t whole = size - size % 4;
    for (size_t off = 0; off < whole; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        run.label_do(addr);
        dunvik_one(line, addr, U32(buff + off), &labels);
        out.text.push_back('\t');
        out.text.append(line.text, line.len);
        out.text.push_back('\n');
        run.flush_line();
    }
    if (whole < size) {
        // The bytes after the last whole word, one at a time.
        run.label_do(pc + uint32_t(whole));
        for (size_t off = whole; off < size; ++off) appendf(out.text, "\t.byte 0x%02X\n", buff[off]);
        run.flush_line();
    }
    run.label_end();
    run.flush_line();
}

}  // namespace dunvik
