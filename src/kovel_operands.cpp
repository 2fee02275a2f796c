// Operand scanning and evaluation.
#include "kovel_operands.h"

#include "kovel_regs.h"
#include "number.h"

namespace kovel {

// Takes everything up to white space, a comma or `stop`, and leaves that character for the next
// call. Leading space is not skipped, so space() must run first, or the token is empty and the
// scan fails.
bool operand_scanner::token(std::string_view& out, char stop) {
    if (failed_) return false;
    size_t b = pos_;
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (is_c_space(c) || c == ',' || (stop != '\0' && c == stop)) break;
        ++pos_;
    }
    if (pos_ == b) return fail();
    out = text_.substr(b, pos_ - b);
    return true;
}

operand_scanner& operand_scanner::space() {
    if (!failed_)
        while (pos_ < text_.size() && is_c_space(text_[pos_])) ++pos_;
    return *this;
}

bool operand_scanner::literal(char c) {
    if (failed_ || pos_ >= text_.size() || text_[pos_] != c) return fail();
    ++pos_;
    return true;
}

bool operand_scanner::literal(std::string_view word) {
    // At the end of the text substr() gives an empty view, so a word that is not empty fails
    // without a separate bounds test.
    if (failed_ || text_.substr(pos_, word.size()) != word) return fail();
    pos_ += word.size();
    return true;
}

bool operand_scanner::integer(int base, int32_t& out) {
    if (failed_) return false;
    number_read n = read_number(text_.substr(pos_), base);
    if (!n.digits) return fail();
    pos_ += n.end;
    // Clamps instead of wrapping: 2147483648 becomes 2147483647, not a negative number.
    out = int32_t(n.value < INT32_MIN ? INT32_MIN : n.value > INT32_MAX ? INT32_MAX : n.value);
    return true;
}

namespace {

std::string_view skip_space(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_c_space(s[i])) ++i;
    return s.substr(i);
}

// "$n" with n a decimal number 0..31; otherwise the "$" is dropped and the
// rest goes to the keyword table.
template <const reg_t* (*lookup)(const char*, size_t)>
int register_number(std::string_view token) {
    token = skip_space(token);
    if (!token.empty() && token[0] == '$') {
        token.remove_prefix(1);
        number_read n = read_number(token, 10);
        // "$31" returns here; "$32" is out of range and is looked up as "32", and "$sp" as "sp".
        if (n.digits && n.value >= 0 && n.value <= 31) return int(n.value);
    }
    const reg_t* row = lookup(token.data(), token.size());
    return row ? row->num : -1;
}

}  // namespace

int get_reg(std::string_view token) { return register_number<in_reg_set>(token); }

int get_cop0_reg(std::string_view token) { return register_number<in_cop0_reg_set>(token); }

int32_t get_vec(std::string_view token) {
    token = skip_space(token);
    // "ve" is tried before "v": taking only the "v" off "ve3" would leave "e3", which does not
    // start with a digit.
    if (token.substr(0, 2) == "ve")
        token.remove_prefix(2);
    else if (!token.empty() && (token[0] == 'v' || token[0] == '$'))
        token.remove_prefix(1);
    else
        return -1;
    number_read n = read_number(token, 10);
    if (!n.digits) return -1;
    // No register range is applied here: "v40" gives 40.
    return int32_t(n.value < INT32_MIN ? INT32_MIN : n.value > INT32_MAX ? INT32_MAX : n.value);
}

}  // namespace kovel
