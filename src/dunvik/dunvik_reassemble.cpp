// Lines in the assembler's own syntax, and the decision whether a word's
// line gives the word back. The decision follows the instruction table:
// the rows the assembler knows and the bits each row reads; what is left
// are the operand ranges the assembler's encoders accept.
#include "dunvik.h"

namespace dunvik {

using namespace rsp;

namespace {

// The operand that reaches a branch or jump target: a label with a line in
// the listing, or a number.
struct target_text {
    sym_type label = sym_type::unknown;  // the kind of the label at `number`, if any
    uint32_t number = 0;
};

bool branch_operand(const label_set* labels, uint32_t pc, uint32_t op, target_text& t) {
    const uint32_t target = BRANCH_TARGET(pc, op);
    if (target & 3u) return false;  // the assembler takes word addresses only
    t.label = labels ? labels->listed_at(target) : sym_type::unknown;
    t.number = target;
    return true;
}

// A jump keeps bits 27-2 of its target: the target with those bits either
// lies below 0x4000000 or in the region of the delay slot.
bool jump_operand(const label_set* labels, uint32_t pc, uint32_t op, target_text& t) {
    const uint32_t slot = pc + 4u;
    const uint32_t field = UIMM26(op);
    const uint32_t candidates[] = {(slot & JUMP_REGION_BITS) | (field << 2), field << 2};
    bool found = false;
    for (uint32_t c : candidates) {
        if (!jump_reaches(slot, c) || jump_field(c) != field) continue;
        if (const sym_type k = labels ? labels->listed_at(c) : sym_type::unknown; k != sym_type::unknown) {
            t.label = k;
            t.number = c;
            return true;
        }
        if (!found) t.number = c;
        found = true;
    }
    return found;
}

bool target_operand(const decode_row& r, const label_set* labels, uint32_t pc, uint32_t op, target_text& t) {
    return r.kind == form::main_jump ? jump_operand(labels, pc, op, t) : branch_operand(labels, pc, op, t);
}

}  // namespace

void put_source_target(line_buffer& line, const decode_row& row, const label_set* labels, uint32_t pc, uint32_t op) {
    target_text t;
    if (!target_operand(row, labels, pc, op, t)) return;
    if (t.label != sym_type::unknown)
        line.put_label(t.label, t.number);
    else
        line.put_int32(t.number);
}

bool dunvik_source(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels) {
    const decode_row& r = find_row(op);
    if (!r.assembles() || (op & ~r.read_mask()) != 0) return false;
    target_text t;
    switch (r.kind) {
        case form::cop2v_vl_8_s2_8:
            // The assembler writes 8 + the source lane.
            if (EL(op) < EL_SINGLE_LANE) return false;
            break;
        case form::cop2_loadstore:
            if (-VOFFSET(op) > LS_OFFSET_UNITS_MAX) return false;
            break;
        case form::rs_branch:
        case form::main_rs_rt_branch:
        case form::main_jump:
            if (!target_operand(r, labels, pc, op, t)) return false;
            break;
        default:
            break;
    }
    return dunvik_one(line, pc, op, labels, syntax::source) == 0;
}

}  // namespace dunvik
