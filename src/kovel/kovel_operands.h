// Operand reading for the encoders: a scanner that matches operand text the
// way the encoders' sscanf-style patterns do, and the evaluators that turn a
// token into a register number, an immediate, a jump target or a branch
// offset.
#pragma once

#include <cstdint>
#include <string_view>

#include "kovel.h"

namespace kovel {

// Register tokens hold at most 31 characters; immediate, label and target
// tokens at most 63. A longer token is refused with its form's message.
inline constexpr size_t REG_TOKEN_MAX = 31;
inline constexpr size_t VALUE_TOKEN_MAX = 63;

// Matches operand text item by item, as sscanf matches a pattern: each call
// consumes what it matched and returns whether it matched; after the first
// mismatch every further call fails. Count the items stored to know how many
// operands were read.
class operand_scanner {
public:
    explicit operand_scanner(std::string_view text) : text_(text) {}

    // "%[^ \t\n\r\v\f,]" (optionally also stopping at `stop`): a non-empty run
    // of characters other than white space and comma. No white space is
    // skipped before it.
    bool token(std::string_view& out, char stop = '\0');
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
// A scalar register operand of an encoder: its number, or the run stops
// with "`%s' is not a valid register" (also for a token beyond REG_TOKEN_MAX).
uint32_t scalar_register(assembler& a, std::string_view token);
// COP0 register by keyword or "$n": 0..31, or -1.
int get_cop0_reg(std::string_view token);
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
