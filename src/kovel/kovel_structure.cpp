// Macros, repeated text, included files and line markers: what the first
// pass reads besides the source's own lines, and where messages find the
// lines it read.
#include "kovel_structure.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

#include "file_read.h"
#include "kovel.h"
#include "kovel_lines.h"
#include "kovel_operands.h"
#include "number.h"
#include "text_append.h"

namespace kovel {

namespace {

constexpr uint32_t NO_CONTEXT = UINT32_MAX;

// A stretch of the store from `from` on (up to the next stretch): the file
// its lines are of, the number of its first line, and the call or include
// it was read through.
struct stretch {
    uint32_t from;
    uint32_t file;  // in `names`
    int64_t first_line;
    uint32_t context;  // in `contexts`, or NO_CONTEXT
};

// A macro call or an include: on which line of which file, the macro (-1
// for an include), and the call or include that line was read through.
struct read_context {
    int32_t macro;
    uint32_t file;
    int64_t line;
    uint32_t parent;
};

enum class frame_kind : uint8_t { source, macro, repeat, list, include };

// A text the first pass reads inside another: its bytes, how often it is
// read again (.rept) or with which values (.irp), and what to go on with
// when it ends.
struct reading_frame {
    frame_kind kind = frame_kind::source;
    uint32_t begin = 0, end = 0;
    int64_t first_line = 1;
    uint64_t repeats = 0;  // a repetition: the times it is read again
    size_t resume = 0;     // the text around: where it goes on
    size_t resume_end = 0;
    int64_t resume_line = 0;
    size_t conditions = 0;  // the conditional blocks open when it began
    uint32_t path = 0;      // in `names`: the path of its file
    uint32_t file = 0;      // in `names`: the file its lines are of
    uint32_t context = NO_CONTEXT;
    // A file: which one. A list (.irp): its body, parameter and values.
    dev_t device = 0;
    ino_t inode = 0;
    std::string_view body;
    std::string_view parameter;
    std::vector<std::string> values;
    size_t next_value = 0;
};

struct line_count {
    size_t from = SIZE_MAX;
    size_t at = 0;
    int64_t line = 0;
};

struct macro_parameter {
    std::string_view name;
    std::string value;  // the default
    bool required = false;
    bool rest = false;  // :vararg, the rest of the arguments
};

struct macro_definition {
    std::string_view name;
    std::vector<macro_parameter> parameters;
    std::string_view body;  // a text of the store
    uint32_t file = 0;
    int64_t first_line = 0;  // the line of the body's first line
    int64_t line = 0;        // of the .macro
};

}  // namespace

struct structure_state {
    std::string_view source;  // as given
    char* store = nullptr;    // the source, a line end, then the added texts
    size_t reserved = 0;
    size_t used = 0;
    uint64_t added = 0;  // bytes added and counted
    uint64_t bound = 0;  // the most that may be
    std::deque<std::string> names;  // file names and paths; 0 the source's name, 1 its path
    std::vector<stretch> source_stretches;  // within the source: its line markers, in order
    std::vector<stretch> store_stretches;   // after it, by offset
    std::vector<read_context> contexts;
    std::vector<reading_frame> frames;  // the first the source itself
    std::deque<macro_definition> macros;
    std::unordered_map<std::string_view, uint32_t, keyed_name_hash> macro_index;
    uint64_t expansions = 0;  // macro expansions so far (`\@`)
    int depth = 0;            // macro expansions and repetitions being read
    int includes = 0;         // files being read
    std::vector<label_place> labels;
    std::vector<source_call> calls;
    std::string scratch;
    // Where locate_structured_line counted to last in a stretch (`from`) of
    // the source and of the added texts: the line that starts `at`.
    line_count source_count, store_count;

    ~structure_state() {
        if (store) munmap(store, reserved);
    }
};

void end_structure(structure_state* s) { delete s; }

assembler::~assembler() = default;

namespace {

const stretch SOURCE_START{0, 0, 1, NO_CONTEXT};

// The stretch of the offset `at`.
const stretch& stretch_at(const structure_state& s, size_t at) {
    const std::vector<stretch>& v = at <= s.source.size() ? s.source_stretches : s.store_stretches;
    auto it = std::upper_bound(v.begin(), v.end(), at, [](size_t x, const stretch& t) { return x < t.from; });
    if (it == v.begin()) return SOURCE_START;
    return *(it - 1);
}

// A new stretch from `t.from` on; one that starts where another does takes its place.
void add_stretch(structure_state& s, const stretch& t) {
    std::vector<stretch>& v = t.from <= s.source.size() ? s.source_stretches : s.store_stretches;
    if (v.empty() || v.back().from < t.from) {
        v.push_back(t);
        return;
    }
    auto it = std::lower_bound(v.begin(), v.end(), t.from, [](const stretch& x, size_t f) { return x.from < f; });
    if (it != v.end() && it->from == t.from)
        *it = t;
    else
        v.insert(it, t);
}

size_t line_offset(const assembler& a) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(a.src.data()), p = reinterpret_cast<uintptr_t>(a.line_text.data());
    return p >= b && p - b <= a.src.size() ? size_t(p - b) : 0;
}

// The same text in the store (a text of the source read before the copy, or of the store).
std::string_view in_store(const assembler& a, std::string_view text) {
    const structure_state& s = *a.structure;
    const uintptr_t b = reinterpret_cast<uintptr_t>(s.source.data()), p = reinterpret_cast<uintptr_t>(text.data());
    if (p >= b && p - b <= s.source.size()) return std::string_view(s.store + (p - b), text.size());
    return text;
}

// The state, made when the first pass meets the first structure: the
// source is copied to the store (texts of it keep their offsets).
structure_state& structure_of(assembler& a) {
    if (a.structure) return *a.structure;
    std::unique_ptr<structure_state, structure_deleter> s(new structure_state);
    s->source = a.src;
    s->bound = std::min<uint64_t>(EXPANSION_BASE_BYTES + EXPANSION_PER_SOURCE_BYTE * a.src.size(),
                                  SOURCE_MAX_BYTES - a.src.size() - 1);
    const uint64_t room = a.src.size() + 1 + s->bound;
    void* map = mmap(nullptr, size_t(room), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    s->store = static_cast<char*>(map);
    s->reserved = size_t(room);
    std::memcpy(s->store, a.src.data(), a.src.size());
    s->store[a.src.size()] = '\n';  // the source's last line ends before the added texts
    s->used = a.src.size() + 1;
    s->names.push_back(a.filename);
    s->names.push_back(a.source_path);
    reading_frame source;
    source.end = uint32_t(a.src.size());
    source.path = 1;
    s->frames.push_back(std::move(source));
    // The labels so far, as the plain source defined them.
    labels_so_far(a, s->labels);
    a.src = std::string_view(s->store, s->used);
    a.structure = std::move(s);
    // The current line, read before the copy, is the copy's from here on.
    a.line_text = in_store(a, a.line_text);
    return *a.structure;
}

[[noreturn]] void too_much(assembler& a) {
    ERROR(a, "Too much text from macros, repetitions and included files (more than %lld bytes)",
          static_cast<long long>(a.structure->bound));
}

// Counts `n` bytes of added text (and what its reading costs) against the bound.
void count_added(assembler& a, uint64_t n) {
    structure_state& s = *a.structure;
    if (n > s.bound || s.added + n + EXPANSION_COST > s.bound) too_much(a);
    s.added += n + EXPANSION_COST;
}

// Adds `text` (and a line end where it has none at its end) to the store;
// its offset.
uint32_t add_text(assembler& a, std::string_view text) {
    structure_state& s = *a.structure;
    const bool end = !text.empty() && text.back() == '\n';
    const size_t n = text.size() + (end ? 0 : 1);
    if (n > s.reserved - s.used) too_much(a);
    const uint32_t at = uint32_t(s.used);
    std::memcpy(s.store + s.used, text.data(), text.size());
    if (!end) s.store[s.used + text.size()] = '\n';
    s.used += n;
    a.src = std::string_view(s.store, s.used);
    return at;
}

// Reads `f` next, inside the text being read.
void read_inside(assembler& a, reading_frame f) {
    structure_state& s = *a.structure;
    f.resume = a.src_pos;
    f.resume_end = a.read_end;
    f.resume_line = a.line_number;
    f.conditions = a.passes.conditions.size();
    a.src_pos = f.begin;
    a.read_end = f.end;
    a.line_number = f.first_line - 1;
    a.passes.conditions_base = f.conditions;
    if (s.frames.size() == 1) s.calls.push_back({uint32_t(line_offset(a)), a.passes.laid.size()});
    if (f.kind == frame_kind::include)
        ++s.includes;
    else
        ++s.depth;
    s.frames.push_back(std::move(f));
}

void check_depth(assembler& a) {
    if (a.structure->depth >= MACRO_DEPTH_MAX)
        ERROR(a, "Macros nested too deeply (more than %d expansions inside each other)", MACRO_DEPTH_MAX);
}

// The first word of `text` and what follows it.
std::string_view first_word(std::string_view text, std::string_view& rest) {
    size_t end = 0;
    while (end < text.size() && !is_c_space(text[end])) ++end;
    rest = text.substr(end);
    return text.substr(0, end);
}


// The length of the name at the start of `text` (0 for none).
size_t name_length(std::string_view text) {
    if (text.empty() || !name_start(text[0])) return 0;
    size_t n = 1;
    while (n < text.size() && name_char(text[n])) ++n;
    return n;
}

// An argument in double quotes without them.
std::string_view unquoted(std::string_view arg) {
    return arg.size() >= 2 && arg.front() == '"' && arg.back() == '"' ? arg.substr(1, arg.size() - 2) : arg;
}

// Where a blank between two arguments parts them: after an operand, before
// the start of another (a blank next to an operator belongs to the
// expression: `1 + 2` is one argument, `1 2` two).
bool parts_arguments(char before, char after) {
    const auto operand_end = [](char c) { return name_char(c) || c == ')' || c == '"' || c == '\''; };
    const auto operand_start = [](char c) { return name_char(c) || c == '"' || c == '\'' || c == '\\'; };
    return operand_end(before) && operand_start(after);
}

// The arguments of a call or the values of an .irp, split at commas and at
// the blanks that part them (outside parentheses and quotes); each without
// the blanks around it, a quoted one without its quotes.
std::vector<std::string_view> split_arguments(std::string_view text, std::vector<size_t>* starts = nullptr) {
    std::vector<std::string_view> out;
    text = drop_space_end(skip_space(text));
    if (text.empty()) return out;
    size_t at = 0, depth = 0;
    char quote = 0;
    const auto add = [&](size_t end) {
        std::string_view arg = drop_space_end(skip_space(text.substr(at, end - at)));
        if (starts) starts->push_back(size_t(arg.data() - text.data()));
        out.push_back(unquoted(arg));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\' && i + 1 < text.size())
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth) --depth;
        } else if (c == ',' && depth == 0) {
            add(i);
            at = i + 1;
        } else if (is_c_space(c) && depth == 0) {
            size_t j = i;
            while (j < text.size() && is_c_space(text[j])) ++j;
            if (j < text.size() && i > at && parts_arguments(text[i - 1], text[j]) &&
                !skip_space(text.substr(at, i - at)).empty()) {
                add(i);
                at = j;
            }
            i = j - 1;
        }
    }
    add(text.size());
    return out;
}

// Reads the lines of a block's body, up to the line that closes it (.endm
// for a macro, .endr for a repetition; blocks of the same kind nest); the
// body runs from the next line to the start of the closing line. When the
// text being read ends first, the error `unclosed` names the block's own
// line.
std::string_view read_body(assembler& a, bool macro, const char* unclosed) {
    const std::string_view line = a.line_text;
    const int64_t number = a.line_number;
    const size_t from = a.src_pos;
    int depth = 1;
    std::string_view text;
    while (next_line(a, text)) {
        std::string_view rest;
        const std::string_view word = first_word(text, rest);
        if (macro ? word == ".macro" : (word == ".rept" || word == ".irp" || word == ".irpc")) ++depth;
        if ((macro ? word == ".endm" : word == ".endr") && --depth == 0)
            return a.src.substr(from, size_t(a.line_text.data() - a.src.data()) - from);
    }
    a.line_text = line;
    a.line_number = number;
    ERROR(a, "%s", unclosed);
}

// `body` with `\name` (of `names`) as its value (of `values`), `\@` as
// `number` (none for an .irp, where it stays) and `\(...)` as what stands in
// the parentheses; any other backslash stays.
void substitute(std::string& out, std::string_view body, const std::vector<std::string_view>& names,
                const std::vector<std::string_view>& values, const uint64_t* number) {
    out.clear();
    for (size_t i = 0; i < body.size();) {
        const size_t bs = body.find('\\', i);
        if (bs == std::string_view::npos) {
            out.append(body.substr(i));
            break;
        }
        out.append(body.substr(i, bs - i));
        i = bs + 1;
        if (i < body.size() && body[i] == '(') {
            const size_t close = body.find(')', i);
            const size_t line_end = body.find('\n', i);
            if (close != std::string_view::npos && close < line_end) {
                out.append(body.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            out += '\\';
            continue;
        }
        if (number && i < body.size() && body[i] == '@') {
            out += std::to_string(*number);
            ++i;
            continue;
        }
        const size_t n = name_length(body.substr(i));
        const std::string_view name = body.substr(i, n);
        size_t k = 0;
        while (k < names.size() && names[k] != name) ++k;
        if (n == 0 || k == names.size()) {
            out += '\\';
            continue;
        }
        out.append(values[k]);
        i += n;
    }
}

// ---- macros -----------------------------------------------------------------------------

// `.macro NAME [param[=default][:req|:vararg]][, ...]`: the lines up to
// its `.endm` are the macro's body.
void define_macro(assembler& a, std::string_view operand) {
    structure_state& s = structure_of(a);
    operand = in_store(a, drop_space_end(skip_space(operand)));
    const size_t n = name_length(operand);
    if (operand.empty()) ERROR(a, "Syntax error: `.macro' takes a name and perhaps parameters");
    const std::string_view name = operand.substr(0, n);
    if (n == 0 || name[0] == '.' || (n < operand.size() && !is_c_space(operand[n]) && operand[n] != ',')) {
        std::string_view after;
        const std::string_view word = first_word(operand, after);
        ERROR(a, "Invalid macro name `%.*s'", int(word.size()), word.data());
    }
    if (find_mnemonic(name.data(), name.size()))
        ERROR(a, "Macro name `%.*s' is an instruction's mnemonic", int(name.size()), name.data());
    macro_definition m;
    m.name = name;
    m.line = a.line_number;
    m.first_line = a.line_number + 1;
    m.file = stretch_at(s, line_offset(a)).file;
    std::string_view rest = skip_space(operand.substr(n));
    if (!rest.empty() && rest[0] == ',') rest = rest.substr(1);
    for (std::string_view p : split_arguments(rest)) {
        macro_parameter q;
        const size_t pn = name_length(p);
        q.name = p.substr(0, pn);
        std::string_view after = skip_space(p.substr(pn));
        if (after.substr(0, 4) == ":req") {
            q.required = true;
            after = skip_space(after.substr(4));
        } else if (after.substr(0, 7) == ":vararg") {
            q.rest = true;
            after = skip_space(after.substr(7));
        }
        if (!after.empty() && after[0] == '=') {
            std::string_view value = skip_space(after.substr(1));
            q.value.assign(unquoted(value));
            after = {};
        }
        if (pn == 0 || q.name[0] == '.' || !after.empty())
            ERROR(a, "Invalid macro parameter `%.*s'", int(p.size()), p.data());
        for (const macro_parameter& o : m.parameters)
            if (o.name == q.name) ERROR(a, "Macro parameter `%.*s' given twice", int(p.size()), p.data());
        m.parameters.push_back(std::move(q));
    }
    if (auto it = s.macro_index.find(name); it != s.macro_index.end())
        ERROR(a, "Macro `%.*s' already defined on line %lld", int(name.size()), name.data(),
              static_cast<long long>(s.macros[it->second].line));
    m.body = read_body(a, true, "`.macro' without `.endm'");
    s.macro_index.emplace(name, uint32_t(s.macros.size()));
    s.macros.push_back(std::move(m));
}

// The context of a text read from the current line on: a macro call or
// an include there.
uint32_t new_context(assembler& a, int32_t macro) {
    structure_state& s = *a.structure;
    const stretch& here = stretch_at(s, line_offset(a));
    s.contexts.push_back({macro, here.file, a.line_number, here.context});
    return uint32_t(s.contexts.size() - 1);
}

// Reads `text` (added to the store) next, as lines `first_line` on of
// `file`, in `context`.
void read_added(assembler& a, reading_frame f, std::string_view text) {
    structure_state& s = *a.structure;
    if (text.empty()) return;
    f.begin = add_text(a, text);
    f.end = uint32_t(s.used);
    add_stretch(s, {f.begin, f.file, f.first_line, f.context});
    read_inside(a, std::move(f));
}

}  // namespace

[[gnu::noinline]] bool macro_call(assembler& a, std::string_view text) {
    if (!a.structure || a.structure->macros.empty()) return false;
    structure_state& s = *a.structure;
    std::string_view rest;
    const std::string_view word = first_word(text, rest);
    const auto it = s.macro_index.find(word);
    if (it == s.macro_index.end()) return false;
    const macro_definition& m = s.macros[it->second];
    check_depth(a);
    // The arguments: by position, or by name (`b=5`); a missing one is its default, or empty.
    std::vector<std::string_view> names, values;
    std::vector<bool> given(m.parameters.size(), false);
    for (const macro_parameter& p : m.parameters) {
        names.push_back(p.name);
        values.push_back(p.value);
    }
    std::vector<size_t> starts;
    rest = drop_space_end(skip_space(rest));
    const std::vector<std::string_view> args = split_arguments(rest, &starts);
    size_t position = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        const size_t n = name_length(arg);
        size_t k = m.parameters.size();
        if (n != 0 && n < arg.size() && arg[n] == '=' && (n + 1 == arg.size() || arg[n + 1] != '=')) {
            for (k = 0; k < names.size() && names[k] != arg.substr(0, n); ++k) {
            }
            if (k == names.size())
                ERROR(a, "Macro `%.*s' has no parameter `%.*s'", int(m.name.size()), m.name.data(), int(n), arg.data());
            arg = unquoted(skip_space(arg.substr(n + 1)));
        } else {
            k = position++;
            if (k >= m.parameters.size())
                ERROR(a, "Too many arguments for macro `%.*s' (it takes %d)", int(m.name.size()), m.name.data(),
                      int(m.parameters.size()));
            if (m.parameters[k].rest) {
                arg = rest.substr(starts[i]);
                i = args.size();
            }
        }
        if (given[k])
            ERROR(a, "Argument `%.*s' of macro `%.*s' given twice", int(names[k].size()), names[k].data(),
                  int(m.name.size()), m.name.data());
        given[k] = true;
        if (!arg.empty()) values[k] = arg;  // an empty argument is the default, as a missing one
    }
    for (size_t k = 0; k < m.parameters.size(); ++k)
        if (m.parameters[k].required && (!given[k] || values[k].empty()))
            ERROR(a, "Missing value for parameter `%.*s' of macro `%.*s'", int(names[k].size()), names[k].data(),
                  int(m.name.size()), m.name.data());
    const uint64_t number = s.expansions++;
    substitute(s.scratch, m.body, names, values, &number);
    count_added(a, s.scratch.size());
    reading_frame f;
    f.kind = frame_kind::macro;
    f.first_line = m.first_line;
    f.file = m.file;
    f.path = s.frames.back().path;
    f.context = new_context(a, int32_t(it->second));
    read_added(a, std::move(f), s.scratch);
    return true;
}

namespace {

// ---- repetitions -------------------------------------------------------------------------

// A repetition's count: a value the first pass knows, not negative.
uint64_t repeat_count(assembler& a, std::string_view text) {
    static constexpr rsp::value_rules COUNT{rsp::names_rule::none, 0, false, false, false, false, true};
    const value_read v = evaluate(a, text, COUNT);
    report_failure(a, v, text.substr(0, v.end));
    if (!v.found || v.value < 0) ERROR(a, "Invalid repeat count `%.*s'", int(text.size()), text.data());
    if (v.end < text.size()) warn_ignored(a, text, v.end);
    return uint64_t(v.value);
}

// `.rept N`: the body N times.
void repeat(assembler& a, std::string_view operand) {
    structure_state& s = structure_of(a);
    const uint64_t n = repeat_count(a, drop_space_end(skip_space(operand)));
    const std::string_view line = a.line_text;
    const int64_t number = a.line_number;
    const std::string_view body = read_body(a, false, "`.rept' without `.endr'");
    if (n == 0 || body.empty()) return;
    check_depth(a);
    // Every repetition counts, as if its text were added.
    if (n > s.bound / (body.size() + EXPANSION_COST) || n * (body.size() + EXPANSION_COST) > s.bound - s.added) {
        a.line_text = line;
        a.line_number = number;
        too_much(a);
    }
    s.added += n * (body.size() + EXPANSION_COST);
    reading_frame f;
    f.kind = frame_kind::repeat;
    f.begin = uint32_t(body.data() - a.src.data());
    f.end = uint32_t(f.begin + body.size());
    f.repeats = n - 1;
    const stretch& here = stretch_at(s, line_offset(a));
    f.file = here.file;
    f.first_line = number + 1;
    f.context = here.context;
    f.path = s.frames.back().path;
    read_inside(a, std::move(f));
}

// The next value of an .irp: its body with the value, read next.
void next_value(assembler& a, reading_frame& f) {
    structure_state& s = *a.structure;
    substitute(s.scratch, f.body, {f.parameter}, {f.values[f.next_value++]}, nullptr);
    count_added(a, s.scratch.size());
    f.begin = add_text(a, s.scratch);
    f.end = uint32_t(s.used);
    add_stretch(s, {f.begin, f.file, f.first_line, f.context});
}

// `.irp NAME, values`: the body once for each value, NAME its `\NAME`.
void repeat_list(assembler& a, std::string_view operand) {
    structure_state& s = structure_of(a);
    operand = in_store(a, skip_space(operand));
    const size_t n = name_length(operand);
    std::string_view rest = skip_space(operand.substr(n));
    if (n == 0 || (!rest.empty() && rest[0] != ',' && n < operand.size() && !is_c_space(operand[n])))
        ERROR(a, "Syntax error: `.irp' takes a name and a list of values (`.irp NAME, values')");
    if (!rest.empty() && rest[0] == ',') rest = rest.substr(1);
    reading_frame f;
    f.kind = frame_kind::list;
    f.parameter = operand.substr(0, n);
    for (std::string_view v : split_arguments(rest)) f.values.emplace_back(v);
    if (f.values.empty()) f.values.emplace_back();  // no value: the body once, NAME empty
    const stretch& here = stretch_at(s, line_offset(a));
    f.file = here.file;
    f.context = here.context;
    f.path = s.frames.back().path;
    f.first_line = a.line_number + 1;
    f.body = read_body(a, false, "`.irp' without `.endr'");
    if (f.body.empty()) return;
    check_depth(a);
    next_value(a, f);
    read_inside(a, std::move(f));
}

// `.exitm`: the innermost macro expansion ends here.
void exit_macro(assembler& a) {
    structure_state* s = a.structure.get();
    size_t k = s ? s->frames.size() : 0;
    while (k > 1 && s->frames[k - 1].kind != frame_kind::macro) --k;
    if (k <= 1) ERROR(a, "`.exitm' outside a macro");
    // What the expansion opened ends with it; repetitions inside it end too.
    a.passes.conditions.resize(s->frames[k - 1].conditions);
    a.passes.active = true;
    while (s->frames.size() >= k) {
        reading_frame& f = s->frames.back();
        f.repeats = 0;
        f.values.clear();
        end_of_text(a);
    }
}

// ---- includes ----------------------------------------------------------------------------

// `.include "file"`: the file's lines, read here.
void include_file(assembler& a, std::string_view operand) {
    structure_state& s = structure_of(a);
    const std::string_view quoted = drop_space_end(skip_space(operand));
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"' ||
        quoted.substr(1, quoted.size() - 2).find('"') != std::string_view::npos)
        ERROR(a, "Syntax error: `.include' takes a file name in double quotes");
    const std::string name(quoted.substr(1, quoted.size() - 2));
    if (s.includes >= INCLUDE_DEPTH_MAX)
        ERROR(a, "Includes nested too deeply (more than %d files inside each other)", INCLUDE_DEPTH_MAX);
    int error = 0;
    const std::string path = included_path(a, reading_path(a), name, error);
    input_file f;
    if (path.empty() || !f.open(path, error))
        ERROR(a, "Cannot read `%s': %s", name.c_str(), std::strerror(error ? error : EIO));
    if (!f.is_regular()) ERROR(a, "Cannot read `%s': not a regular file", name.c_str());
    // A file being read already would include itself again and again.
    for (const reading_frame& r : s.frames) {
        if (r.kind == frame_kind::include && r.device == f.device() && r.inode == f.inode())
            ERROR(a, "File `%s' includes itself", name.c_str());
    }
    reading_frame& source = s.frames[0];
    if (source.inode == 0 && !a.source_path.empty()) {
        input_file own;
        int ignored = 0;
        if (own.open(a.source_path, ignored) && own.is_regular()) {
            source.device = own.device();
            source.inode = own.inode();
        }
    }
    if (source.inode != 0 && source.device == f.device() && source.inode == f.inode())
        ERROR(a, "File `%s' includes itself", name.c_str());
    std::string bytes;
    if (!f.read_rest(bytes, error, input_file::ANY_LINE, s.bound + 1))
        ERROR(a, "Cannot read `%s': %s", name.c_str(),
              std::strerror(error == INPUT_TOO_LARGE || !error ? EFBIG : error));
    count_added(a, bytes.size());
    s.names.push_back(path);
    reading_frame r;
    r.kind = frame_kind::include;
    r.path = uint32_t(s.names.size() - 1);
    r.file = r.path;
    r.first_line = 1;
    r.device = f.device();
    r.inode = f.inode();
    r.context = new_context(a, -1);
    read_added(a, std::move(r), bytes);
}

}  // namespace

[[gnu::noinline]] bool structure_line(assembler& a, std::string_view text) {
    std::string_view operand;
    const std::string_view word = first_word(text, operand);
    if (word == ".macro") {
        define_macro(a, operand);
    } else if (word == ".rept") {
        repeat(a, operand);
    } else if (word == ".irp") {
        repeat_list(a, operand);
    } else if (word == ".include") {
        include_file(a, operand);
    } else if (word == ".exitm") {
        exit_macro(a);
    } else if (word == ".endm") {
        ERROR(a, "`.endm' without `.macro'");
    } else if (word == ".endr") {
        ERROR(a, "`.endr' without `.rept' or `.irp'");
    } else {
        return false;
    }
    return true;
}

[[gnu::noinline]] bool end_of_text(assembler& a) {
    if (!a.structure || a.structure->frames.size() <= 1) return false;
    structure_state& s = *a.structure;
    reading_frame& f = s.frames.back();
    pass_record& r = a.passes;
    if (r.conditions.size() > f.conditions) {
        const conditional_frame c = r.conditions[f.conditions];
        r.line_at = c.line_at;
        r.line_pending = true;
        ERROR(a, "`.if' without `.endif'");
    }
    if (f.repeats > 0) {
        --f.repeats;
        a.src_pos = f.begin;
        a.line_number = f.first_line - 1;
        return true;
    }
    if (f.kind == frame_kind::list && f.next_value < f.values.size()) {
        next_value(a, f);
        a.src_pos = f.begin;
        a.read_end = f.end;
        a.line_number = f.first_line - 1;
        return true;
    }
    a.src_pos = f.resume;
    a.read_end = f.resume_end;
    a.line_number = f.resume_line;
    if (f.kind == frame_kind::include)
        --s.includes;
    else
        --s.depth;
    s.frames.pop_back();
    r.conditions_base = s.frames.size() > 1 ? s.frames.back().conditions : 0;
    return true;
}

[[gnu::noinline]] bool line_marker(assembler& a, size_t at) {
    const std::string_view src = a.src;
    size_t i = at + 1;
    if (src.substr(i, 4) == "line")
        i += 4;
    if (i >= src.size() || (src[i] != ' ' && src[i] != '\t')) return false;
    while (i < src.size() && (src[i] == ' ' || src[i] == '\t')) ++i;
    int64_t line = 0;
    const size_t digits = i;
    while (i < src.size() && src[i] >= '0' && src[i] <= '9') {
        if (line > (INT64_MAX - 9) / 10) return false;
        line = line * 10 + (src[i++] - '0');
    }
    if (i == digits) return false;
    std::string_view name;
    size_t j = i;
    while (j < src.size() && (src[j] == ' ' || src[j] == '\t')) ++j;
    if (j < src.size() && src[j] == '"') {
        const size_t close = src.find('"', j + 1);
        const size_t end = src.find('\n', j);
        if (close == std::string_view::npos || close > end) return false;
        name = src.substr(j + 1, close - j - 1);
        i = close + 1;
        // The flags cpp writes after the name.
        while (i < src.size() && (src[i] == ' ' || src[i] == '\t' || (src[i] >= '0' && src[i] <= '9'))) ++i;
    } else {
        i = j;
    }
    if (i < src.size() && src[i] != '\n' && src[i] != '\r') return false;
    structure_state& s = structure_of(a);
    const stretch& here = stretch_at(s, line_offset(a));
    stretch t = here;
    t.from = uint32_t(a.src_pos);
    t.first_line = line;
    if (!name.empty()) {
        s.names.emplace_back(name.substr(0, FILENAME_MAX_CHARS));
        t.file = uint32_t(s.names.size() - 1);
    }
    add_stretch(s, t);
    a.line_number = line - 1;
    return true;
}

[[gnu::noinline]] void structure_begin_pass(assembler& a) {
    if (!a.structure) return;
    structure_state& s = *a.structure;
    s.used = s.source.size() + 1;
    a.src = std::string_view(s.store, s.used);
    s.added = 0;
    s.names.resize(2);
    s.source_stretches.clear();
    s.store_stretches.clear();
    s.contexts.clear();
    s.frames.resize(1);
    s.macros.clear();
    s.macro_index.clear();
    s.expansions = 0;
    s.depth = s.includes = 0;
    s.labels.clear();
    s.calls.clear();
    s.source_count = s.store_count = {};
}

[[gnu::noinline]] size_t source_size(const assembler& a) {
    return a.structure ? a.structure->source.size() : a.src.size();
}

[[gnu::noinline]] void note_label(assembler& a, uint32_t name_at, size_t name_size, uint32_t line_at) {
    a.structure->labels.push_back({name_at, uint32_t(name_size), line_at, uint32_t(a.passes.laid.size())});
}
[[gnu::noinline]] const std::vector<source_call>* source_calls(const assembler& a) {
    return a.structure ? &a.structure->calls : nullptr;
}
size_t noted_labels(const assembler& a) { return a.structure->labels.size(); }
void noted_label(const assembler& a, size_t i, std::string_view& name, size_t& line_at) {
    const label_place& p = a.structure->labels[i];
    name = a.src.substr(p.name_at, p.name_size);
    line_at = p.line_at;
}
size_t noted_label_laid(const assembler& a, size_t i) { return a.structure->labels[i].laid; }

[[gnu::noinline]] int64_t structured_line_number(assembler& a, size_t line_at) {
    const stretch& t = stretch_at(*a.structure, line_at);
    return t.first_line + std::count(a.src.data() + t.from, a.src.data() + line_at, '\n');
}

[[gnu::noinline]] void locate_structured_line(assembler& a) {
    structure_state& s = *a.structure;
    pass_record& r = a.passes;
    r.line_pending = false;
    const stretch& t = stretch_at(s, r.line_at);
    // Lines of the source and of the added texts alternate; each keeps where it was counted to last.
    line_count& c = r.line_at <= s.source.size() ? s.source_count : s.store_count;
    if (c.from != t.from || c.at > r.line_at || c.at < t.from) c = {t.from, t.from, t.first_line};
    c.line += std::count(a.src.data() + c.at, a.src.data() + r.line_at, '\n');
    c.at = r.line_at;
    a.line_number = c.line;
    size_t raw_size, next;
    prepare_line(a.src, r.line_at, a.line_text, raw_size, next);
}

[[gnu::noinline]] void message_place(assembler& a, std::string_view& file, std::string& context) {
    const structure_state& s = *a.structure;
    const stretch& t = stretch_at(s, line_offset(a));
    file = s.names[t.file];
    uint32_t line_file = t.file;
    int shown = 0;
    for (uint32_t c = t.context; c != NO_CONTEXT; c = s.contexts[c].parent) {
        const read_context& x = s.contexts[c];
        context += shown == 0 ? " (" : ", ";
        if (++shown > 4) {
            context += "...";
            break;
        }
        if (x.macro >= 0) {
            const std::string_view name = s.macros[size_t(x.macro)].name;
            appendf(context, "in macro `%.*s' called on line %lld", int(name.size()), name.data(),
                    static_cast<long long>(x.line));
        } else {
            appendf(context, "included on line %lld", static_cast<long long>(x.line));
        }
        if (x.file != line_file || x.macro < 0) appendf(context, " of `%s'", s.names[x.file].c_str());
        line_file = x.file;
    }
    if (shown) context += ')';
}

[[gnu::noinline]] const std::string& reading_path(const assembler& a) {
    if (!a.structure) return a.source_path;
    const structure_state& s = *a.structure;
    return s.names[s.frames.back().path];
}

}  // namespace kovel
