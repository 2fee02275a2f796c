// Inputs made to collide in the tables that hold the input's names and
// addresses: 200,000 of them take about as long as as many plain ones, and
// what the programs write does not depend on the tables' key.
//
// The colliding inputs are built against the fixed hashes these tables once
// used, written out below as the attack model. Against those hashes every
// name or target started its probe in one short stretch of slots, so that
// filing or finding it walked past all the ones filed before it, and the
// time grew with the square of the input (hundreds of times the plain
// input's at this size). Each comparison runs the plain and the colliding
// work in child processes, in alternating rounds, and stops a colliding run
// once it has clearly taken too long.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dunvik.h"
#include "keyed_hash.h"
#include "kovel.h"
#include "sym.h"

namespace {

constexpr size_t COUNT = 200000;
// The colliding work may take at most this many times as long as the plain
// work of the same size ...
constexpr double RATIO_LIMIT = 5;
// ... and a run of it is stopped at this many times.
constexpr double STOP_RATIO = 10;
constexpr int ROUNDS = 3;

// ---- timing in a child process ------------------------------------------------

struct child_time {
    bool finished = false;  // false: still running after the limit, and killed
    bool ok = false;        // what the work returned
    double seconds = 0;     // measured in the child, around the work
};

// Runs `work` in a child process of its own for at most `limit` seconds.
child_time run_in_child(const std::function<bool()>& work, double limit) {
    child_time t;
    int fds[2];
    if (pipe(fds) != 0) return t;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char report[sizeof seconds + 1];
        std::memcpy(report, &seconds, sizeof seconds);
        report[sizeof seconds] = ok;
        _exit(write(fds[1], report, sizeof report) == ssize_t(sizeof report) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return t;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::ceil(left * 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 1) {
            char report[sizeof(double) + 1];
            if (read(fds[0], report, sizeof report) == ssize_t(sizeof report)) {
                t.finished = true;
                std::memcpy(&t.seconds, report, sizeof t.seconds);
                t.ok = report[sizeof t.seconds] != 0;
            }
        }
        break;
    }
    if (!t.finished) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    return t;
}

// The colliding work takes at most RATIO_LIMIT times as long as the plain
// work: the best times of up to ROUNDS alternating rounds, ending once the
// ratio is met.
void expect_about_as_fast(const std::function<bool()>& plain, const std::function<bool()>& colliding) {
    double best_plain = INFINITY, best_colliding = INFINITY;
    bool stopped = false;
    auto met = [&] { return std::isfinite(best_colliding) && best_colliding <= RATIO_LIMIT * best_plain; };
    for (int round = 0; round < ROUNDS && !met(); ++round) {
        const child_time p = run_in_child(plain, 300);
        ASSERT_TRUE(p.finished && p.ok) << "the plain work failed";
        best_plain = std::min(best_plain, p.seconds);
        const child_time c = run_in_child(colliding, STOP_RATIO * best_plain);
        if (!c.finished) {
            stopped = true;
            continue;
        }
        ASSERT_TRUE(c.ok) << "the colliding work failed";
        best_colliding = std::min(best_colliding, c.seconds);
    }
    EXPECT_TRUE(met()) << "plain: " << best_plain << " s; colliding: "
                       << (std::isinf(best_colliding) ? "none finished" : std::to_string(best_colliding) + " s")
                       << (stopped ? " (runs stopped at " + std::to_string(int(STOP_RATIO)) + " times the plain time)"
                                   : "");
}

// ---- the attack models: the tables' former hashes ---------------------------------

// The name index's former hash: eight bytes at a time, each mixed in with a
// multiplication, the length in the seed. The index filed a name at the
// slot that the hash's high half, scaled to the table, gives.
uint64_t unkeyed_name_hash(std::string_view name) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t h = (uint64_t(name.size()) + 1) * K;
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);  // little-endian, as the index read it
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// COUNT names whose former hash has its top 5 bits clear, found by trying
// "c0", "c1", ... (one in 32 qualifies): in a table of any size they all
// start in its first 32nd, a stretch far shorter than their number.
const std::vector<std::string>& index_colliding_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (uint64_t i = 0; v.size() < COUNT; ++i) {
            std::string name = "c" + std::to_string(i);
            if (unkeyed_name_hash(name) >> 59 == 0) v.push_back(std::move(name));
        }
        return v;
    }();
    return names;
}

// The standard library's hash of a string, which the set that kept the
// symbol file's writer from writing a name twice used: libstdc++'s
// _Hash_bytes, a variant of MurmurHash2 with a fixed seed.
constexpr uint64_t LIB_MUL = 0xc6a4a7935bd1e995ull;
constexpr uint64_t LIB_SEED = 0xc70f6907ull;
uint64_t shift_mix(uint64_t v) { return v ^ (v >> 47); }  // its own inverse
uint64_t library_block(uint64_t w) { return shift_mix(w * LIB_MUL) * LIB_MUL; }
uint64_t library_string_hash(std::string_view s) {
    uint64_t h = LIB_SEED ^ (s.size() * LIB_MUL);
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ library_block(w)) * LIB_MUL;
    }
    if (i < s.size()) {
        uint64_t w = 0;
        for (size_t k = s.size(); k-- > i;) w = w << 8 | uint8_t(s[k]);
        h = (h ^ w) * LIB_MUL;
    }
    h = shift_mix(h) * LIB_MUL;
    return shift_mix(h);
}
constexpr uint64_t inverse(uint64_t odd) {
    uint64_t x = odd;  // right in the low 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
static_assert(inverse(LIB_MUL) * LIB_MUL == 1);

// A byte that a label, a symbol file record and a .word operand all take
// as part of a name.
bool name_byte(uint8_t c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// COUNT names of 16 bytes with one and the same library hash: the first
// eight bytes are chosen, and the state after them is carried to a fixed
// state by the second eight, found by running the last block backwards
// (about one try in ten gives eight bytes that are all name bytes). The
// first eight bytes count in base 32, so that no two names are the same.
const std::vector<std::string>& library_colliding_names() {
    static const std::vector<std::string> names = [] {
        constexpr uint64_t TARGET = 0x0123456789ABCDEFull;  // the state after both blocks
        const uint64_t start = LIB_SEED ^ (16 * LIB_MUL);
        std::vector<std::string> v;
        for (uint64_t i = 0; v.size() < COUNT; ++i) {
            char name[16];
            uint64_t r = i;
            for (int k = 0; k < 8; ++k, r >>= 5) name[k] = "abcdefghijklmnopqrstuvwxyz012345"[r & 31];
            uint64_t w1;
            std::memcpy(&w1, name, 8);
            const uint64_t after_first = (start ^ library_block(w1)) * LIB_MUL;
            const uint64_t second_block = (TARGET * inverse(LIB_MUL)) ^ after_first;
            const uint64_t w2 = shift_mix(second_block * inverse(LIB_MUL)) * inverse(LIB_MUL);
            std::memcpy(name + 8, &w2, 8);
            bool usable = true;
            for (int k = 8; k < 16; ++k) usable = usable && name_byte(uint8_t(name[k]));
            if (usable) v.emplace_back(name, 16);
        }
        return v;
    }();
    return names;
}

// COUNT names like the colliding ones, with no care for any hash.
std::vector<std::string> plain_names(const std::string& prefix, size_t width = 0) {
    std::vector<std::string> v;
    for (size_t i = 0; i < COUNT; ++i) {
        std::string digits = std::to_string(i);
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        v.push_back(prefix + digits);
    }
    return v;
}

// ---- the assembler's names ------------------------------------------------------

std::string label_lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + ":\n";
    return s;
}
std::string word_lines(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += "\t.word " + n + "\n";
    return s;
}

// A source and symbol file whose assembly files and looks up every name.
struct assembly {
    std::string source;
    std::string symbols_in;  // used when not empty
    bool write_symbols = false;
    int64_t size = 0;        // of the image it gives

    bool run() const {
        std::vector<uint8_t> image;
        std::string messages, symbols_out;
        const int64_t got = kovel::kovel_file(0x80, source, "t.s", image, symbols_in.empty() ? nullptr : &symbols_in,
                                              write_symbols ? &symbols_out : nullptr, messages);
        return got == size && messages.empty() && (!write_symbols || !symbols_out.empty());
    }
};

struct names_case {
    const char* what;
    const std::vector<std::string>& (*colliding)();
    std::vector<std::string> (*plain)();
    assembly (*make)(const std::vector<std::string>& names);
};

const names_case NAME_CASES[] = {
    {"labels of the source, each named by a .word",
     index_colliding_names,
     [] { return plain_names("p"); },
     [](const std::vector<std::string>& names) {
         return assembly{label_lines(names) + word_lines(names), "", false, int64_t(4 * names.size())};
     }},
    {"records of the symbol file read (-X), each named by a .word",
     index_colliding_names,
     [] { return plain_names("p"); },
     [](const std::vector<std::string>& names) {
         std::string symbols;
         for (size_t i = 0; i < names.size(); ++i) symbols += names[i] + " = " + std::to_string(4 * i) + "\n";
         return assembly{word_lines(names), symbols, false, int64_t(4 * names.size())};
     }},
    {"labels written to the symbol file (-S), each once",
     library_colliding_names,
     [] { return plain_names("p", 15); },
     [](const std::vector<std::string>& names) {
         return assembly{label_lines(names) + "\tnop\n", "", true, 4};
     }},
};

TEST(CollidingInputs, NamesTakeAboutAsLongAsPlainOnes) {
    // The attack model is this standard library's hash.
    const bool library_model = library_string_hash("model check: 24 bytes..") ==
                               std::hash<std::string_view>{}("model check: 24 bytes..");
    for (const names_case& c : NAME_CASES) {
        SCOPED_TRACE(c.what);
        if (c.colliding == library_colliding_names && !library_model) {
            std::printf("skipped: %s (the standard library's string hash is not the attack model)\n", c.what);
            continue;
        }
        const std::vector<std::string>& colliding = c.colliding();
        // The model holds: all the names start in one stretch of the table.
        if (c.colliding == index_colliding_names) {
            EXPECT_EQ(unkeyed_name_hash(colliding.back()) >> 59, 0u);
        } else {
            EXPECT_EQ(library_string_hash(colliding.front()), library_string_hash(colliding.back()));
            EXPECT_EQ(std::hash<std::string_view>{}(colliding.back()), library_string_hash(colliding.back()));
        }
        const assembly plain = c.make(c.plain()), hostile = c.make(colliding);
        expect_about_as_fast([&] { return plain.run(); }, [&] { return hostile.run(); });
    }
}

// ---- the disassembler's targets outside the image ---------------------------------

constexpr uint32_t PC = 0x80;
constexpr uint32_t IMAGE_END = PC + 4 * COUNT;
// Jumps reach the first 256 MiB from these addresses.
constexpr uint32_t JUMP_REACH = uint32_t(1) << 28;

// The table's former slot of a target: the target times a fixed odd number,
// bits 7 and up of the product's low 32 bits.
constexpr uint32_t OLD_MUL = 0x9E3779B1u;

std::vector<uint8_t> jump_image(const std::vector<uint32_t>& targets) {
    std::vector<uint8_t> bytes(4 * targets.size());
    for (size_t i = 0; i < targets.size(); ++i) rsp::setU32(&bytes[4 * i], rsp::OPSPEC(rsp::OP_J) | rsp::MKTGT(targets[i]));
    return bytes;
}

// COUNT targets outside the image whose product with OLD_MUL is below
// 2^24: the products 0, 4, 8, ... run backwards through the inverse of
// OLD_MUL to their targets, of which those a jump reaches and that lie
// outside the image are kept (one in sixteen). In a table of any size they
// all start within its first 2^17 slots, far fewer than their number.
std::vector<uint32_t> colliding_targets() {
    const uint32_t back = uint32_t(inverse(OLD_MUL));
    std::vector<uint32_t> v;
    for (uint32_t product = 0; v.size() < COUNT; product += 4) {
        const uint32_t target = product * back;
        if (target < JUMP_REACH && !(target >= PC && target < IMAGE_END)) v.push_back(target);
    }
    return v;
}

// COUNT targets outside the image, spread at random over a jump's reach.
std::vector<uint32_t> plain_targets() {
    std::vector<uint32_t> v;
    uint64_t state = 7;
    while (v.size() < COUNT) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t target = uint32_t(state >> 32) % JUMP_REACH & ~3u;
        if (!(target >= PC && target < IMAGE_END)) v.push_back(target);
    }
    return v;
}

// Lists the image; true when it has a line per word.
bool list_jumps(const std::vector<uint8_t>& image) {
    dunvik::listing_sink sink;
    dunvik::dunvik_buff(image.data(), PC, image.size(), sink);
    size_t jumps = 0;
    for (size_t at = sink.text.find("\tj "); at != std::string::npos; at = sink.text.find("\tj ", at + 1)) ++jumps;
    return jumps == COUNT;
}

TEST(CollidingInputs, TargetsOutsideTheImageTakeAboutAsLongAsPlainOnes) {
    const std::vector<uint32_t> colliding = colliding_targets();
    EXPECT_LT(colliding.back() * OLD_MUL, uint32_t(1) << 24);
    EXPECT_LT(colliding.back(), JUMP_REACH);
    const std::vector<uint8_t> plain = jump_image(plain_targets()), hostile = jump_image(colliding);
    expect_about_as_fast([&] { return list_jumps(plain); }, [&] { return list_jumps(hostile); });
}

// ---- the key ----------------------------------------------------------------------

// Everything both programs write for one piece of work.
struct outputs {
    std::string image, messages, symbols, listing, source_listing;
    bool operator==(const outputs&) const = default;
};

outputs outputs_of_work() {
    // Names short and long (past the 12 characters a slot keeps, up to the
    // longest), with a shared start, defined twice (the newest counts), also
    // in the symbol file read (the source's labels win), and looked up from
    // .word, branches and jumps.
    std::string symbols_in, source;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        symbols_in += "s" + n + " = " + std::to_string(0x1000 + 4 * i) + "\n";
        if (i % 3 == 0) symbols_in += "shared_start_of_names_" + n + " = 0x" + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        source += "L" + n + ": .word s" + n + "\n";
        source += "shared_start_of_names_" + n + ":\n\tbeq t0, t1, L" + std::to_string(i / 2) + "\n";
        source += "\tjal " + std::string(63 - n.size(), 'x') + n + "\n";
        source += std::string(63 - n.size(), 'x') + n + ": nop\n";
        if (i % 5 == 0) source += "L" + std::to_string(i / 5) + ": .word L" + std::to_string(i / 5) + "\n";
    }
    outputs o;
    std::vector<uint8_t> image;
    std::string symbols_out;
    const int64_t size = kovel::kovel_file(0x80, source, "t.s", image, &symbols_in, &symbols_out, o.messages);
    EXPECT_GT(size, 0) << o.messages;
    o.image.assign(image.begin(), image.end());
    o.symbols = symbols_out;
    // A name that is nowhere: the message.
    kovel::kovel_file(0x80, source + "\t.word nowhere\n", "t.s", image, &symbols_in, nullptr, o.messages);

    // Jumps and branches to targets outside the image and in it, some
    // named twice and as both kinds, listed both ways.
    std::vector<uint8_t> bytes(4 * 20000);
    uint64_t state = 3;
    for (size_t i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t r = uint32_t(state >> 32);
        const uint32_t target = (i % 7 == 0 ? 0x40000 + (r % 64) * 4 : r % JUMP_REACH) & ~3u;
        uint32_t w = rsp::OPSPEC(i % 2 ? rsp::OP_JAL : rsp::OP_J) | rsp::MKTGT(target);
        if (i % 3 == 0) w = rsp::OPSPEC(rsp::OP_BEQ) | rsp::MKIMM(r);
        rsp::setU32(&bytes[4 * i], w);
    }
    dunvik::listing_sink standard, reassemble;
    dunvik::dunvik_buff(bytes.data(), PC, bytes.size(), standard);
    dunvik::dunvik_buff(bytes.data(), PC, bytes.size(), reassemble, dunvik::listing_mode::reassemble);
    o.listing = standard.text;
    o.source_listing = reassemble.text;
    return o;
}

TEST(HashKey, OutputIsTheSameUnderEveryKey) {
    const outputs first = outputs_of_work();  // under the process's own random key
    EXPECT_NE(first.symbols.find("shared_start_of_names_2999 = "), std::string::npos);
    EXPECT_NE(first.messages.find("nowhere"), std::string::npos);
    EXPECT_NE(first.listing.find("\tjal    func_0x"), std::string::npos);
    uint64_t hash_before = symbol_list::name_hash("L1");
    for (uint64_t seed : {uint64_t(1), uint64_t(2), uint64_t(0xFFFFFFFF)}) {
        SCOPED_TRACE("key of seed " + std::to_string(seed));
        set_process_hash_key(seed);
        // The key in use did change.
        EXPECT_NE(symbol_list::name_hash("L1"), hash_before);
        hash_before = symbol_list::name_hash("L1");
        const outputs again = outputs_of_work();
        EXPECT_TRUE(again.image == first.image);
        EXPECT_EQ(again.messages, first.messages);
        EXPECT_TRUE(again.symbols == first.symbols);
        EXPECT_TRUE(again.listing == first.listing);
        EXPECT_TRUE(again.source_listing == first.source_listing);
    }
}

}  // namespace
