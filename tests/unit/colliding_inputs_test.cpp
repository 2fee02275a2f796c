// Inputs made to collide in the tables that hold the input's names and
// addresses (colliding_inputs.h: built against the tables' former fixed
// hashes, whose time grew with the square of the input, hundreds of times
// the plain input's at this size): 200,000 of them take about as long as as
// many plain ones. And what the programs write does not depend on the
// tables' key. Each comparison runs the plain and the colliding work in
// child processes, in alternating rounds, and stops a colliding run once it
// has clearly taken too long.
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

#include "colliding_inputs.h"
#include "dunvik.h"
#include "keyed_hash.h"
#include "kovel.h"
#include "sym.h"

namespace {

using namespace colliding;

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

// ---- the assembler's names ------------------------------------------------------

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

const std::vector<std::string>& index_names() {
    static const std::vector<std::string> names = index_colliding_names(COUNT);
    return names;
}
const std::vector<std::string>& library_names() {
    static const std::vector<std::string> names = library_colliding_names(COUNT);
    return names;
}

struct names_case {
    const char* what;
    const std::vector<std::string>& (*colliding)();
    size_t plain_width;  // of the plain names' count
    assembly (*make)(const std::vector<std::string>& names);
};

const names_case NAME_CASES[] = {
    {"labels of the source, each named by a .word", index_names, 0,
     [](const std::vector<std::string>& names) {
         return assembly{label_lines(names) + word_lines(names), "", false, int64_t(4 * names.size())};
     }},
    {"records of the symbol file read (-X), each named by a .word", index_names, 0,
     [](const std::vector<std::string>& names) {
         return assembly{word_lines(names), symbol_records(names), false, int64_t(4 * names.size())};
     }},
    {"labels written to the symbol file (-S), each once", library_names, 15,
     [](const std::vector<std::string>& names) { return assembly{label_lines(names) + "\tnop\n", "", true, 4}; }},
};

TEST(CollidingInputs, NamesTakeAboutAsLongAsPlainOnes) {
    // The attack model is this standard library's hash.
    const bool library_model = library_string_hash("model check, 23 bytes..") ==
                               std::hash<std::string_view>{}("model check, 23 bytes..");
    for (const names_case& c : NAME_CASES) {
        SCOPED_TRACE(c.what);
        if (c.colliding == library_names && !library_model) {
            std::printf("skipped: %s (the standard library's string hash is not the attack model)\n", c.what);
            continue;
        }
        const std::vector<std::string>& colliding = c.colliding();
        // The models hold: the names start in one stretch of the index, or
        // all have the same library hash.
        if (c.colliding == index_names) {
            EXPECT_TRUE(starts_in_first_32nd(colliding.back()));
        } else {
            EXPECT_EQ(library_string_hash(colliding.front()), library_string_hash(colliding.back()));
            EXPECT_EQ(std::hash<std::string_view>{}(colliding.back()), library_string_hash(colliding.back()));
        }
        const assembly plain = c.make(plain_names(COUNT, "p", c.plain_width)), hostile = c.make(colliding);
        expect_about_as_fast([&] { return plain.run(); }, [&] { return hostile.run(); });
    }
}

// ---- the disassembler's targets outside the image ---------------------------------

constexpr uint32_t PC = 0x80;
constexpr uint32_t IMAGE_END = PC + 4 * COUNT;

// Lists the image; true when it has a line per word.
bool list_jumps(const std::vector<uint8_t>& image) {
    dunvik::listing_sink sink;
    dunvik::dunvik_buff(image.data(), PC, image.size(), sink);
    size_t jumps = 0;
    for (size_t at = sink.text.find("\tj "); at != std::string::npos; at = sink.text.find("\tj ", at + 1)) ++jumps;
    return jumps == COUNT;
}

TEST(CollidingInputs, TargetsOutsideTheImageTakeAboutAsLongAsPlainOnes) {
    const std::vector<uint32_t> colliding = colliding_targets(COUNT, PC, IMAGE_END);
    EXPECT_LT(colliding.back() * OLD_TARGET_MUL, uint32_t(1) << 24);
    EXPECT_LT(colliding.back(), JUMP_REACH);
    const std::vector<uint8_t> plain = jump_image(plain_targets(COUNT, PC, IMAGE_END)), hostile = jump_image(colliding);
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
    // longest), with a shared start, also in the symbol file read (the
    // source's labels win, some of them defined after their first use), and
    // looked up from .word, branches and jumps.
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
        if (i % 5 == 0) source += "s" + std::to_string(i / 5) + ": .word L" + std::to_string(i / 5) + "\n";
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
        uint32_t w = rsp::MKOP(i % 2 ? rsp::OP_JAL : rsp::OP_J) | rsp::jump_field(target);
        if (i % 3 == 0) w = rsp::MKOP(rsp::OP_BEQ) | rsp::MKIMM(r);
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
