// The benchmark inputs, generated deterministically from a seed, with the
// rows of the instruction table picked by their operand kinds and every line
// written by the tests' line maker (tests/support/instruction_text.h):
//
// - a scalar program written twice from one description, once in this
//   assembler's syntax and once in GNU as syntax (which differ in loads and
//   stores, 'lw rt, offset, base' with an unsigned offset here and
//   'lw rt, offset(base)' with a signed one there, and in register names,
//   which GNU gets as numbers): a label every ~8 lines, ALU operations,
//   shifts, immediates, loads and stores, branches to nearby labels, some
//   jumps to any label, comments on their own lines and behind instructions;
// - a vector-heavy program in this assembler's syntax only (GNU as has no
//   vector unit): the same labels, comments and scalar lines for half of the
//   instructions, and for the other half vector operations with elements,
//   vector loads and stores, single-lane operations and moves between the
//   units;
// - an image of random scalar words, about a tenth of them branches.
//
// The generator is a fixed 64-bit mixer, so the inputs are the same on every
// machine and standard library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "instruction_text.h"
#include "rsp_ops.h"

namespace workload {

class random_bits {
public:
    explicit random_bits(uint64_t seed) : state_(seed) {}
    // splitmix64
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included
    int pick(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }
    bool chance(int percent) { return pick(0, 99) < percent; }

private:
    uint64_t state_;
};

struct program {
    std::string kovel;  // this assembler's source
    std::string gnu;    // the same program for GNU as (.set noreorder/noat/nomacro); empty for the vector program
    size_t lines = 0;   // lines of the kovel source
    size_t words = 0;   // instructions, one word each
    // Per instruction, the word it assembles to where no label stands in it.
    std::vector<uint32_t> word;
    std::vector<bool> word_known;
};

namespace detail {

// A share of the instructions, in percent, and the rows it is drawn from.
struct share {
    int percent;
    std::vector<const rsp::op_row*> rows;
};

inline std::vector<const rsp::op_row*> joined(std::initializer_list<std::vector<const rsp::op_row*>> lists) {
    std::vector<const rsp::op_row*> out;
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

// The scalar lines of both programs (100%).
inline std::vector<share> scalar_mix() {
    using namespace rsp::operand_names;
    using testgen::rows_with;
    return {
        {25, rows_with({rd, rs, rt})},        // ALU
        {7, rows_with({rd, rt, sa})},         // shifts
        {9, rows_with({rt, rs, simm16})},     // signed immediates
        {6, rows_with({rt, rs, uimm16})},     // unsigned immediates
        {5, rows_with({rt, uimm16})},         // lui
        {20, rows_with({rt, offset_base})},   // loads and stores
        {10, rows_with({rs, rt, branch})},    // two-register branches, to a nearby label
        {5, rows_with({rs, branch})},         // one-register branches, to a nearby label
        {3, rows_with({target})},             // jumps, to any label
        {3, rows_with({})},                   // no operands
        {7, rows_with({rs})},                 // jr
    };
}

// The vector program: half scalar lines as above, half vector lines.
inline std::vector<share> vector_mix() {
    using namespace rsp::operand_names;
    using testgen::rows_with;
    std::vector<share> mix = scalar_mix();  // 100 of 200
    mix.push_back({60, rows_with({vd, vs, vt_elem})});         // vector operations with an element
    mix.push_back({30, rows_with({vt_index, voffset_base})});  // vector loads and stores
    mix.push_back({4, rows_with({vd_lane, vt_lane})});         // single-lane operations
    mix.push_back({3, rows_with({rt, vreg_index})});           // moves between the units
    mix.push_back({2, rows_with({rt, flag})});                 // control registers
    mix.push_back({1, rows_with({vd, accum})});                // accumulator reads
    return mix;
}

class generator {
public:
    // Rows in `leave_out` are not drawn (nor shares left without rows).
    generator(uint64_t seed, std::vector<share> mix, bool gnu, const std::vector<const rsp::op_row*>& leave_out)
        : rng_(seed), choose_([this](uint64_t n) { return rng_.next() % n; }), gnu_(gnu) {
        for (share& s : mix) {
            std::erase_if(s.rows, [&](const rsp::op_row* r) {
                return std::find(leave_out.begin(), leave_out.end(), r) != leave_out.end();
            });
            if (s.rows.empty()) continue;
            total_ += s.percent;
            mix_.push_back(std::move(s));
        }
    }
    // The chooser draws from this object's own bits.
    generator(const generator&) = delete;
    generator& operator=(const generator&) = delete;

    program run(size_t lines) {
        if (gnu_) out_.gnu = "\t.set noreorder\n\t.set noat\n\t.set nomacro\n\t.text\n\t.globl __start\n__start:\n";
        labels_total_ = int(lines / 8) + 1;
        testgen::text_rules rules;
        rules.gnu = gnu_;
        testgen::line_names names;
        names.target = [this](rsp::part_syntax s) {
            return s == rsp::part_syntax::jump ? "L" + std::to_string(rng_.pick(0, labels_total_ - 1)) : near_label();
        };
        testgen::line_maker maker(choose_, rules, names);
        while (out_.lines < lines) {
            if (label_next_ < labels_total_ && (out_.lines % 8 == 0 || out_.lines + 1 == lines)) {
                label_line();
                continue;
            }
            if (rng_.chance(4)) {
                line("# a comment on a line of its own", "# a comment on a line of its own");
                continue;
            }
            const testgen::line l = maker.make(pick_row(), uint32_t(0x80 + 4 * out_.words));
            ++out_.words;
            out_.word.push_back(l.word);
            out_.word_known.push_back(l.word_known);
            if (rng_.chance(10)) {
                line("\t" + l.text + "\t# note", "\t" + l.gnu + "\t# note");
            } else {
                line("\t" + l.text, "\t" + l.gnu);
            }
        }
        // Every label a jump may name is defined.
        while (label_next_ < labels_total_) label_line();
        return std::move(out_);
    }

private:
    const rsp::op_row& pick_row() {
        int p = rng_.pick(0, total_ - 1);
        for (const share& s : mix_) {
            if (p < s.percent) return *s.rows[size_t(rng_.next() % s.rows.size())];
            p -= s.percent;
        }
        return *mix_.back().rows.front();
    }

    // A label near the one defined next, before or after it.
    std::string near_label() {
        int l = label_next_ + rng_.pick(-3, 3);
        if (l < 0) l = 0;
        if (l >= labels_total_) l = labels_total_ - 1;
        return "L" + std::to_string(l);
    }

    void label_line() {
        const std::string l = std::string("L").append(std::to_string(label_next_++)) + ":";
        line(l, l);
    }

    void line(const std::string& k, const std::string& g) {
        out_.kovel += k;
        out_.kovel += '\n';
        if (gnu_) {
            out_.gnu += g;
            out_.gnu += '\n';
        }
        ++out_.lines;
    }

    random_bits rng_;
    testgen::chooser choose_;
    std::vector<share> mix_;
    bool gnu_;
    int total_ = 0;
    program out_;
    int labels_total_ = 0;
    int label_next_ = 0;  // the label defined next
};

}  // namespace detail

// A scalar program of about `lines` source lines, in both syntaxes, without
// the rows of `leave_out` (those GNU as does not know, say).
inline program scalar_program(size_t lines, uint64_t seed = 1, const std::vector<const rsp::op_row*>& leave_out = {}) {
    return detail::generator(seed, detail::scalar_mix(), true, leave_out).run(lines);
}

// A vector-heavy program of about `lines` source lines, in this assembler's
// syntax.
inline program vector_program(size_t lines, uint64_t seed = 4) {
    return detail::generator(seed, detail::vector_mix(), false, {}).run(lines);
}

// `bytes` bytes of random scalar words (big-endian): ALU, immediates, loads
// and stores, about a tenth branches and a few jumps into the image, which is
// listed from `pc`. Each word is a row's selector with random bits in every
// other field, those its operands do not fill included (as in data, and as
// objdump is given them).
inline std::vector<uint8_t> scalar_image(size_t bytes, uint32_t pc = 0x80, uint64_t seed = 2) {
    using namespace rsp::operand_names;
    using testgen::rows_with;
    const std::vector<const rsp::op_row*> branches = detail::joined({rows_with({rs, rt, branch}), rows_with({rs, branch})});
    const std::vector<const rsp::op_row*> jumps = rows_with({target});
    const std::vector<const rsp::op_row*> alu =
        detail::joined({rows_with({rd, rt, sa}), rows_with({rd, rt, rs}), rows_with({rd, rs, rt})});
    const std::vector<const rsp::op_row*> immediates =
        detail::joined({rows_with({rt, rs, simm16}), rows_with({rt, rs, uimm16}), rows_with({rt, uimm16})});
    const std::vector<const rsp::op_row*> memory = rows_with({rt, offset_base});
    const rsp::operand_part& jump_part = rsp::kind_of(target).part[0];

    random_bits rng(seed);
    std::vector<uint8_t> out(bytes);
    const size_t words = bytes / 4;
    auto one_of = [&](const std::vector<const rsp::op_row*>& rows) -> const rsp::op_row& {
        return *rows[size_t(rng.next() % rows.size())];
    };
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        const int kind = rng.pick(0, 99);
        if (kind >= 10 && kind < 12) {
            const rsp::op_row& r = one_of(jumps);
            const uint32_t to = pc + 4 * uint32_t(rng.next() % words);
            w = r.match | jump_part.f.pack(to >> 2);
        } else {
            const rsp::op_row& r = one_of(kind < 10 ? branches : kind < 45 ? alu : kind < 70 ? immediates : memory);
            w = r.match | (uint32_t(rng.next()) & ~r.mask);
        }
        out[4 * i] = uint8_t(w >> 24);
        out[4 * i + 1] = uint8_t(w >> 16);
        out[4 * i + 2] = uint8_t(w >> 8);
        out[4 * i + 3] = uint8_t(w);
    }
    return out;
}

}  // namespace workload
