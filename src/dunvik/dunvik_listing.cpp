// The buffer loop: the labels of an image, then one line per word with the
// label lines in front of it, in either of the two listing modes. The
// listing is written straight into one buffer, which goes to the sink's
// terminal (line by line), its spill (in large pieces) or its text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dunvik.h"

namespace dunvik {

using namespace rsp;

namespace {

// One run over an image: the labels, the open function span and the
// listing buffer. `extras`: whether labels have names from symbol files or
// the image has data ranges; a run with neither keeps both out of its
// loops.
template <bool extras>
struct listing {
    const label_set& labels;
    listing_sink& out;
    bool func_open = false;
    uint32_t func_curr = 0;       // the address of the open function
    std::unique_ptr<char[]> buf;  // not cleared: only what is written is read
    size_t cap = 0;
    size_t used = 0;

    listing(const label_set& l, listing_sink& o) : labels(l), out(o) {
        if (!out.text.empty()) {
            put(out.text);
            out.text.clear();
        }
    }

    // Room for `n` more bytes at the end of the listing.
    [[gnu::always_inline]] char* room(size_t n) {
        if (used + n > cap) [[unlikely]]
            grow(n);
        return buf.get() + used;
    }
    [[gnu::noinline, gnu::cold]] void grow(size_t n) {
        const size_t grown = std::max(used + n, 2 * cap);
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (used) std::memcpy(bigger.get(), buf.get(), used);
        buf = std::move(bigger);
        cap = grown;
    }
    [[gnu::always_inline]] void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        used += s.size();
    }
    [[gnu::always_inline]] void put(char c) {
        *room(1) = c;
        ++used;
    }
    [[gnu::always_inline]] void put_name(sym_type type, uint32_t addr) {
        char* p = room(LABEL_NAME_ROOM);
        if constexpr (extras)
            used += labels.write_name(p, type, addr);
        else
            used += label_name(p, type, addr);
    }
    // One ".byte" line per byte.
    void put_bytes(const uint8_t* p, size_t n) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        for (size_t i = 0; i < n; ++i) {
            const char text[] = {'\t', '.', 'b', 'y', 't', 'e', ' ', '0', 'x', HEX[p[i] >> 4], HEX[p[i] & 15], '\n'};
            put(std::string_view(text, sizeof text));
        }
    }

    // The value of a data word: the name of the code word it is the address
    // of, else the number.
    void put_data_value(uint32_t v) {
        if (labels.code_word(v))
            if (const sym_type t = labels.at(v); t != sym_type::unknown) return put_name(t, v);
        piece_writer w{room(PIECE_ROOM)};
        w.hex32(v);
        used = size_t(w.p - buf.get());
    }
    // The data lines of the whole word at `p`, image offset `off`: a
    // ".word" when the data covers it whole, else ".half" and ".byte" lines,
    // cut where the data begins and ends within it.
    void put_data_word(const uint8_t* p, uint32_t off) {
        if (labels.all_data(off)) {
            put("\t.word ");
            put_data_value(U32(p));
            put('\n');
            return;
        }
        const auto& spans = labels.data_spans();
        auto it = std::upper_bound(spans.begin(), spans.end(), off,
                                   [](uint32_t o, const std::pair<uint32_t, uint32_t>& s) { return o < s.second; });
        uint32_t cuts[8];
        size_t n = 0;
        cuts[n++] = 0;
        for (; it != spans.end() && it->first < off + 4; ++it)
            for (const uint32_t b : {it->first, it->second})
                if (b > off && b < off + 4) cuts[n++] = b - off;
        cuts[n++] = 4;
        for (size_t k = 0; k + 1 < n; ++k) {
            for (uint32_t a = cuts[k]; a < cuts[k + 1];) {
                if (a % 2 == 0 && a + 2 <= cuts[k + 1]) {
                    put("\t.half ");
                    piece_writer w{room(PIECE_ROOM)};
                    w.hex16(uint32_t(p[a]) << 8 | p[a + 1]);
                    used = size_t(w.p - buf.get());
                    put('\n');
                    a += 2;
                } else {
                    put_bytes(p + a, 1);
                    a += 1;
                }
            }
        }
    }

    // The label lines and function directives in front of the word at `addr`.
    [[gnu::always_inline]] void label_do(uint32_t addr) {
        const sym_type t = labels.at(addr);
        if (t == sym_type::unknown) return;
        if (t == sym_type::func) {
            if (func_open) {
                put("\t.end ");
                put_name(sym_type::func, func_curr);
                put("\n\n");
            }
            func_open = true;
            func_curr = addr;
            put("\t.globl ");
            put_name(t, addr);
            put("\n\t.ent ");
            put_name(t, addr);
            put("\n\n");
        }
        put_name(t, addr);
        put(":\n");
    }

    // Closes the span still open at the end.
    void label_end() {
        if (!func_open) return;
        put("\n\t.end ");
        put_name(sym_type::func, func_curr);
        put("\n");
        func_open = false;
    }

    // The label line in front of the word at `addr` in a listing that
    // reassembles: no directives; a function is set off by an empty line.
    void source_label(uint32_t addr, bool first) {
        const sym_type t = labels.at(addr);
        if (t == sym_type::unknown) return;
        if (t == sym_type::func && !first) put("\n");
        put_name(t, addr);
        put(":\n");
    }

    // Hands what has been written to the terminal (every line) or to the
    // spill (in large pieces).
    void flush_line() {
        if (out.tty) {
            std::fwrite(buf.get(), 1, used, out.tty);
            std::fflush(out.tty);
            used = 0;
        } else if (out.spill && used >= SPILL_BYTES) {
            out.spill(std::string_view(buf.get(), used));
            used = 0;
        }
    }

    // What is left goes to the spill, or else to the sink's text.
    void finish() {
        flush_line();
        if (out.spill && !out.tty) {
            if (used) out.spill(std::string_view(buf.get(), used));
        } else {
            out.text.append(buf.get(), used);
        }
        used = 0;
    }
};

// The text of a word's line and a line end, written straight into the
// listing.
template <bool extras>
void put_word_text(listing<extras>& run, const decode_row& row, uint32_t addr, uint32_t op, syntax spelling) {
    char* const p = run.room(WORD_LINE_ROOM + 1);
    const size_t n = write_line(p, row, addr, op, &run.labels, spelling);
    p[n] = '\n';
    run.used += n + 1;
}

template <bool extras>
void standard_listing(const uint8_t* buff, uint32_t pc, size_t size, listing<extras>& run) {
    const size_t whole = size - size % 4;
    const size_t span = run.labels.span();
    for (size_t off = 0; off < whole; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        // Stretches of 32 words without a label need no look-up each.
        if (off >= span || run.labels.any_in_32(off >> 7)) run.label_do(addr);
        if constexpr (extras) {
            if (run.labels.data_word(uint32_t(off))) {
                run.put_data_word(buff + off, uint32_t(off));
                run.flush_line();
                continue;
            }
        }
        const uint32_t op = U32(buff + off);
        char* const p = run.room(1 + WORD_LINE_ROOM + 1);
        p[0] = '\t';
        const size_t n = write_word_line(p + 1, addr, op, &run.labels);
        p[1 + n] = '\n';
        run.used += n + 2;
        run.flush_line();
    }
    if (whole < size) {
        // The bytes after the last whole word, one at a time.
        run.label_do(pc + uint32_t(whole));
        run.put_bytes(buff + whole, size - whole);
        run.flush_line();
    }
    run.label_end();
}

// Every line assembles back at its address: an instruction in the
// assembler's syntax where that gives the word, else the word as data with
// the standard listing's text beside it. From an address that is no word
// address, where the assembler would align instructions and words, every
// byte is written as a ".byte".
template <bool extras>
void reassemble_listing(const uint8_t* buff, uint32_t pc, size_t size, listing<extras>& run) {
    char header[160];
    const int n = std::snprintf(header, sizeof header,
                                "# Listed from 0x%08X; kovel -e 0x%08X -o IMAGE THIS_FILE rebuilds the %zu bytes.\n",
                                unsigned(pc), unsigned(pc), size);
    run.put(std::string_view(header, size_t(n)));
    const bool aligned = pc % 4 == 0;
    const size_t whole = size - size % 4;
    for (size_t off = 0; off < whole; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        const uint32_t word = U32(buff + off);
        const decode_row& row = find_row(word);
        run.source_label(addr, off == 0);
        if constexpr (extras) {
            if (run.labels.data_word(uint32_t(off))) {
                if (aligned)
                    run.put_data_word(buff + off, uint32_t(off));
                else
                    run.put_bytes(buff + off, 4);
                run.flush_line();
                continue;
            }
        }
        if (aligned && writes_back(row, addr, word, &run.labels)) {
            run.put('\t');
            put_word_text(run, row, addr, word, syntax::source);
        } else {
            if (aligned) {
                run.put("\t.word ");
                piece_writer w{run.room(PIECE_ROOM)};
                w.int32(word);
                run.used = size_t(w.p - run.buf.get());
            } else {
                run.put_bytes(buff + off, 4);
                --run.used;  // the comment goes on the last byte's line
            }
            run.put("\t# ");
            put_word_text(run, row, addr, word, syntax::listing);
        }
        run.flush_line();
    }
    if (whole < size) {
        run.source_label(pc + uint32_t(whole), whole == 0);
        run.put_bytes(buff + whole, size - whole);
    }
}

template <bool extras>
void list_image(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out, listing_mode mode,
                const label_set& labels) {
    listing<extras> run(labels, out);
    // A listing takes about 8 bytes of text per image byte (a listing that
    // reassembles more); with a spill the buffer holds one piece.
    if (!out.tty) {
        const size_t whole_listing = size * (mode == listing_mode::reassemble ? 16 : 8) + labels.count() * 48 + 256;
        run.room(out.spill ? std::min(whole_listing, SPILL_BYTES + 4096) : whole_listing);
    }
    if (mode == listing_mode::reassemble)
        reassemble_listing(buff, pc, size, run);
    else
        standard_listing(buff, pc, size, run);
    run.finish();
}

}  // namespace

std::vector<std::pair<uint32_t, uint32_t>> data_offsets(const std::vector<data_range>& ranges, uint32_t pc,
                                                        size_t size) {
    constexpr uint64_t WRAP = uint64_t(1) << 32;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    auto keep = [&](uint64_t from, uint64_t to) {
        to = std::min<uint64_t>(to, size);
        if (from < to) spans.emplace_back(from, to);
    };
    for (const data_range& r : ranges) {
        const uint32_t length = r.end - r.start;
        if (length == 0) continue;
        // The offsets of the range's addresses: one stretch, or two where
        // the addresses wrap past the image's start.
        const uint64_t from = uint32_t(r.start - pc);
        const uint64_t to = from + length;
        if (to <= WRAP) {
            keep(from, to);
        } else {
            keep(from, WRAP);
            keep(0, to - WRAP);
        }
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& [from, to] : spans) {
        if (!out.empty() && from <= out.back().second)
            out.back().second = std::max(out.back().second, uint32_t(to));
        else
            out.emplace_back(uint32_t(from), uint32_t(to));
    }
    return out;
}

void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out, listing_mode mode,
                 listing_extras* extras) {
    label_set labels(pc, size);
    if (extras && !extras->data.empty()) labels.set_data(data_offsets(extras->data, pc, size));
    labels.rsp_get_labels(buff);
    if (extras && extras->names) labels.name_labels(*extras->names, extras->unused);
    if (labels.has_names() || !labels.data_spans().empty())
        list_image<true>(buff, pc, size, out, mode, labels);
    else
        list_image<false>(buff, pc, size, out, mode, labels);
}

}  // namespace dunvik
