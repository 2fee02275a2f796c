// `make bench`: both programs against their GNU binutils peers on the same
// work, on this machine.
//
//   compare --kovel PATH --dunvik PATH --work DIR [--rounds N] [--quick]
//
// It writes the inputs into DIR (a 200,000-line scalar program in both
// syntaxes, a 4 MiB image of random scalar words, each also at four times the
// size, a 200,000-line vector-heavy program, and a 37-line source and a 4 KiB
// image for the start-up figures), checks that kovel and as + ld + objcopy
// produce the same image, that kovel gives the vector program the words its
// generator wrote down, and that dunvik's listings have one line per word,
// then times each program and its peer in alternating rounds (each run
// writes its output to a file) and prints the median times, their ratios,
// how the time and the peak memory grow with four times the input (our time
// from runs of both sizes back to back), both programs' throughput in lines
// and bytes per second on the scalar inputs and on the vector program and its
// image (which GNU as cannot assemble, so it has no peer), how much longer
// both programs take on names and targets made to collide for the tables'
// former fixed hashes than on as many plain ones, and the start-up time
// against a do-nothing static C program. The throughput, scaling and
// collision runs go to one core. The figures are printed, never asserted.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "colliding_inputs.h"
#include "gnu_probe.h"
#include "workload.h"

extern char** environ;

namespace {

struct run_result {
    double seconds = 0;
    long max_rss_kib = 0;
    int status = -1;
    bool stopped = false;  // still running after the time limit, and killed
};

// Runs argv[0] with its standard output sent to `out` ("-": this program's
// own, else a file or /dev/null), its standard error to `err` (empty: this
// program's own) and its standard input from /dev/null; the wall time and
// the child's peak memory. With a `limit` (seconds), a run still going then
// is killed.
run_result run(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
               const std::string& err = "", double limit = 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out != "-") posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty()) posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    run_result r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return r;
    }
    if (limit > 0) {
        // Waits for the end or the limit on a descriptor of the process.
        const int fd = int(syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            int ready;
            do ready = poll(&p, 1, int(limit * 1000) + 1);
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                kill(pid, SIGKILL);
                r.stopped = true;
            }
            close(fd);
        }
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&fa);
    r.max_rss_kib = ru.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Several programs one after the other, as one step: the times add up, the
// peak memory is the largest.
run_result run_chain(const std::vector<std::vector<std::string>>& steps) {
    run_result total;
    total.status = 0;
    for (const auto& s : steps) {
        run_result r = run(s);
        total.seconds += r.seconds;
        total.max_rss_kib = std::max(total.max_rss_kib, r.max_rss_kib);
        if (r.status != 0) {
            total.status = r.status;
            break;
        }
    }
    return total;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

struct config {
    std::string kovel, dunvik, work;
    int rounds = 7;
    bool quick = false;
};

std::string gnu(const char* tool) { return std::string("/usr/bin/mips-linux-gnu-") + tool; }

// One piece of work for both sides. The files each side writes are removed
// before each of its runs (outside the timing), so that every run creates
// its output: replacing an existing file makes ext4 start writing the new
// data out at once, a cost of the file system that would land on whichever
// side happens to replace more.
struct job {
    std::string name;
    std::vector<std::vector<std::string>> ours, theirs;
    std::string ours_out = "/dev/null", theirs_out = "/dev/null";
    std::vector<std::string> ours_files, theirs_files;
};

void remove_files(const std::vector<std::string>& files) {
    for (const std::string& f : files) unlink(f.c_str());
}

struct timing {
    double ours = 0, theirs = 0;  // median seconds
    long ours_kib = 0, theirs_kib = 0;  // largest peak memory seen
};

// Alternating rounds: ours, theirs, ours, theirs ... (the first round of
// each only warms the caches and is not counted).
timing time_job(const job& j, int rounds) {
    std::vector<double> a, b;
    timing t;
    for (int r = 0; r <= rounds; ++r) {
        remove_files(j.ours_files);
        run_result x = j.ours.size() == 1 ? run(j.ours[0], j.ours_out) : run_chain(j.ours);
        remove_files(j.theirs_files);
        run_result y = j.theirs.size() == 1 ? run(j.theirs[0], j.theirs_out) : run_chain(j.theirs);
        if (x.status != 0) fail(j.name + ": our program failed");
        if (y.status != 0) fail(j.name + ": the GNU peer failed");
        if (r == 0) continue;
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        t.ours_kib = std::max(t.ours_kib, x.max_rss_kib);
        t.theirs_kib = std::max(t.theirs_kib, y.max_rss_kib);
    }
    t.ours = median(a);
    t.theirs = median(b);
    return t;
}

// Our side of `j` alone (the first round only warms the caches).
double time_ours(const job& j, int rounds) {
    std::vector<double> a;
    for (int r = 0; r <= rounds; ++r) {
        remove_files(j.ours_files);
        run_result x = run(j.ours[0], j.ours_out);
        if (x.status != 0) fail(j.name + ": our program failed");
        if (r > 0) a.push_back(x.seconds);
    }
    return median(a);
}

// How much longer our side of `four` takes than our side of `one`: both
// run back to back in each round, so that a change in the machine's speed
// (other work starting or ending) lands on both; the median of the rounds'
// ratios.
double time_growth(const job& one, const job& four, int rounds) {
    std::vector<double> ratios;
    for (int r = 0; r <= rounds; ++r) {
        remove_files(one.ours_files);
        run_result x = run(one.ours[0], one.ours_out);
        remove_files(four.ours_files);
        run_result y = run(four.ours[0], four.ours_out);
        if (x.status != 0 || y.status != 0) fail(four.name + ": our program failed");
        if (r > 0) ratios.push_back(y.seconds / x.seconds);
    }
    return median(ratios);
}

// How much longer our program takes on the colliding input (`theirs` of
// the job) than on the plain one (`ours`): both run back to back in each
// round (the first only warms the caches), the medians. A colliding run
// still going at `stop` times its round's plain run is killed, and the
// rounds end there: the ratio is then at least `stop`, and -1 is returned.
double collision_ratio(const job& j, int rounds, double stop, double& plain, double& hostile) {
    std::vector<double> a, b;
    for (int r = 0; r <= rounds; ++r) {
        remove_files(j.ours_files);
        run_result x = run(j.ours[0], j.ours_out);
        remove_files(j.theirs_files);
        run_result y = run(j.theirs[0], j.theirs_out, "", stop * x.seconds);
        if (x.status != 0) fail(j.name + ": the plain run failed");
        if (y.stopped) {
            plain = median(a.empty() ? std::vector<double>{x.seconds} : a);
            return -1;
        }
        if (y.status != 0) fail(j.name + ": the colliding run failed");
        if (r == 0) continue;
        a.push_back(x.seconds);
        b.push_back(y.seconds);
    }
    plain = median(a);
    hostile = median(b);
    return hostile / plain;
}

std::string verdict(bool met) { return met ? "met" : "NOT met"; }

// Keeps this process and the programs it starts on the core it runs on;
// that core's number (-1 when the system does not allow it).
int pin_to_this_core() {
    const int core = sched_getcpu();
    if (core < 0) return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
}

// The assembler's job on the program `base` (base.s, base.gnu.s).
job assemble_job(const config& c, const std::string& base) {
    const std::string d = c.work + "/";
    job j;
    j.name = "assemble " + base;
    j.ours = {{c.kovel, "-o", d + base + ".kovel.bin", d + base + ".s"}};
    j.theirs = {{gnu("as"), "-EB", "-march=mips2", "-o", d + base + ".o", d + base + ".gnu.s"},
                {gnu("ld"), "-EB", "-Ttext=0x80", "-o", d + base + ".elf", d + base + ".o"},
                {gnu("objcopy"), "-O", "binary", "-j", ".text", d + base + ".elf", d + base + ".gnu.bin"}};
    j.ours_files = {d + base + ".kovel.bin"};
    j.theirs_files = {d + base + ".o", d + base + ".elf", d + base + ".gnu.bin"};
    return j;
}

job list_job(const config& c, const std::string& base) {
    const std::string d = c.work + "/";
    job j;
    j.name = "list " + base;
    j.ours = {{c.dunvik, "-O", "-o", d + base + ".lst", d + base + ".bin"}};
    j.theirs = {{gnu("objdump"), "-D", "-b", "binary", "-m", "mips", "-EB", d + base + ".bin"}};
    j.theirs_out = d + base + ".objdump.txt";
    j.ours_files = {d + base + ".lst"};
    j.theirs_files = {j.theirs_out};
    return j;
}

// Both sides' images of the program `base` are the same, word for word.
void check_images(const config& c, const std::string& base, size_t words) {
    const std::string d = c.work + "/";
    job j = assemble_job(c, base);
    if (run(j.ours[0]).status != 0) fail("kovel failed on " + base + ".s");
    if (run_chain(j.theirs).status != 0) fail("the GNU chain failed on " + base + ".gnu.s");
    const std::string mine = read_file(d + base + ".kovel.bin"), theirs = read_file(d + base + ".gnu.bin");
    if (mine.size() != 4 * words) fail(base + ": kovel's image has " + std::to_string(mine.size()) + " bytes");
    // GNU's section may carry alignment padding behind the last word.
    if (theirs.size() < mine.size() || theirs.compare(0, mine.size(), mine) != 0)
        fail(base + ": the images of kovel and of the GNU chain differ");
}

// The listing has one instruction line per word; its number of lines.
size_t check_listing(const config& c, const std::string& base, size_t words) {
    const std::string d = c.work + "/";
    job j = list_job(c, base);
    if (run(j.ours[0]).status != 0) fail("dunvik failed on " + base + ".bin");
    const std::string text = read_file(d + base + ".lst");
    size_t lines = 0, all_lines = 0;
    for (size_t i = 0; i < text.size();) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        if (e > i + 1 && text[i] == '\t' && text[i + 1] != '.') ++lines;
        ++all_lines;
        i = e + 1;
    }
    if (lines != words)
        fail(base + ": the listing has " + std::to_string(lines) + " instruction lines for " + std::to_string(words) +
             " words");
    return all_lines;
}

// kovel's image of the program `base` (base.s) holds the words the generator
// wrote down for it.
void check_own_image(const config& c, const std::string& base, const workload::program& p) {
    const std::string d = c.work + "/";
    if (run({c.kovel, "-o", d + base + ".bin", d + base + ".s"}).status != 0) fail("kovel failed on " + base + ".s");
    const std::string image = read_file(d + base + ".bin");
    if (image.size() != 4 * p.words) fail(base + ": kovel's image has " + std::to_string(image.size()) + " bytes");
    for (size_t i = 0; i < p.words; ++i) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4; ++b) w = w << 8 | uint8_t(image[4 * i + b]);
        if (p.word_known[i] && w != p.word[i]) {
            char at[96];
            std::snprintf(at, sizeof at, ": word %zu is 0x%08X, not 0x%08X", i, unsigned(w), unsigned(p.word[i]));
            fail(base + at);
        }
    }
}

// What the throughput figures count, found while the inputs are made and
// checked, and handed to the timing process in DIR/counts.
struct counts {
    size_t prog1_lines = 0, prog1_bytes = 0, image1_listing_lines = 0, image1_bytes = 0;
    size_t vector_lines = 0, vector_bytes = 0, vector_words = 0, vector_listing_lines = 0;

    void write(const std::string& path) const {
        write_file(path, std::to_string(prog1_lines) + " " + std::to_string(prog1_bytes) + " " +
                             std::to_string(image1_listing_lines) + " " + std::to_string(image1_bytes) + " " +
                             std::to_string(vector_lines) + " " + std::to_string(vector_bytes) + " " +
                             std::to_string(vector_words) + " " + std::to_string(vector_listing_lines) + "\n");
    }
    static counts read(const std::string& path) {
        counts n;
        std::istringstream in(read_file(path));
        in >> n.prog1_lines >> n.prog1_bytes >> n.image1_listing_lines >> n.image1_bytes >> n.vector_lines >>
            n.vector_bytes >> n.vector_words >> n.vector_listing_lines;
        if (!in) fail("cannot read " + path);
        return n;
    }
};

void print_throughput(const std::string& what, double seconds, size_t lines, const char* lines_of, size_t bytes,
                      const char* bytes_of) {
    std::printf("%-44s %8.4f s  %7.2f M lines/s (%s)  %8.1f MB/s (%s)\n", what.c_str(), seconds, lines / seconds / 1e6,
                lines_of, bytes / seconds / 1e6, bytes_of);
}

void print_pair(const char* what, const timing& t, double target, const char* peer) {
    const double ratio = t.theirs / t.ours;
    std::printf("%-44s ours %8.4f s  %-22s %8.4f s  ratio %6.1fx  (target >= %gx: %s)\n", what, t.ours, peer,
                t.theirs, ratio, target, verdict(ratio >= target).c_str());
}


// ---- collisions ------------------------------------------------------------------

size_t collision_count(const config& c) { return c.quick ? 20000 : 200000; }
constexpr uint32_t JUMPS_PC = 0x80;  // dunvik's default start address
constexpr double COLLISION_STOP = 100;

// The plain and the colliding input of each collision figure (see
// colliding_inputs.h): labels named by .word, symbol file records (-X)
// named by .word, labels written to a symbol file (-S), and j words.
void write_collision_inputs(const config& c, size_t n) {
    using namespace colliding;
    const std::string d = c.work + "/";
    const std::vector<std::string> plain = plain_names(n, "p"), hostile = index_colliding_names(n);
    write_file(d + "names.plain.s", label_lines(plain) + word_lines(plain));
    write_file(d + "names.colliding.s", label_lines(hostile) + word_lines(hostile));
    write_file(d + "records.plain.s", word_lines(plain));
    write_file(d + "records.plain.sym", symbol_records(plain));
    write_file(d + "records.colliding.s", word_lines(hostile));
    write_file(d + "records.colliding.sym", symbol_records(hostile));
    write_file(d + "written.plain.s", label_lines(plain_names(n, "p", 15)) + "\tnop\n");
    write_file(d + "written.colliding.s", label_lines(library_colliding_names(n)) + "\tnop\n");
    const uint32_t end = JUMPS_PC + uint32_t(4 * n);
    auto image = [](const std::vector<uint32_t>& targets) {
        const std::vector<uint8_t> v = jump_image(targets);
        return std::string(v.begin(), v.end());
    };
    write_file(d + "jumps.plain.bin", image(plain_targets(n, JUMPS_PC, end)));
    write_file(d + "jumps.colliding.bin", image(colliding_targets(n, JUMPS_PC, end)));
}

// The collision figures' jobs: `ours` runs the plain input, `theirs` the
// colliding one.
std::vector<job> collision_jobs(const config& c) {
    const std::string d = c.work + "/";
    std::vector<job> jobs;
    auto both = [&](const std::string& what, const std::string& base, auto command) {
        job j;
        j.name = what;
        const std::string plain = d + base + ".plain", hostile = d + base + ".colliding";
        j.ours = {command(plain, plain + ".out")};
        j.theirs = {command(hostile, hostile + ".out")};
        j.ours_files = {plain + ".out", plain + ".out.sym"};
        j.theirs_files = {hostile + ".out", hostile + ".out.sym"};
        jobs.push_back(j);
    };
    both("kovel, labels named by .word", "names", [&](const std::string& in, const std::string& out) {
        return std::vector<std::string>{c.kovel, "-o", out, in + ".s"};
    });
    both("kovel -X, records named by .word", "records", [&](const std::string& in, const std::string& out) {
        return std::vector<std::string>{c.kovel, "-X", in + ".sym", "-o", out, in + ".s"};
    });
    both("kovel -S, labels written once", "written", [&](const std::string& in, const std::string& out) {
        return std::vector<std::string>{c.kovel, "-S", out + ".sym", "-o", out, in + ".s"};
    });
    both("dunvik -O, j words to targets outside", "jumps", [&](const std::string& in, const std::string& out) {
        return std::vector<std::string>{c.dunvik, "-O", "-o", out, in + ".bin"};
    });
    return jobs;
}

// The rows GNU as does not know at the -march it is given here (a later
// MIPS level's instructions): the scalar programs leave them out.
std::vector<const rsp::op_row*> rows_gnu_as_refuses(const config& c) {
    const std::string d = c.work + "/";
    const testgen::gnu_probe probe = testgen::make_gnu_probe(testgen::rows_where(testgen::gnu_writes));
    write_file(d + "probe.s", probe.source);
    run({gnu("as"), "-EB", "-march=mips2", "-o", d + "probe.o", d + "probe.s"}, "/dev/null", d + "probe.err");
    std::string other;
    const std::vector<const rsp::op_row*> unknown =
        testgen::gnu_unknown_rows(probe, d + "probe.s", read_file(d + "probe.err"), other);
    if (!other.empty()) fail("GNU as refuses lines of " + d + "probe.s:\n" + other);
    for (const rsp::op_row* r : unknown)
        std::printf("GNU as -march=mips2 does not know `%s': left out of the scalar programs\n", r->mnemonic);
    return unknown;
}

// The number of names in the symbol file of the listing with -X.
constexpr size_t SYMBOL_NAMES = 100000;

// A symbol file of SYMBOL_NAMES names for an image of `image_bytes` listed
// from 0x80: two thirds at words of the image, the others constants
// anywhere, as a symbol file of code and data holds them.
std::string symbol_file(size_t image_bytes) {
    std::string out;
    uint64_t x = 0x9E3779B97F4A7C15ull;
    char line[64];
    for (size_t i = 0; i < SYMBOL_NAMES; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t r = uint32_t(x >> 32);
        const uint32_t addr = i % 3 == 2 ? r : 0x80u + 4u * uint32_t(r % (image_bytes / 4));
        const int n = std::snprintf(line, sizeof line, "%s_%zu = 0x%08x;\n", i % 3 == 2 ? "const" : "label", i,
                                    unsigned(addr));
        out.append(line, size_t(n));
    }
    return out;
}

// Writes the inputs and checks both sides' output on them.
int prepare(const config& c, size_t program_lines, size_t image_bytes) {
    const std::string d = c.work + "/";

    // ---- inputs ---------------------------------------------------------------
    const std::vector<const rsp::op_row*> unknown = rows_gnu_as_refuses(c);
    const workload::program p1 = workload::scalar_program(program_lines, 1, unknown);
    const workload::program p4 = workload::scalar_program(4 * program_lines, 1, unknown);
    const workload::program small = workload::scalar_program(37, 3, unknown);
    const workload::program vec = workload::vector_program(program_lines);
    write_file(d + "prog1.s", p1.kovel);
    write_file(d + "prog1.gnu.s", p1.gnu);
    write_file(d + "prog4.s", p4.kovel);
    write_file(d + "prog4.gnu.s", p4.gnu);
    write_file(d + "small.s", small.kovel);
    write_file(d + "small.gnu.s", small.gnu);
    write_file(d + "vector.s", vec.kovel);
    auto image = [&](size_t n) {
        std::vector<uint8_t> v = workload::scalar_image(n);
        return std::string(v.begin(), v.end());
    };
    write_file(d + "image1.bin", image(image_bytes));
    write_file(d + "image4.bin", image(4 * image_bytes));
    write_file(d + "image1.sym", symbol_file(image_bytes));
    write_file(d + "small.bin", image(4096));
    write_collision_inputs(c, collision_count(c));
    write_file(d + "noop.c", "int main(void){return 0;}\n");
    if (run({"/usr/bin/cc", "-O2", "-static", "-o", d + "noop", d + "noop.c"}).status != 0)
        fail("cc -O2 -static failed (is libc6-dev installed?)");
    std::printf("inputs: %zu-line program (%zu words), %zu-line program, %zu-byte image, %zu-byte image,\n"
                "        a %zu-line vector-heavy program (%zu words), a %zu-line source and a 4096-byte image\n",
                p1.lines, p1.words, p4.lines, image_bytes, 4 * image_bytes, vec.lines, vec.words, small.lines);

    // ---- the same output on both sides ---------------------------------------
    check_images(c, "prog1", p1.words);
    check_images(c, "prog4", p4.words);
    check_images(c, "small", small.words);
    check_own_image(c, "vector", vec);
    counts n;
    n.prog1_lines = p1.lines;
    n.prog1_bytes = p1.kovel.size();
    n.image1_bytes = image_bytes;
    n.image1_listing_lines = check_listing(c, "image1", image_bytes / 4);
    check_listing(c, "image4", image_bytes);
    check_listing(c, "small", 1024);
    n.vector_lines = vec.lines;
    n.vector_bytes = vec.kovel.size();
    n.vector_words = vec.words;
    n.vector_listing_lines = check_listing(c, "vector", vec.words);
    n.write(d + "counts");
    std::printf("checked: kovel's images equal as + ld + objcopy's and, for the vector program, the generator's\n"
                "         words; dunvik lists one line per word\n\n");

    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    config c;
    bool preparing = false;
    bool startup_only = false;
    const std::string self = argv[0];
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("missing value for " + a);
            return argv[++i];
        };
        if (a == "--kovel") c.kovel = value();
        else if (a == "--dunvik") c.dunvik = value();
        else if (a == "--work") c.work = value();
        else if (a == "--rounds") c.rounds = std::atoi(value().c_str());
        else if (a == "--quick") c.quick = true;
        else if (a == "--prepare") preparing = true;
        else if (a == "--startup-only") startup_only = true;
        else fail("unknown argument " + a);
    }
    if (c.kovel.empty() || c.dunvik.empty() || c.work.empty())
        fail("usage: compare --kovel PATH --dunvik PATH --work DIR [--rounds N] [--quick] [--startup-only]");
    for (const char* tool : {"as", "ld", "objcopy", "objdump"})
        if (access(gnu(tool).c_str(), X_OK) != 0)
            fail(gnu(tool) + " is missing (Debian package binutils-mips-linux-gnu)");
    mkdir(c.work.c_str(), 0755);
    const std::string d = c.work + "/";

    const size_t program_lines = c.quick ? 20000 : 200000;
    const size_t image_bytes = c.quick ? (size_t(1) << 19) : (size_t(4) << 20);
    if (preparing) return prepare(c, program_lines, image_bytes);
    // The throughput and scaling runs, ours and the peer's, all on one core:
    // a run that lands on a core that has been idle starts slowly on this
    // kind of machine, and which side landed there would otherwise decide a
    // figure. (The start-up runs are too short for that and go anywhere.)
    cpu_set_t all_cores;
    const bool have_cores = sched_getaffinity(0, sizeof all_cores, &all_cores) == 0;
    const int core = startup_only ? -1 : pin_to_this_core();
    std::printf("machine: %u cores (nproc); %d timed rounds per figure, medians", std::thread::hardware_concurrency(),
                c.rounds);
    if (core >= 0) std::printf("; throughput and scaling runs on core %d", core);
    std::printf("\n");
    // The inputs are made and checked by a process of their own, so that
    // this one stays small: a child's peak memory counts from the size of
    // the process it was started from.
    std::vector<std::string> prep = {self, "--prepare", "--kovel", c.kovel, "--dunvik", c.dunvik, "--work", c.work};
    if (c.quick) prep.push_back("--quick");
    std::fflush(stdout);
    if (run(prep, "-").status != 0) fail("preparing the inputs failed");
    const size_t p1_lines = program_lines, p4_lines = 4 * program_lines;
    const size_t small_lines = 37;

    // ---- throughput and scaling ----------------------------------------------
    if (!startup_only) {
    const timing a1 = time_job(assemble_job(c, "prog1"), c.rounds);
    const timing l1 = time_job(list_job(c, "image1"), c.rounds);
    const int big_rounds = std::max(3, c.rounds / 2 + 1);
    const timing a4 = time_job(assemble_job(c, "prog4"), big_rounds);
    const timing l4 = time_job(list_job(c, "image4"), big_rounds);

    std::printf("throughput (median wall time, output written to a file)\n");
    print_pair(("kovel, " + std::to_string(p1_lines) + "-line program").c_str(), a1, 10, "as+ld+objcopy");
    print_pair(("dunvik -O, " + std::to_string(image_bytes >> 10) + " KiB image").c_str(), l1, 25, "objdump -D");
    print_pair(("kovel, " + std::to_string(p4_lines) + "-line program").c_str(), a4, 10, "as+ld+objcopy");
    print_pair(("dunvik -O, " + std::to_string(4 * image_bytes >> 10) + " KiB image").c_str(), l4, 25, "objdump -D");

    std::printf("\nscaling: four times the input (target: time at most 4.4x; memory linear, below the peer's;\n"
                "         our time from runs of both sizes back to back, %d rounds)\n", c.rounds);
    const double kovel_growth = time_growth(assemble_job(c, "prog1"), assemble_job(c, "prog4"), c.rounds);
    const double dunvik_growth = time_growth(list_job(c, "image1"), list_job(c, "image4"), c.rounds);
    auto scale = [](const char* what, double t, const timing& one, const timing& four) {
        const double m = double(four.ours_kib) / double(one.ours_kib);
        std::printf("%-8s time %5.2fx (%s)   peak memory %7ld -> %7ld KiB (%4.2fx), peer %7ld -> %7ld KiB (%s)\n",
                    what, t, verdict(t <= 4.4).c_str(), one.ours_kib, four.ours_kib, m, one.theirs_kib,
                    four.theirs_kib,
                    verdict(one.ours_kib < one.theirs_kib && four.ours_kib < four.theirs_kib && m <= 4.4)
                        .c_str());
        std::printf("%-8s peer time %5.2fx\n", "", four.theirs / one.theirs);
    };
    scale("kovel", kovel_growth, a1, a4);
    scale("dunvik", dunvik_growth, l1, l4);

    // Names for the labels: the same listing with and without a large symbol
    // file, back to back in each round.
    job named = list_job(c, "image1");
    named.name = "list image1 with -X";
    named.ours = {{c.dunvik, "-O", "-X", d + "image1.sym", "-o", d + "image1.named.lst", d + "image1.bin"}};
    named.ours_files = {d + "image1.named.lst"};
    const double named_ratio = time_growth(list_job(c, "image1"), named, c.rounds);
    std::printf("\nlabel names: dunvik -O -X with a %zu-name symbol file against the same run without -X\n"
                "             (target: time at most 1.5x; %d rounds, both runs back to back)\n",
                SYMBOL_NAMES, c.rounds);
    std::printf("%-44s time %5.2fx (%s)\n", ("dunvik -O -X, " + std::to_string(image_bytes >> 10) + " KiB image").c_str(),
                named_ratio, verdict(named_ratio <= 1.5).c_str());

    // The listing of the assembly: the same assembly with and without -l,
    // back to back in each round.
    job listed = assemble_job(c, "prog1");
    listed.name = "assemble prog1 with -l";
    listed.ours = {{c.kovel, "-l", d + "prog1.lst", "-o", d + "prog1.kovel.bin", d + "prog1.s"}};
    listed.ours_files = {d + "prog1.kovel.bin", d + "prog1.lst"};
    const double listed_ratio = time_growth(assemble_job(c, "prog1"), listed, c.rounds);
    std::printf("\nlisting: kovel -l against the same assembly without it\n"
                "         (target: time at most 3x; %d rounds, both runs back to back)\n", c.rounds);
    std::printf("%-44s time %5.2fx (%s)\n", ("kovel -l, " + std::to_string(p1_lines) + "-line program").c_str(),
                listed_ratio, verdict(listed_ratio <= 3.0).c_str());

    // The vector program has no peer; its image is kovel's.
    const counts n = counts::read(d + "counts");
    job av;
    av.name = "assemble vector";
    av.ours = {{c.kovel, "-o", d + "vector.kovel.bin", d + "vector.s"}};
    av.ours_files = {d + "vector.kovel.bin"};
    const double kovel_vector = time_ours(av, c.rounds);
    const double dunvik_vector = time_ours(list_job(c, "vector"), c.rounds);
    std::printf("\nthroughput in lines and bytes (median wall time, output written to a file; the vector program\n"
                "has about half vector instructions, which GNU as cannot assemble: no peer)\n");
    print_throughput("kovel, " + std::to_string(n.prog1_lines) + "-line scalar program", a1.ours, n.prog1_lines,
                     "source", n.prog1_bytes, "source");
    print_throughput("dunvik -O, " + std::to_string(n.image1_bytes >> 10) + " KiB scalar image", l1.ours,
                     n.image1_listing_lines, "listing", n.image1_bytes, "image");
    print_throughput("kovel, " + std::to_string(n.vector_lines) + "-line vector program", kovel_vector,
                     n.vector_lines, "source", n.vector_bytes, "source");
    print_throughput("dunvik -O, its " + std::to_string(4 * n.vector_words >> 10) + " KiB image", dunvik_vector,
                     n.vector_listing_lines, "listing", 4 * n.vector_words, "image");

    std::printf("\ncollisions: %zu names or targets made to collide for the tables' former fixed hashes, against\n"
                "            as many plain ones (target: at most 5x; medians of %d rounds; a run is stopped at %gx)\n",
                collision_count(c), c.rounds, COLLISION_STOP);
    for (const job& j : collision_jobs(c)) {
        double plain = 0, hostile = 0;
        const double ratio = collision_ratio(j, c.rounds, COLLISION_STOP, plain, hostile);
        if (ratio < 0)
            std::printf("%-44s plain %8.4f s  colliding  stopped     ratio > %gx  (NOT met)\n", j.name.c_str(),
                        plain, COLLISION_STOP);
        else
            std::printf("%-44s plain %8.4f s  colliding %8.4f s  ratio %6.2fx  (%s)\n", j.name.c_str(), plain,
                        hostile, ratio, verdict(ratio <= 5).c_str());
        std::fflush(stdout);
    }
    }

    if (have_cores) sched_setaffinity(0, sizeof all_cores, &all_cores);

    // ---- start-up --------------------------------------------------------------
    const int startup_rounds = c.quick ? 50 : 300;
    std::vector<double> noop, ks, ds;
    const std::vector<std::string> noop_cmd = {d + "noop"};
    const std::vector<std::string> ks_cmd = {c.kovel, "-o", d + "small.kovel.bin", d + "small.s"};
    const std::vector<std::string> ds_cmd = {c.dunvik, "-o", d + "small.lst", d + "small.bin"};
    long noop_kib = 0, ks_kib = 0, ds_kib = 0;
    for (int r = 0; r <= startup_rounds; ++r) {
        run_result x = run(noop_cmd);
        unlink((d + "small.kovel.bin").c_str());
        run_result y = run(ks_cmd);
        unlink((d + "small.lst").c_str());
        run_result z = run(ds_cmd);
        if (x.status != 0 || y.status != 0 || z.status != 0) fail("a start-up run failed");
        if (r == 0) continue;
        noop.push_back(x.seconds);
        ks.push_back(y.seconds);
        ds.push_back(z.seconds);
        noop_kib = std::max(noop_kib, x.max_rss_kib);
        ks_kib = std::max(ks_kib, y.max_rss_kib);
        ds_kib = std::max(ds_kib, z.max_rss_kib);
    }
    const double n = median(noop), k = median(ks), dv = median(ds);
    std::printf("\nstart-up (median of %d alternating runs; target at most 1.5x the do-nothing program)\n",
                startup_rounds);
    std::printf("%-44s %8.3f ms  %6ld KiB\n", "do-nothing static C program (cc -O2 -static)", n * 1e3, noop_kib);
    std::printf("%-44s %8.3f ms  %6ld KiB  %4.2fx (%s)\n", ("kovel, " + std::to_string(small_lines) + "-line source").c_str(),
                k * 1e3, ks_kib, k / n, verdict(k / n <= 1.5).c_str());
    std::printf("%-44s %8.3f ms  %6ld KiB  %4.2fx (%s)\n", "dunvik, 4 KiB image", dv * 1e3, ds_kib, dv / n,
                verdict(dv / n <= 1.5).c_str());
    struct stat st;
    for (const std::string& prog : {c.kovel, c.dunvik})
        if (stat(prog.c_str(), &st) == 0) std::printf("size of %s: %lld KiB\n", prog.c_str(), (long long)st.st_size / 1024);
    return 0;
}
