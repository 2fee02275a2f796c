// Both programs as careless users and scripts run them: outputs named like
// inputs, signals, closed descriptors, failing reads, exhausted memory,
// images beyond 4 GiB, the longest names, read-only directories and chained
// symbol files. Whatever happens, no file is lost or left half written, and
// a failure never ends with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fcntl.h>
#include <fstream>
#include <map>

#include "image_words.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string dunvik = DUNVIK_BIN;

// An output that is an input, or both outputs one file, is refused before
// any work: an error naming the files, status 1, every file as it was.
TEST(NothingLost, OutputThatIsAnInputIsRefused) {
    struct row {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {kovel, {"-o", "src.s", "src.s"}, "Error: output `src.s' is the same file as `src.s'\n"},
        {kovel, {"-o", "./src.s", "src.s"}, "Error: output `./src.s' is the same file as `src.s'\n"},
        {kovel, {"-o", "link.s", "hard.s"}, "Error: output `link.s' is the same file as `hard.s'\n"},
        {kovel, {"-o", "o.bin", "-S", "src.s", "src.s"}, "Error: output `src.s' is the same file as `src.s'\n"},
        {kovel, {"-o", "o.bin", "-S", "link.s", "src.s"}, "Error: output `link.s' is the same file as `src.s'\n"},
        {kovel, {"-o", "syms.txt", "-X", "syms.txt", "src.s"}, "Error: output `syms.txt' is the same file as `syms.txt'\n"},
        // Both outputs one file, whether it exists or not.
        {kovel, {"-o", "old.bin", "-S", "old.bin", "src.s"}, "Error: output `old.bin' is the same file as `old.bin'\n"},
        {kovel, {"-o", "same", "-S", "./same", "src.s"}, "Error: output `./same' is the same file as `same'\n"},
        {dunvik, {"-o", "in.bin", "in.bin"}, "Error: output `in.bin' is the same file as `in.bin'\n"},
        {dunvik, {"-o", "link.bin", "in.bin"}, "Error: output `link.bin' is the same file as `in.bin'\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[1] + " " + r.args.back());
        temp_dir d;
        d.write("src.s", "nop\n");
        ASSERT_EQ(link(d.file("src.s").c_str(), d.file("hard.s").c_str()), 0);
        ASSERT_EQ(symlink("hard.s", d.file("link.s").c_str()), 0);
        d.write("syms.txt", "x = 0x10;\n");
        d.write("old.bin", "old");
        d.write("in.bin", words({0x03E00008, 0}));
        ASSERT_EQ(symlink("in.bin", d.file("link.bin").c_str()), 0);
        const auto before = snapshot(d);
        program_result p = run_program(r.program, r.args, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, r.err);
        EXPECT_EQ(snapshot(d), before);
    }
    // Devices are streams, not files that are replaced: both outputs may be one.
    temp_dir d;
    d.write("src.s", "nop\n");
    program_result p = run_program(kovel, {"-o", "/dev/null", "-S", "/dev/null", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
}

// Whether process `pid` runs `exe` and sleeps (waits, for input say).
bool waits_in(pid_t pid, const std::string& exe) {
    char target[PATH_MAX + 1] = {};
    std::string proc = "/proc/" + std::to_string(pid);
    if (readlink((proc + "/exe").c_str(), target, PATH_MAX) <= 0) return false;
    char real[PATH_MAX];
    if (!realpath(exe.c_str(), real) || std::string(target) != real) return false;
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t paren = line.rfind(')');
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'S';
}

// SIGINT, SIGTERM or SIGHUP during a long run (here: an input that does not
// end) end the program as the signal does, and leave every file as it was.
TEST(NothingLost, SignalsDuringARunLeaveFilesAsTheyWere) {
    for (const std::string& program : {kovel, dunvik}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(program + " " + strsignal(sig));
            temp_dir d;
            d.write("out", "old");
            d.write("syms.txt", "old");
            int in[2];
            ASSERT_EQ(pipe(in), 0);
            std::vector<std::string> args = {program, "-o", "out", "/dev/stdin"};
            if (program == kovel) args = {program, "-S", "syms.txt", "-o", "out", "/dev/stdin"};
            pid_t pid = spawn(args, d.path(), in[0]);
            close(in[0]);
            ASSERT_EQ(write(in[1], "nop\n", 4), 4);
            // Wait until it waits for more input, then interrupt it.
            EXPECT_TRUE(wait_until([&] { return waits_in(pid, program); }));
            kill(pid, sig);
            int status = 0;
            waitpid(pid, &status, 0);
            close(in[1]);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(snapshot(d), (std::map<std::string, std::string>{{"out", "old"}, {"syms.txt", "old"}}));
        }
    }
}

// The temporary file exists only while the finished output is written; a
// signal then removes it, ends the program as the signal does, and leaves
// the old file as it was. (strace holds the writing of the output for a
// moment, so that the signal arrives while the temporary is there.)
TEST(NothingLost, SignalWhileWritingRemovesTheTemporary) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace (tools/install-deps.sh --tests)";
    struct run {
        std::string program;
        std::vector<std::string> args;
        int sig;
        std::unique_ptr<temp_dir> dir;
        pid_t tracer = -1;
    };
    std::vector<run> runs;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) runs.push_back({kovel, {"-o", "out", "src.s"}, sig, nullptr});
    runs.push_back({dunvik, {"-o", "out", "in.bin"}, SIGTERM, nullptr});
    // All at once: each waits for its write.
    for (run& r : runs) {
        r.dir = std::make_unique<temp_dir>();
        r.dir->write("src.s", "nop\n");
        r.dir->write("in.bin", words({0}));
        r.dir->write("out", "old");
        std::vector<std::string> argv = {"/usr/bin/strace", "-o", "trace.txt", "-e", "trace=write,rename,unlink",
                                         "-e", "inject=write:delay_enter=3000000", r.program};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        r.tracer = spawn(argv, r.dir->path());
    }
    for (run& r : runs) {
        SCOPED_TRACE(r.program + " " + strsignal(r.sig));
        EXPECT_TRUE(wait_until([&] { return !entries_beginning(*r.dir, ".tmp").empty(); }));
        // The traced program is the tracer's child.
        std::ifstream children("/proc/" + std::to_string(r.tracer) + "/task/" + std::to_string(r.tracer) +
                               "/children");
        pid_t traced = 0;
        ASSERT_TRUE(children >> traced);
        kill(traced, r.sig);
    }
    for (run& r : runs) {
        SCOPED_TRACE(r.program + " " + strsignal(r.sig));
        int status = 0;
        waitpid(r.tracer, &status, 0);
        const std::string trace = r.dir->read("trace.txt");
        EXPECT_NE(trace.find(std::string("+++ killed by SIG") + sigabbrev_np(r.sig) + " +++"), std::string::npos)
            << trace;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.sig) << status;  // strace ends as its program did
        EXPECT_NE(trace.find("unlink(\".tmp-"), std::string::npos) << trace;
        EXPECT_EQ(r.dir->read("out"), "old");
        EXPECT_EQ(entries_beginning(*r.dir, ".tmp"), std::vector<std::string>{});
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Input larger than memory: the fatal message of the program, status 1, no
// file left behind, no abort.
TEST(NothingLost, OutOfMemoryIsAFatalMessage) {
    const std::pair<std::string, std::string> rows[] = {
        {"yes nop | \"$0\" -o z.bin /dev/stdin", "kovel: fatal: out of memory\n"},
        {"exec \"$0\" -X /dev/zero -S z.txt -o z.bin src.s", "kovel: fatal: out of memory\n"},
        {"yes | \"$1\" -O -o z.s /dev/stdin", "dunvik: fatal: out of memory\n"},
    };
    for (const auto& [command, err] : rows) {
        SCOPED_TRACE(command);
        temp_dir d;
        d.write("src.s", "nop\n");
        program_result p = shell("ulimit -v 150000; " + command, d);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, err);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(d.list(), std::vector<std::string>{"src.s"});
    }
}
#endif

// Standard input, output or error closed at the start: no file the run
// opens takes their place, and writing to a closed output still fails.
TEST(NothingLost, ClosedStandardDescriptors) {
    temp_dir d;
    d.write("warn.s", ".half 70000\n");  // a warning on standard error
    d.write("big.bin", std::string(4100, '\0'));  // a warning too
    d.write("src.s", "break\n");
    d.write("in.bin", words({0}));
    struct row {
        std::string command;
        int status;
        std::string err;
        std::map<std::string, std::string> files;  // made by the run
    };
    const std::string listing = run_program(dunvik, {"big.bin"}, "", d.path()).out;
    ASSERT_NE(listing, "");
    const row rows[] = {
        {"exec \"$0\" -o out.bin -S s.txt warn.s 2>&-", 0, "",
         {{"out.bin", "\x11\x70"}, {"s.txt", "ADDRESS_START = 0x00000080;\n"}}},
        {"exec \"$1\" -o out.s big.bin 2>&-", 0, "", {{"out.s", listing}}},
        {"exec \"$0\" -o out.bin src.s <&-", 0, "", {{"out.bin", words({0x0000000D})}}},
        {"exec \"$0\" -o out.bin missing.s <&-", 1, "Error opening input `missing.s':\nNo such file or directory\n",
         {}},
        {"exec \"$0\" -o - src.s >&-", 1, "Error writing output `-':\nBad file descriptor\n", {}},
        {"exec \"$1\" in.bin >&-", 1, "Error writing output `-':\nBad file descriptor\n", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        auto expected = snapshot(d);
        program_result p = shell(r.command, d);
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(p.err, r.err);
        for (const auto& [name, content] : r.files) expected[name] = content;
        EXPECT_EQ(snapshot(d), expected);
        for (const auto& [name, content] : r.files) unlink(d.file(name).c_str());
    }
}

// Addresses wrap around at 4 GiB; the image size never does: a layout that
// would make the image larger than 4 GiB is an error at its line.
TEST(NothingLost, ImageLargerThan4GiBIsASourceError) {
    struct row {
        std::string e;
        std::string source;
        int status;
        std::string out;
        std::string err;
    };
    const row rows[] = {
        {"0", ".byte 0xAA\n.align 0x7fffffff\n.byte 0xAA\n.align 0x7fffffff\n.byte 1\n.byte 2\n.byte 3\n", 1, "",
         "kovel:big.s:7: `.byte 3' Error assembling:\nImage too large (more than 4294967296 bytes)\n"},
        {"0", ".byte 0xAA\n.align 0x7fffffff\n.byte 0xAA\n.align 0x7fffffff\n.byte 1\n.half 2\n", 1, "",
         "kovel:big.s:6: `.half 2' Error assembling:\nImage too large (more than 4294967296 bytes)\n"},
        {"0x80", ".align 0x7fffffff\n.align 0x7ffffffe\nx: .align 0x7ffffffd\nnop\n", 1, "",
         "kovel:big.s:3: `x: .align 0x7ffffffd' Error assembling:\nImage too large (more than 4294967296 bytes)\n"},
        // Across the top of the address space: an image of 12 bytes.
        {"0xFFFFFFF8", ".word 1\n.word ADDRESS_START\nnop\n", 0, "00 00 00 01 FF FF FF F8 00 00 00 00", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.source);
        temp_dir d;
        d.write("big.s", r.source);
        program_result p = run_program(kovel, {"-e", r.e, "-o", "-", "big.s"}, "", d.path());
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(hex_bytes(p.out), r.out);
        EXPECT_EQ(p.err, r.err);
    }
}

// Every name the file system accepts works as an output, the longest too.
TEST(NothingLost, LongestOutputNames) {
    temp_dir d;
    d.write("src.s", "break\n");
    d.write("in.bin", words({0}));
    const long name_max = pathconf(d.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(name_max, 8);
    for (size_t len : {size_t(name_max) - 7, size_t(name_max)}) {
        const std::string a(len, 'a'), b(len, 'b'), c(len, 'c');
        SCOPED_TRACE(len);
        program_result p = run_program(kovel, {"-o", a, "-S", b, "src.s"}, "", d.path());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(d.read(a), words({0x0000000D}));
        EXPECT_EQ(d.read(b), "ADDRESS_START = 0x00000080;\n");
        p = run_program(dunvik, {"-o", c, "in.bin"}, "", d.path());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(d.read(c), run_program(dunvik, {"in.bin"}, "", d.path()).out);
        EXPECT_EQ(d.list(), (std::vector<std::string>{a, b, c, "in.bin", "src.s"}));
        for (const std::string& n : {a, b, c}) unlink(d.file(n).c_str());
    }
}

// A read that fails (here with EIO) is an error with the system's reason,
// status 1, for the image, the source and the symbol file.
TEST(NothingLost, ReadErrorsAreErrors) {
    struct row {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {dunvik, {"/proc/self/mem"}, "Error reading input `/proc/self/mem':\nInput/output error\n"},
        {dunvik, {"-o", "out.s", "/proc/self/mem"}, "Error reading input `/proc/self/mem':\nInput/output error\n"},
        {kovel, {"-o", "out.bin", "/proc/self/mem"}, "Error reading input `/proc/self/mem':\nInput/output error\n"},
        {kovel, {"-X", "/proc/self/mem", "-o", "out.bin", "src.s"}, "Error reading symbol file\nError during assembly\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args.back());
        temp_dir d;
        d.write("src.s", "nop\n");
        program_result p = run_program(r.program, r.args, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, r.err);
        EXPECT_EQ(d.list(), std::vector<std::string>{"src.s"});
        EXPECT_EQ(unread_after(r.program, r.args, d), "YZ");  // the pause of a driver error
    }
}

// A long listing is written out in pieces through its temporary while it is
// made; the file is put in place whole at the end, and nothing else stays.
TEST(NothingLost, LongListingIntoAFileIsWholeAndLeavesNoTemporary) {
    temp_dir d;
    std::vector<uint32_t> many(120000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0x24080000u + uint32_t(i);
    d.write("big.bin", words(many));
    d.write("big.s", "old listing");
    program_result p = run_program(dunvik, {"-O", "-o", "big.s", "big.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    const std::string listing = run_program(dunvik, {"-O", "big.bin"}, "", d.path()).out;
    EXPECT_GT(listing.size(), size_t(1) << 20);
    EXPECT_TRUE(d.read("big.s") == listing);
    EXPECT_EQ(d.list(), (std::vector<std::string>{"big.bin", "big.s"}));
}

// A writable file in a directory where no temporary file can be created is
// written in place at the end of a successful run; a new file there cannot
// be created, as before.
TEST(NothingLost, FileInAReadOnlyDirectoryIsWrittenInPlace) {
    temp_dir d;
    d.write("src.s", "break\nl:\n");
    d.write("in.bin", words({0}));
    ASSERT_EQ(mkdir(d.file("ro").c_str(), 0755), 0);
    d.write("ro/out.bin", "old image");
    d.write("ro/syms.txt", "old symbols");
    d.write("ro/out.s", "old listing");
    // A listing long enough to be written out in pieces while it is made.
    std::vector<uint32_t> many(120000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0x24080000u + uint32_t(i);
    d.write("big.bin", words(many));
    d.write("ro/big.s", "old listing");
    ASSERT_EQ(chmod(d.file("ro").c_str(), 0555), 0);
    // As root, without the capability that overrides file permissions.
    const std::string as_user =
        geteuid() == 0 ? "exec setpriv --bounding-set=-dac_override,-dac_read_search " : "exec ";
    if (shell(as_user + "touch ro/probe", d).status == 0) {
        chmod(d.file("ro").c_str(), 0755);
        GTEST_SKIP() << "cannot take the right to write ro/ away (needs setpriv, or a user without root)";
    }
    program_result p = shell(as_user + "\"$0\" -o ro/out.bin -S ro/syms.txt src.s", d);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    p = shell(as_user + "\"$1\" -o ro/out.s in.bin", d);
    EXPECT_EQ(p.status, 0) << p.err;
    p = shell(as_user + "\"$1\" -O -o ro/big.s big.bin", d);
    EXPECT_EQ(p.status, 0) << p.err;
    p = shell(as_user + "\"$0\" -o ro/new.bin src.s", d);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error opening output `ro/new.bin':\nPermission denied\n");
    p = shell(as_user + "\"$0\" -S ro/new.txt -o - src.s", d);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Warning: Could not open file `ro/new.txt' for writing:\nPermission denied\n");
    ASSERT_EQ(chmod(d.file("ro").c_str(), 0755), 0);
    EXPECT_EQ(d.read("ro/out.bin"), words({0x0000000D}));
    EXPECT_EQ(d.read("ro/syms.txt"), "ADDRESS_START = 0x00000080;\nl = 0x00000084;\n");
    EXPECT_EQ(d.read("ro/out.s"), run_program(dunvik, {"in.bin"}, "", d.path()).out);
    EXPECT_TRUE(d.read("ro/big.s") == run_program(dunvik, {"-O", "big.bin"}, "", d.path()).out);
    EXPECT_EQ(d.list(), (std::vector<std::string>{"big.bin", "in.bin", "ro", "src.s"}));
    EXPECT_EQ(shell("ls -A ro", d).out, "big.s\nout.bin\nout.s\nsyms.txt\n");
}

// Builds chained through symbol files: a name that a source defines again
// is written once, with the address the source gave it, so that the next
// build reads that address and not the one it replaced.
TEST(NothingLost, ChainedSymbolFilesKeepTheNewestRecord) {
    temp_dir d;
    d.write("data.sym", "jt = 0x00000000;\nbase = 0x00001000;\n");
    d.write("code.s", ".word base\njt:\n.word 0\n");
    d.write("use.s", ".word jt\n.word base\n");
    program_result p = run_program(kovel, {"-X", "data.sym", "-S", "code.sym", "-o", "code.bin", "code.s"}, "",
                                   d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(d.read("code.sym"), "ADDRESS_START = 0x00000080;\njt = 0x00000084;\nbase = 0x00001000;\n");
    p = run_program(kovel, {"-X", "code.sym", "-o", "-", "use.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(p.out), "00 00 00 84 00 00 10 00");

    // A symbol file updated in place by the run that reads it: each name
    // once, ADDRESS_START the run's own.
    p = run_program(kovel, {"-e", "0x200", "-X", "code.sym", "-S", "code.sym", "-o", "-", "code.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(d.read("code.sym"), "ADDRESS_START = 0x00000200;\njt = 0x00000204;\nbase = 0x00001000;\n");
}

}  // namespace
