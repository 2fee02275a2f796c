// How both programs write their outputs when the world is against them: a
// disk that is full, outputs named by a descriptor, a standard output that is
// an input, a symbol file that cannot be written, signals while a temporary
// file exists, and files whose mode and owner are not the default.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>

#include "image_words.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string dunvik = DUNVIK_BIN;

// A tmpfs of a few pages mounted on the directory `dir` for one test, and
// unmounted at its end; `reason` tells why it could not be mounted.
class small_disk {
public:
    explicit small_disk(const std::string& dir) : dir_(dir) {
        if (mkdir(dir.c_str(), 0755) != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=32") != 0)
            reason_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "): needs root";
        else
            mounted_ = true;
    }
    ~small_disk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // Takes every free page and every free inode, so that no file can be
    // created nor grown.
    void fill() const {
        const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string page(4096, 'f');
        while (fd >= 0 && ::write(fd, page.data(), page.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
        for (int i = 0;; ++i) {
            const int e = ::open((dir_ + "/inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
            if (e < 0) break;
            ::close(e);
        }
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string reason_;
};

// An existing file that has to be written in place (no temporary can be
// created beside it, the disk being full) is given the room it needs before
// its old bytes are touched: when there is none, the run fails and every
// file stays as it was; when the output is no larger, the run succeeds.
TEST(OutputFiles, FullDiskLeavesAFileWrittenInPlaceAsItWas) {
    std::string labels, old_symbols;
    for (int i = 0; i < 1200; ++i) labels += "label_" + std::to_string(10000 + i) + ":\nnop\n";
    for (int i = 0; i < 600; ++i) old_symbols += "old_" + std::to_string(10000 + i) + " = 0x00000080;\n";
    std::vector<uint32_t> many(2000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0x24080000u + uint32_t(i);
    struct row {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::map<std::string, std::string> written;  // the files that change, with their new content
    };
    const row rows[] = {
        // 24 KiB of symbols where 16 KiB were: the image (on another disk) is
        // not written either.
        {kovel, {"-S", "fs/syms.txt", "-o", "out.bin", "labels.s"}, 1,
         "Warning: Could not write file `fs/syms.txt':\nNo space left on device\n", {}},
        {kovel, {"-o", "fs/out.bin", "labels.s"}, 1, "Error writing output `fs/out.bin':\nNo space left on device\n", {}},
        {dunvik, {"-O", "-o", "fs/out.s", "many.bin"}, 1, "Error writing output `fs/out.s':\nNo space left on device\n",
         {}},
        // Smaller than before: the room is there.
        {kovel, {"-S", "fs/syms.txt", "-o", "fs/out.bin", "small.s"}, 0, "",
         {{"fs/syms.txt", "ADDRESS_START = 0x00000080;\nl = 0x00000084;\n"}, {"fs/out.bin", words({0x0000000D})}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[r.args.size() - 2]);
        temp_dir d;
        small_disk disk(d.file("fs"));
        if (!disk.mounted()) GTEST_SKIP() << disk.reason();
        d.write("labels.s", labels);
        d.write("small.s", "break\nl:\n");
        d.write("many.bin", words(many));
        d.write("out.bin", "old image");
        d.write("fs/syms.txt", old_symbols);
        d.write("fs/out.bin", "old image");
        d.write("fs/out.s", "old listing\n");
        disk.fill();
        auto expected = snapshot(d, "fs");
        program_result p = run_program(r.program, r.args, "", d.path());
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(p.err, r.err);
        for (const auto& [name, content] : r.written) expected[name] = content;
        EXPECT_TRUE(snapshot(d, "fs") == expected) << "the files differ from what they should be";
    }
}

// A symbol file that cannot be created or written ends the run with status
// 1, after its message and the pause, and no output is written, the image
// neither; an -X file that cannot be opened stays a warning.
TEST(OutputFiles, SymbolFileThatCannotBeWrittenFailsTheRun) {
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
        std::map<std::string, std::string> written;
    };
    const row rows[] = {
        {{"-S", "no/dir/s.txt", "-o", "out.bin", "src.s"}, 1, "",
         "Warning: Could not open file `no/dir/s.txt' for writing:\nNo such file or directory\n", {}},
        {{"-S", "syms.txt/", "-o", "-", "src.s"}, 1, "",
         "Warning: Could not open file `syms.txt/' for writing:\nIs a directory\n", {}},
        {{"-S", "/dev/full", "-o", "out.bin", "src.s"}, 1, "",
         "Warning: Could not write file `/dev/full':\nNo space left on device\n", {}},
        {{"-S", "/dev/full", "-o", "-", "src.s"}, 1, "",
         "Warning: Could not write file `/dev/full':\nNo space left on device\n", {}},
        {{"-X", "none.txt", "-S", "syms.txt", "-o", "out.bin", "src.s"}, 0, "",
         "Warning: Could not open file `none.txt' for reading:\nNo such file or directory\n",
         {{"out.bin", words({0x0000000D})}, {"syms.txt", "ADDRESS_START = 0x00000080;\n"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[1]);
        temp_dir d;
        d.write("src.s", "break\n");
        d.write("out.bin", "old image");
        d.write("syms.txt", "old symbols");
        auto expected = snapshot(d);
        program_result p = run_program(kovel, r.args, "", d.path());
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(p.out, r.out);
        EXPECT_EQ(p.err, r.err);
        for (const auto& [name, content] : r.written) expected[name] = content;
        EXPECT_EQ(snapshot(d), expected);
        if (r.status != 0) {
            EXPECT_EQ(unread_after(kovel, r.args, d), "YZ");  // the pause of a driver error
        }
    }
}

// An output named by a descriptor (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor, where it stands, as
// `-o -` is: appended to a file opened for appending, between what others
// write to it, into a file that no longer has a name.
TEST(OutputFiles, DescriptorNamesAreWrittenWhereTheyStand) {
    std::vector<uint32_t> many(60000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0x24080000u + uint32_t(i);
    temp_dir d;
    d.write("src.s", "break\n");
    d.write("in.bin", words({0x03E00008, 0}));
    d.write("many.bin", words(many));
    const std::string image = words({0x0000000D});
    const std::string listing = run_program(dunvik, {"in.bin"}, "", d.path()).out;
    const std::string long_listing = run_program(dunvik, {"-O", "many.bin"}, "", d.path()).out;
    ASSERT_GT(long_listing.size(), size_t(1) << 20);  // written out in pieces while it is made
    struct row {
        std::string command;
        int status;
        std::string out, err;
        std::map<std::string, std::string> made;  // the files the command leaves
    };
    const row rows[] = {
        {"echo head >log.txt; \"$0\" -o /dev/stdout src.s >>log.txt", 0, "", "", {{"log.txt", "head\n" + image}}},
        {"echo head >log.txt; \"$0\" -o /proc/self/fd/1 src.s >>log.txt", 0, "", "", {{"log.txt", "head\n" + image}}},
        {"(echo head; \"$1\" -o /dev/stdout in.bin; echo foot) >all.txt", 0, "", "",
         {{"all.txt", "head\n" + listing + "foot\n"}}},
        {"{ echo head >&3; \"$1\" -O -o /dev/fd/3 many.bin; echo foot >&3; } 3>all.txt", 0, "", "",
         {{"all.txt", "head\n" + long_listing + "foot\n"}}},
        {"echo head >log.txt; \"$0\" -S /dev/stderr -o x.bin src.s 2>>log.txt", 0, "", "",
         {{"log.txt", "head\nADDRESS_START = 0x00000080;\n"}, {"x.bin", image}}},
        // A descriptor of a file that was removed: no new file of its name.
        {"exec 3<>gone.bin; rm gone.bin; \"$0\" -o /dev/fd/3 src.s && od -An -tx1 </proc/$$/fd/3", 0,
         " 00 00 00 0d\n", "", {}},
        {"exec \"$0\" -o /dev/fd/7 src.s", 1, "", "Error opening output `/dev/fd/7':\nBad file descriptor\n", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        auto expected = snapshot(d);
        program_result p = shell(r.command, d);
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(p.out, r.out);
        EXPECT_EQ(p.err, r.err);
        for (const auto& [name, content] : r.made) expected[name] = content;
        EXPECT_TRUE(snapshot(d) == expected) << "the files differ from what they should be";
        for (const auto& [name, content] : r.made) unlink(d.file(name).c_str());
    }
}

// A standard output that is one of the inputs is refused, as cat refuses it:
// the same-file error, status 1, every file as it was.
TEST(OutputFiles, StandardOutputThatIsAnInputIsRefused) {
    const std::pair<std::string, std::string> rows[] = {
        {"exec \"$0\" -o - src.s 1<>src.s", "Error: output `-' is the same file as `src.s'\n"},
        {"exec \"$0\" -o - src.s >>src.s", "Error: output `-' is the same file as `src.s'\n"},
        {"exec \"$0\" -X syms.txt -o - src.s >>syms.txt", "Error: output `-' is the same file as `syms.txt'\n"},
        {"exec \"$0\" -o /dev/stdout src.s >>src.s", "Error: output `/dev/stdout' is the same file as `src.s'\n"},
        {"exec \"$0\" -S /dev/stdout -o x.bin src.s >>src.s",
         "Error: output `/dev/stdout' is the same file as `src.s'\n"},
        {"exec \"$0\" -o - - <src.s >>src.s", "Error: output `-' is the same file as `-'\n"},
        {"exec \"$1\" in.bin >>in.bin", "Error: output `-' is the same file as `in.bin'\n"},
        {"exec \"$1\" -o - in.bin 1<>in.bin", "Error: output `-' is the same file as `in.bin'\n"},
        {"exec \"$1\" -o /dev/fd/1 in.bin >>in.bin", "Error: output `/dev/fd/1' is the same file as `in.bin'\n"},
    };
    for (const auto& [command, err] : rows) {
        SCOPED_TRACE(command);
        temp_dir d;
        d.write("src.s", "break\n");
        d.write("syms.txt", "x = 0x10;\n");
        d.write("in.bin", words({0x03E00008, 0}));
        const auto before = snapshot(d);
        program_result p = shell(command, d);
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, err);
        EXPECT_EQ(snapshot(d), before);
    }
}

// Every signal that would end the program, arriving while a temporary file
// exists, removes it and ends the program as the signal does; the old file
// stays as it was. (strace holds the writing of the output for a moment, so
// that the signal arrives while the temporary is there.)
TEST(OutputFiles, EverySignalThatEndsTheProgramRemovesTheTemporary) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace (tools/install-deps.sh --tests)";
    struct run {
        std::string program;
        std::vector<std::string> args;
        int sig;
        std::unique_ptr<temp_dir> dir;
        pid_t tracer = -1;
    };
    std::vector<run> runs;
    const int signals[] = {SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGXFSZ, SIGIO, SIGPWR};
    bool to_kovel = true;
    for (int sig : signals) {
        runs.push_back(to_kovel ? run{kovel, {"-o", "out", "src.s"}, sig, nullptr}
                                : run{dunvik, {"-o", "out", "in.bin"}, sig, nullptr});
        to_kovel = !to_kovel;
    }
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
        EXPECT_NE(trace.find("+++ killed by SIG"), std::string::npos) << trace;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == r.sig) << status;  // strace ends as its program did
        EXPECT_NE(trace.find("unlink(\".tmp-"), std::string::npos) << trace;
        EXPECT_EQ(r.dir->read("out"), "old");
        EXPECT_EQ(entries_beginning(*r.dir, ".tmp"), std::vector<std::string>{});
    }

    // A listing larger than the file size limit (`ulimit -f`): SIGXFSZ while
    // its first piece is written into the temporary.
    temp_dir d;
    std::vector<uint32_t> many(60000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = 0x24080000u + uint32_t(i);
    d.write("many.bin", words(many));
    d.write("out.s", "old");
    pid_t pid = spawn({"/bin/sh", "-c", "ulimit -f 64; exec \"$0\" -O -o out.s many.bin", dunvik}, d.path());
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(d.list(), (std::vector<std::string>{"many.bin", "out.s"}));
    EXPECT_EQ(d.read("out.s"), "old");
}

// Replacing a file keeps its permission bits, and its owner and group where
// the process may set them; a new file has the mode that the umask gives.
TEST(OutputFiles, ReplacingAFileKeepsItsModeAndOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the old files other owners";
    struct row {
        std::string command;
        std::string file;
        mode_t old_mode;  // 0: no such file before
        uid_t old_uid;
        gid_t old_gid;
        mode_t mode;
        uid_t uid;
        gid_t gid;
    };
    const std::string as_nobody = "exec setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const row rows[] = {
        {"umask 022; exec \"$0\" -o out.bin src.s", "out.bin", 0600, 65534, 65534, 0600, 65534, 65534},
        {"umask 022; exec \"$0\" -S syms.txt -o out.bin src.s", "syms.txt", 0640, 1234, 5678, 0640, 1234, 5678},
        {"umask 022; exec \"$1\" -o out.s in.bin", "out.s", 0604, 0, 5678, 0604, 0, 5678},
        {"umask 022; exec \"$0\" -o out.bin src.s", "out.bin", 04750, 1234, 0, 04750, 1234, 0},
        {"umask 027; exec \"$0\" -o new.bin src.s", "new.bin", 0, 0, 0, 0640, 0, 0},
        // A user who may not give the file its owner back: the mode stays.
        {"umask 022; " + as_nobody + "\"$0\" -o out.bin src.s", "out.bin", 0666, 0, 0, 0666, 65534, 65534},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.command);
        temp_dir d;
        ASSERT_EQ(chmod(d.path().c_str(), 0777), 0);
        d.write("src.s", "break\n");
        d.write("in.bin", words({0}));
        if (r.old_mode != 0) {
            d.write(r.file, "old");
            ASSERT_EQ(chown(d.file(r.file).c_str(), r.old_uid, r.old_gid), 0);
            ASSERT_EQ(chmod(d.file(r.file).c_str(), r.old_mode), 0);
        }
        program_result p = shell(r.command, d);
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_NE(d.read(r.file), "old");
        struct stat st;
        ASSERT_EQ(stat(d.file(r.file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, r.uid);
        EXPECT_EQ(st.st_gid, r.gid);
    }
}

}  // namespace
