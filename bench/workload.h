// The benchmark inputs, generated deterministically from a seed:
//
// - a scalar program written twice from one description, once in this
//   assembler's syntax and once in GNU as syntax (which differ in loads and
//   stores, 'lw rt, offset, base' with an unsigned offset here and
//   'lw rt, offset(base)' with a signed one there, and in register names,
//   which GNU gets as numbers): a label every ~8 lines, ALU operations,
//   immediates, loads and stores, branches to nearby labels, some jumps to
//   any label, comments on their own lines and behind instructions;
// - an image of random scalar words, about a tenth of them branches.
//
// The generator is a fixed 64-bit mixer, so the inputs are the same on every
// machine and standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    std::string gnu;    // the same program for GNU as (.set noreorder/noat/nomacro)
    size_t lines = 0;   // lines of the kovel source
    size_t words = 0;   // instructions, one word each
};

namespace detail {

inline const char* const REG_NAMES[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                          "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                          "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

struct generator {
    random_bits rng;
    program out;
    int labels_total;
    int label_next = 0;  // the label defined next

    std::string reg_k(int r) {
        switch (rng.pick(0, 3)) {
            case 0: return "$" + std::to_string(r);
            case 1: return std::string("$") + REG_NAMES[r];
            default: return REG_NAMES[r];
        }
    }
    static std::string reg_g(int r) { return "$" + std::to_string(r); }

    // A label near the one defined next, before or after it.
    std::string near_label() {
        int l = label_next + rng.pick(-3, 3);
        if (l < 0) l = 0;
        if (l >= labels_total) l = labels_total - 1;
        return "L" + std::to_string(l);
    }

    void instruction(std::string& k, std::string& g) {
        static const char* const alu[] = {"add", "addu", "sub", "subu", "and", "or", "xor", "nor", "slt", "sltu"};
        static const char* const shifts[] = {"sll", "srl", "sra"};
        static const char* const imm_s[] = {"addi", "addiu", "slti", "sltiu"};
        static const char* const imm_u[] = {"andi", "ori", "xori"};
        static const char* const mem[] = {"lb", "lh", "lw", "lbu", "lhu", "sb", "sh", "sw"};
        static const char* const br2[] = {"beq", "bne"};
        static const char* const br1[] = {"blez", "bgtz", "bltz", "bgez"};
        auto one = [&](const char* const* list, int n) { return std::string(list[rng.pick(0, n - 1)]); };
        const int a = rng.pick(0, 31), b = rng.pick(0, 31), c = rng.pick(0, 31);
        const int kind = rng.pick(0, 99);
        char num[32];
        if (kind < 25) {
            std::string m = one(alu, 10);
            k = m + " " + reg_k(a) + ", " + reg_k(b) + ", " + reg_k(c);
            g = m + " " + reg_g(a) + ", " + reg_g(b) + ", " + reg_g(c);
        } else if (kind < 32) {
            std::string m = one(shifts, 3);
            int sa = rng.pick(0, 31);
            k = m + " " + reg_k(a) + ", " + reg_k(b) + ", " + std::to_string(sa);
            g = m + " " + reg_g(a) + ", " + reg_g(b) + ", " + std::to_string(sa);
        } else if (kind < 47) {
            bool s = rng.chance(60);
            std::string m = s ? one(imm_s, 4) : one(imm_u, 3);
            int v = s ? rng.pick(-32768, 32767) : rng.pick(0, 65535);
            if (rng.chance(50) && v >= 0)
                std::snprintf(num, sizeof num, "0x%x", unsigned(v));
            else
                std::snprintf(num, sizeof num, "%d", v);
            k = m + " " + reg_k(a) + ", " + reg_k(b) + ", " + num;
            g = m + " " + reg_g(a) + ", " + reg_g(b) + ", " + std::to_string(v);
        } else if (kind < 52) {
            int v = rng.pick(0, 65535);
            std::snprintf(num, sizeof num, "0x%04x", unsigned(v));
            k = "lui " + reg_k(a) + ", " + num;
            g = "lui " + reg_g(a) + ", " + std::to_string(v);
        } else if (kind < 72) {
            std::string m = one(mem, 8);
            int off = rng.pick(0, 65535);
            int soff = off >= 0x8000 ? off - 0x10000 : off;
            std::snprintf(num, sizeof num, "0x%x", unsigned(off));
            k = m + " " + reg_k(a) + ", " + num + ", " + reg_k(b);
            g = m + " " + reg_g(a) + ", " + std::to_string(soff) + "(" + reg_g(b) + ")";
        } else if (kind < 82) {
            std::string m = one(br2, 2), l = near_label();
            k = m + " " + reg_k(a) + ", " + reg_k(b) + ", " + l;
            g = m + " " + reg_g(a) + ", " + reg_g(b) + ", " + l;
        } else if (kind < 87) {
            std::string m = one(br1, 4), l = near_label();
            k = m + " " + reg_k(a) + ", " + l;
            g = m + " " + reg_g(a) + ", " + l;
        } else if (kind < 90) {
            std::string m = rng.chance(50) ? "j" : "jal";
            std::string l = "L" + std::to_string(rng.pick(0, labels_total - 1));
            k = m + " " + l;
            g = k;
        } else if (kind < 93) {
            k = g = "nop";
        } else {
            k = "jr " + reg_k(a);
            g = "jr " + reg_g(a);
        }
    }

    void line(const std::string& k, const std::string& g) {
        out.kovel += k;
        out.kovel += '\n';
        out.gnu += g;
        out.gnu += '\n';
        ++out.lines;
    }

    void run(size_t lines) {
        out.gnu = "\t.set noreorder\n\t.set noat\n\t.set nomacro\n\t.text\n\t.globl __start\n__start:\n";
        labels_total = int(lines / 8) + 1;
        std::string k, g;
        while (out.lines < lines) {
            if (label_next < labels_total && (out.lines % 8 == 0 || out.lines + 1 == lines)) {
                std::string l = "L" + std::to_string(label_next++) + ":";
                line(l, l);
                continue;
            }
            if (rng.chance(4)) {
                line("# a comment on a line of its own", "# a comment on a line of its own");
                continue;
            }
            instruction(k, g);
            ++out.words;
            if (rng.chance(10)) {
                line("\t" + k + "\t# note", "\t" + g + "\t# note");
            } else {
                line("\t" + k, "\t" + g);
            }
        }
        // Every label a jump may name is defined.
        while (label_next < labels_total) {
            std::string l = "L" + std::to_string(label_next++) + ":";
            line(l, l);
        }
    }
};

}  // namespace detail

// A program of about `lines` source lines.
inline program scalar_program(size_t lines, uint64_t seed = 1) {
    detail::generator g{random_bits(seed), {}, 0};
    g.run(lines);
    return std::move(g.out);
}

// `bytes` bytes of random scalar words (big-endian): ALU, immediates, loads
// and stores, about a tenth branches and a few jumps into the image, which is
// listed from `pc`.
inline std::vector<uint8_t> scalar_image(size_t bytes, uint32_t pc = 0x80, uint64_t seed = 2) {
    random_bits rng(seed);
    std::vector<uint8_t> out(bytes);
    const size_t words = bytes / 4;
    auto bits = [&](int n) { return uint32_t(rng.next() & ((1u << n) - 1)); };
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        const int kind = rng.pick(0, 99);
        if (kind < 10) {
            static const uint32_t branch_ops[] = {4, 5, 6, 7};  // beq bne blez bgtz
            w = branch_ops[rng.pick(0, 3)] << 26 | bits(10) << 16 | bits(16);
        } else if (kind < 12) {
            const uint32_t target = pc + 4 * uint32_t(rng.next() % words);
            w = uint32_t(rng.pick(2, 3)) << 26 | ((target >> 2) & 0x3FFFFFF);
        } else if (kind < 45) {
            static const uint32_t functs[] = {0, 2, 3, 4, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 42, 43};
            w = bits(20) << 6 | functs[rng.pick(0, 15)];
        } else if (kind < 70) {
            static const uint32_t imm_ops[] = {8, 9, 10, 11, 12, 13, 14, 15};
            w = imm_ops[rng.pick(0, 7)] << 26 | bits(26);
        } else {
            static const uint32_t mem_ops[] = {32, 33, 35, 36, 37, 40, 41, 43};
            w = mem_ops[rng.pick(0, 7)] << 26 | bits(26);
        }
        out[4 * i] = uint8_t(w >> 24);
        out[4 * i + 1] = uint8_t(w >> 16);
        out[4 * i + 2] = uint8_t(w >> 8);
        out[4 * i + 3] = uint8_t(w);
    }
    return out;
}

}  // namespace workload
