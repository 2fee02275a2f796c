// The buffer loop: the labels of an image, then one line per word with the
// label lines in front of it, in either of the two listing modes.
#include "dunvik.h"
#include "text_append.h"

namespace dunvik {

using namespace rsp;

namespace {

// One run over an image: the labels, the open function span and the sink.
struct listing {
    const label_set& labels;
    listing_sink& out;
    const std::string* func_curr = nullptr;

    void put(const std::string& s) { out.text.append(s); }
    void put(const char* s) { out.text.append(s); }
    void put(const line_buffer& line) { out.text.append(line.text, line.len); }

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

    // The label line in front of the word at `addr` in a listing that
    // reassembles: no directives; a function is set off by an empty line.
    void source_label(uint32_t addr, bool first) {
        const symbol* s = labels.at(addr);
        if (!s) return;
        if (s->type == sym_type::func && !first) put("\n");
        put(s->name);
        put(":\n");
    }

    void flush_line() {
        if (!out.tty) return;
        std::fwrite(out.text.data(), 1, out.text.size(), out.tty);
        std::fflush(out.tty);
        out.text.clear();
    }
};

void put_bytes(std::string& out, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) appendf(out, "\t.byte 0x%02X\n", unsigned(p[i]));
}

void standard_listing(const uint8_t* buff, uint32_t pc, size_t size, listing& run) {
    listing_sink& out = run.out;
    line_buffer line;
    const size_t whole = size - size % 4;
    for (size_t off = 0; off < whole; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        run.label_do(addr);
        dunvik_one(line, addr, U32(buff + off), &run.labels);
        out.text.push_back('\t');
        run.put(line);
        out.text.push_back('\n');
        run.flush_line();
    }
    if (whole < size) {
        // The bytes after the last whole word, one at a time.
        run.label_do(pc + uint32_t(whole));
        put_bytes(out.text, buff + whole, size - whole);
        run.flush_line();
    }
    run.label_end();
    run.flush_line();
}

// Every line assembles back at its address: an instruction in the
// assembler's syntax where that gives the word, else the word as data with
// the standard listing's text beside it. From an address that is no word
// address, where the assembler would align instructions and words, every
// byte is written as a ".byte".
void reassemble_listing(const uint8_t* buff, uint32_t pc, size_t size, listing& run) {
    listing_sink& out = run.out;
    appendf(out.text, "# Listed from 0x%08X; kovel -e 0x%08X -o IMAGE THIS_FILE rebuilds the %zu bytes.\n", pc, pc,
            size);
    const bool aligned = pc % 4 == 0;
    line_buffer line, shown;
    const size_t whole = size - size % 4;
    for (size_t off = 0; off < whole; off += 4) {
        const uint32_t addr = pc + uint32_t(off);
        const uint32_t word = U32(buff + off);
        run.source_label(addr, off == 0);
        if (aligned && dunvik_source(line, addr, word, &run.labels)) {
            out.text.push_back('\t');
            run.put(line);
            out.text.push_back('\n');
        } else {
            dunvik_one(shown, addr, word, &run.labels);
            if (aligned) {
                line.clear();
                line.put(".word ").put_int32(word);
                out.text.push_back('\t');
                run.put(line);
            } else {
                put_bytes(out.text, buff + off, 4);
                out.text.pop_back();
            }
            out.text.append("\t# ");
            run.put(shown);
            out.text.push_back('\n');
        }
        run.flush_line();
    }
    if (whole < size) {
        run.source_label(pc + uint32_t(whole), whole == 0);
        put_bytes(out.text, buff + whole, size - whole);
    }
    run.flush_line();
}

}  // namespace

void dunvik_buff(const uint8_t* buff, uint32_t pc, size_t size, listing_sink& out, listing_mode mode) {
    label_set labels(pc, size);
    labels.rsp_get_labels(buff);
    listing run{labels, out};
    if (!out.tty) out.text.reserve(out.text.size() + size * 8 + labels.count() * 48);
    if (mode == listing_mode::reassemble)
        reassemble_listing(buff, pc, size, run);
    else
        standard_listing(buff, pc, size, run);
}

}  // namespace dunvik
