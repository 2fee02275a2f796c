// Operand reading for the encoders: a scanner that matches operand text the
// way the encoders' sscanf-style patterns do, and the evaluators that turn a
// token into a register number, an immediate, a jump target or a branch
// offset.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"
#include "number.h"

namespace kovel {

// What a token names, which sets how long it may be: a register token (also
// the vsaw selector and a vector load/store offset) holds at most 31
// characters, an immediate, label or target token at most 63. A kind's value
// is that limit.
enum token_kind : uint8_t { REG_TOKEN = 31, VALUE_TOKEN = 63 };

// A token as the scanner read it: the whole text, and whether it is longer
// than its kind allows. An overlong token has no value: the operand readers
// of the encoders refuse it with their form's message, quoting it whole, and
// do not evaluate it.
struct operand_token {
    std::string_view text;
    bool overlong = false;
};

// White space and the comma: where every token ends.
struct token_end_table {
    bool at[256] = {};
    constexpr token_end_table() {
        for (char c : {' ', '\t', '\n', '\v', '\f', '\r', ','}) at[uint8_t(c)] = true;
    }
};
inline constexpr token_end_table TOKEN_ENDS;
inline bool is_token_end(char c) { return TOKEN_ENDS.at[uint8_t(c)]; }

// Matches operand text item by item, as sscanf matches a pattern: each call
// consumes what it matched and returns whether it matched; after the first
// mismatch every further call fails. Count the items stored to know how many
// operands were read.
class operand_scanner {
public:
    explicit operand_scanner(std::string_view text) : text_(text) {}

    // "%[^ \t\n\r\v\f,]" (optionally also stopping at `stop`): a non-empty run
    // of characters other than white space and comma, read whole and marked
    // overlong beyond the limit of `kind`. No white space is skipped before it.
    // Defined here so that each reader sees its kind as a constant.
    bool token(operand_token& out, token_kind kind, char stop = '\0') {
        if (failed_) return false;
        size_t b = pos_;
        const size_t n = text_.size();
        const char* t = text_.data();
        if (stop == '\0') {
            while (pos_ < n && !is_token_end(t[pos_])) ++pos_;
        } else {
            while (pos_ < n && !is_token_end(t[pos_]) && t[pos_] != stop) ++pos_;
        }
        if (pos_ == b) return fail();
        out.text = text_.substr(b, pos_ - b);
        out.overlong = out.text.size() > size_t(kind);
        return true;
    }
    // A blank of a pattern: any run of white space, including none.
    operand_scanner& space();
    // A literal character or word of a pattern.
    bool literal(char c);
    bool literal(std::string_view word);
    // "%i" (base 0) or "%d" (base 10): white space skipped, optional sign.
    // A number beyond the 32-bit range reads as the nearest bound.
    bool integer(int base, int32_t& out);

    std::string_view rest() const { return failed_ ? std::string_view() : text_.substr(pos_); }

private:
    bool fail() {
        failed_ = true;
        return false;
    }
    std::string_view text_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// ---- evaluators ----------------------------------------------------------------
inline constexpr int SIGNED = 0;
inline constexpr int UNSIGNED = 1;
inline constexpr int32_t IMMEDIATE_INVALID = INT32_MIN;
inline constexpr int32_t TARGET_INVALID = INT32_MIN;
inline constexpr int32_t BRANCH_INVALID = INT32_MIN;

// Scalar register by keyword or "$n": 0..31, or -1.
int get_reg(std::string_view token);
// COP0 register by keyword or "$n": 0..31, or -1.
int get_cop0_reg(std::string_view token);
// A scalar or COP0 register operand of an encoder: its number, or the run
// stops with "`%s' is not a valid register" (also for an overlong token).
uint32_t scalar_register(assembler& a, const operand_token& token);
uint32_t cop0_register(assembler& a, const operand_token& token);
// Vector register "ve<n>", "v<n>" or "$<n>", the number as written (an
// overflowing number reads as the nearest 32-bit bound), or -1.
int32_t get_vec(std::string_view token);

// A 16-bit immediate: a symbol, a number, or %hi(...)/%lo(...) of either.
// IMMEDIATE_INVALID when the token is neither; range errors stop the assembly.
int32_t compute_immediate(assembler& a, std::string_view token, int sign);
// The byte address of a jump target, or TARGET_INVALID.
int32_t compute_tgt(assembler& a, std::string_view token);
// The same, false when the token is neither symbol nor number; a target in
// the upper half of the address space (which includes TARGET_INVALID's bits)
// is told apart from a failure.
bool compute_tgt(assembler& a, std::string_view token, uint32_t& target);
// The branch offset in words from the instruction after the branch, or
// BRANCH_INVALID.
int32_t compute_branch(assembler& a, std::string_view token);

}  // namespace kovel
