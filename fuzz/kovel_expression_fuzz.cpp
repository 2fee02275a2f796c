// libFuzzer target: any text (up to the first NUL byte, at most 400
// characters) as an expression, read by the assembler's evaluator and by a
// small reference evaluator written here on its own (recursive descent over
// C's grammar, in 64 bits). Where the reference reads the whole text as an
// expression with an operator, the evaluator must give the same value and
// read to the end; where the reference meets a division by zero, the
// evaluator must refuse the text for it. The text lies in a buffer of its
// own size, so that a read past it is a finding of the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "kovel.h"
#include "kovel_operands.h"

namespace {

// The reference: C's precedence by one function per level. A text it does
// not read whole, or one it does not take on (names, escapes, numbers
// beyond 64 bits, deep nesting, many operators), gives no verdict.
class reference {
public:
    explicit reference(std::string_view t) : t_(t) {}

    bool read(int64_t& value) {
        value = level(0);
        space();
        return ok_ && i_ == t_.size() && binary_ > 0;
    }
    bool divided_by_zero() const { return zero_; }

private:
    static constexpr int DEPTH_MAX = 40;
    static constexpr int OPERATORS_MAX = 100;  // fewer than the evaluator's stack holds

    void space() {
        while (i_ < t_.size() && (t_[i_] == ' ' || (t_[i_] >= '\t' && t_[i_] <= '\r'))) ++i_;
    }
    bool at(std::string_view s) const { return t_.substr(i_, s.size()) == s; }
    bool count_operator() {
        if (++operators_ > OPERATORS_MAX) ok_ = false;
        return ok_;
    }

    // The binary operator of `level` at the read position, and its length.
    int op_at(int lvl, char& op) const {
        const char c = i_ < t_.size() ? t_[i_] : '\0';
        const char d = i_ + 1 < t_.size() ? t_[i_ + 1] : '\0';
        switch (lvl) {
            case 0: return c == '|' && d == '|' ? (op = 'O', 2) : 0;
            case 1: return c == '&' && d == '&' ? (op = 'A', 2) : 0;
            case 2: return c == '|' && d != '|' ? (op = '|', 1) : 0;
            case 3: return c == '^' ? (op = '^', 1) : 0;
            case 4: return c == '&' && d != '&' ? (op = '&', 1) : 0;
            case 5: return c == '=' && d == '=' ? (op = '=', 2) : c == '!' && d == '=' ? (op = '!', 2) : 0;
            case 6:
                if (c == '<' && d != '<') return d == '=' ? (op = 'l', 2) : (op = '<', 1);
                if (c == '>' && d != '>') return d == '=' ? (op = 'g', 2) : (op = '>', 1);
                return 0;
            case 7: return (c == '<' && d == '<') ? (op = 'L', 2) : (c == '>' && d == '>') ? (op = 'R', 2) : 0;
            case 8: return c == '+' || c == '-' ? (op = c, 1) : 0;
            case 9: return c == '*' || c == '/' || c == '%' ? (op = c, 1) : 0;
            default: return 0;
        }
    }

    int64_t combine(char op, int64_t x, int64_t y) {
        const uint64_t ux = uint64_t(x), uy = uint64_t(y);
        switch (op) {
            case 'O': return (x != 0) | (y != 0);
            case 'A': return (x != 0) & (y != 0);
            case '|': return int64_t(ux | uy);
            case '^': return int64_t(ux ^ uy);
            case '&': return int64_t(ux & uy);
            case '=': return x == y;
            case '!': return x != y;
            case '<': return x < y;
            case 'l': return x <= y;
            case '>': return x > y;
            case 'g': return x >= y;
            case 'L': return y < 0 || y > 63 ? 0 : int64_t(ux << y);
            case 'R': return y < 0 || y > 63 ? (x < 0 ? -1 : 0) : (x < 0 ? ~int64_t(~ux >> y) : int64_t(ux >> y));
            case '+': return int64_t(ux + uy);
            case '-': return int64_t(ux - uy);
            case '*': return int64_t(ux * uy);
            default:
                if (y == 0) {
                    zero_ = true;
                    return 0;
                }
                if (x == INT64_MIN && y == -1) return op == '/' ? INT64_MIN : 0;
                return op == '/' ? x / y : x % y;
        }
    }

    int64_t level(int lvl) {
        if (lvl == 10) return unary();
        int64_t x = level(lvl + 1);
        for (;;) {
            if (!ok_) return 0;
            const size_t before = i_;
            space();
            char op;
            const int n = op_at(lvl, op);
            if (n == 0) {
                i_ = before;
                return x;
            }
            i_ += size_t(n);
            if (!count_operator()) return 0;
            ++binary_;
            x = combine(op, x, level(lvl + 1));
        }
    }

    int64_t unary() {
        space();
        if (i_ >= t_.size()) return fail();
        const char c = t_[i_];
        if (c == '-' || c == '+' || c == '~' || c == '!') {
            ++i_;
            if (!count_operator() || ++depth_ > DEPTH_MAX) return fail();
            const int64_t v = unary();
            --depth_;
            return c == '-' ? int64_t(0 - uint64_t(v)) : c == '+' ? v : c == '~' ? ~v : int64_t(v == 0);
        }
        if (c == '(') {
            ++i_;
            if (!count_operator() || ++depth_ > DEPTH_MAX) return fail();
            const int64_t v = level(0);
            --depth_;
            space();
            if (!ok_ || !at(")")) return fail();
            ++i_;
            return v;
        }
        if (c == '\'') {
            if (i_ + 2 < t_.size() && t_[i_ + 1] != '\\' && t_[i_ + 2] == '\'') {
                const int64_t v = uint8_t(t_[i_ + 1]);
                i_ += 3;
                return v;
            }
            return fail();
        }
        if (c >= '0' && c <= '9') return number();
        return fail();
    }

    int64_t number() {
        unsigned radix = 10;
        if (t_[i_] == '0' && i_ + 2 < t_.size()) {
            const char x = t_[i_ + 1], d = t_[i_ + 2];
            const bool hex = (d >= '0' && d <= '9') || (d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F');
            if ((x == 'x' || x == 'X') && hex) radix = 16, i_ += 2;
            else if ((x == 'b' || x == 'B') && (d == '0' || d == '1')) radix = 2, i_ += 2;
        }
        if (radix == 10 && t_[i_] == '0') radix = 8;
        unsigned __int128 v = 0;
        for (; i_ < t_.size(); ++i_) {
            const char c = t_[i_];
            unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0') : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10) : 99;
            if (d >= radix) break;
            v = v * radix + d;
            if (v > UINT64_MAX) return fail();
        }
        return int64_t(uint64_t(v));
    }

    int64_t fail() {
        ok_ = false;
        return 0;
    }

    std::string_view t_;
    size_t i_ = 0;
    bool ok_ = true, zero_ = false;
    int depth_ = 0, operators_ = 0, binary_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (n < size && n < 400 && data[n] != 0) ++n;
    std::unique_ptr<char[]> copy(new char[n ? n : 1]);
    std::memcpy(copy.get(), data, n);
    const std::string_view text(copy.get(), n);

    std::string messages;
    kovel::assembler a("fuzz.s", text, 0x80, messages);
    const rsp::value_rules rules{rsp::names_rule::none, 0, false, false};
    const kovel::value_read v = kovel::evaluate(a, text, rules);
    if (v.end > n) __builtin_trap();
    if (v.found && v.fail != kovel::value_read::failure::none) __builtin_trap();

    reference r(text);
    int64_t expected;
    if (!r.read(expected)) return 0;
    size_t end = n;
    while (end > 0 && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r'))) --end;
    if (r.divided_by_zero()) {
        if (v.found || v.fail != kovel::value_read::failure::division_by_zero) __builtin_trap();
        return 0;
    }
    if (!v.found || !v.computed || v.value != expected || v.end != end) __builtin_trap();
    return 0;
}
