// Whether a word's line in the assembler's own syntax gives the word back.
// The decision follows the instruction table: the rows the assembler knows,
// the bits each row reads, and, for every part of its operands, the values
// the assembler writes (the part's range) and, for a branch or jump target,
// whether some operand text reaches it.
#include <array>
#include <utility>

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
    const uint32_t field = JUMP_INDEX(op);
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

bool target_operand(part_syntax target, const label_set* labels, uint32_t pc, uint32_t op, target_text& t) {
    return target == part_syntax::jump ? jump_operand(labels, pc, op, t) : branch_operand(labels, pc, op, t);
}

}  // namespace

void put_source_target(piece_writer& w, part_syntax target, const label_set* labels, uint32_t pc, uint32_t op) {
    target_text t;
    if (!target_operand(target, labels, pc, op, t)) return;
    if (t.label != sym_type::unknown)
        w.label(*labels, t.label, t.number);
    else
        w.int32(t.number);
}

namespace {

// The checks of writes_back for one row of the table, its operand kinds and
// parts known when it is compiled: each part's field, range and bias are
// constants, and the operand loops are unrolled.
template <operand K, size_t J>
[[gnu::always_inline]] inline bool part_writes_back(uint32_t pc, uint32_t op, const label_set* labels) {
    constexpr operand_part p = kind_of(K).part[J];
    if (!p.takes(p.value_in(op))) return false;
    if constexpr (p.syntax == part_syntax::branch || p.syntax == part_syntax::jump) {
        target_text t;
        return target_operand(p.syntax, labels, pc, op, t);
    }
    return true;
}

template <operand K>
[[gnu::always_inline]] inline bool operand_writes_back(uint32_t pc, uint32_t op, const label_set* labels) {
    constexpr operand_kind k = kind_of(K);
    static_assert(k.part_count <= 2);
    if constexpr (k.part_count == 0)
        return true;
    else if constexpr (k.part_count == 1)
        return part_writes_back<K, 0>(pc, op, labels);
    else
        return part_writes_back<K, 0>(pc, op, labels) && part_writes_back<K, 1>(pc, op, labels);
}

template <size_t R>
bool row_writes_back(uint32_t pc, uint32_t op, const label_set* labels) {
    constexpr const decode_row& row = RSP_OPS[R];
    constexpr operand_list ops = row.ops;
    if constexpr (!row.assembles()) {
        return false;
    } else {
        constexpr uint32_t read = row.read_mask();
        if ((op & ~read) != 0) return false;
        return [&]<size_t... I>(std::index_sequence<I...>) {
            return (operand_writes_back<ops.kind[I]>(pc, op, labels) && ...);
        }(std::make_index_sequence<ops.count>{});
    }
}

using row_check = bool (*)(uint32_t pc, uint32_t op, const label_set* labels);

template <size_t... R>
constexpr std::array<row_check, RSP_OP_COUNT> row_checks(std::index_sequence<R...>) {
    return {&row_writes_back<R>...};
}
constexpr std::array<row_check, RSP_OP_COUNT> ROW_CHECKS = row_checks(std::make_index_sequence<RSP_OP_COUNT>{});

}  // namespace

bool writes_back(const decode_row& row, uint32_t pc, uint32_t op, const label_set* labels) {
    return ROW_CHECKS[size_t(&row - RSP_OPS)](pc, op, labels);
}

bool dunvik_source(line_buffer& line, uint32_t pc, uint32_t op, const label_set* labels) {
    const decode_row& row = find_row(op);
    if (!writes_back(row, pc, op, labels)) return false;
    line.clear();
    line.end_at(line.text + write_line(line.text, row, pc, op, labels, syntax::source));
    return true;
}

}  // namespace dunvik
