// A line that never ends, from a file, a pipe or a device: the assembler
// reports it as too long once it has read that far, in the time and memory
// of a short source with the same fault, however much input follows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;

struct watched_run {
    int status = -1;  // exit status, -1 when it did not exit (it was stopped)
    std::string err;
    long peak_kib = 0;  // the most memory it held at once
    double seconds = 0;
};

// The resident memory of `pid` now, in KiB (0 once it has ended).
long resident_kib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs kovel with `args` in `cwd`, standard input `input` (a descriptor, or
// -1 for /dev/null), standard output to /dev/null. It is stopped when it
// holds more than `kib_limit` KiB or runs longer than `seconds_limit`.
watched_run run_watched(const std::vector<std::string>& args, const std::string& cwd, int input, long kib_limit,
                        double seconds_limit) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY), null_out = open("/dev/null", O_WRONLY);
        dup2(input >= 0 ? input : null_in, 0);
        dup2(null_out, 1);
        dup2(err_pipe[1], 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(kovel.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kovel.c_str(), argv.data());
        _exit(127);
    }
    close(err_pipe[1]);
    watched_run r;
    int status = 0;
    rusage usage{};
    bool open_err = true;
    for (;;) {
        if (open_err) {
            pollfd p{err_pipe[0], POLLIN, 0};
            if (poll(&p, 1, 1) > 0) {
                char buf[4096];
                const ssize_t n = read(err_pipe[0], buf, sizeof buf);
                if (n > 0)
                    r.err.append(buf, size_t(n));
                else
                    open_err = false;
            }
        } else {
            usleep(1000);
        }
        if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (resident_kib(pid) > kib_limit || elapsed > seconds_limit) kill(pid, SIGKILL);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (char buf[4096]; open_err;) {
        const ssize_t n = read(err_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        r.err.append(buf, size_t(n));
    }
    close(err_pipe[0]);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_kib = usage.ru_maxrss;
    return r;
}

// A pipe whose writer sends `head` and then "x" without end, until the
// reader is gone.
class endless_pipe {
public:
    explicit endless_pipe(std::string head) {
        if (pipe(fds_) != 0) throw std::runtime_error("pipe");
        writer_ = std::thread([this, head = std::move(head)] {
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // a write to a closed pipe fails instead
            const std::string more(65536, 'x');
            if (write(fds_[1], head.data(), head.size()) != ssize_t(head.size())) return;
            while (write(fds_[1], more.data(), more.size()) > 0) {
            }
        });
    }
    ~endless_pipe() {
        close_reader();
        writer_.join();
        close(fds_[1]);
    }
    int reader() const { return fds_[0]; }
    void close_reader() {
        if (fds_[0] >= 0) close(fds_[0]);
        fds_[0] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string too_long(const std::string& file, int line, const std::string& text) {
    return "kovel:" + file + ":" + std::to_string(line) + ": `" + text +
           "' Error assembling:\nLine too long (more than 510 characters)\n";
}

TEST(LongLines, ALineThatNeverEndsIsReportedAtOnce) {
    temp_dir d;
    // The peer: the same fault in a short file.
    d.write("short.s", "nop\n" + std::string(600, 'x') + "\n");
    // A file of 4 GiB less a byte (the largest source that is read), all of
    // it one line after the first two (a sparse file: no disk is used).
    const std::string huge = d.file("huge.s");
    {
        d.write("huge.s", "nop\nnop\n");
        if (truncate(huge.c_str(), (off_t(1) << 32) - 1) != 0) GTEST_SKIP() << "cannot make a 4 GiB sparse file in " << d.path();
        struct stat st;
        ASSERT_EQ(stat(huge.c_str(), &st), 0);
        if (st.st_blocks * 512 > (off_t(1) << 20)) GTEST_SKIP() << "the file system of " << d.path() << " is not sparse";
    }

    struct row {
        std::string name;
        std::vector<std::string> args;
        std::string head;  // for a pipe of endless "x": what comes first
        std::string err;
    };
    const std::string x510(510, 'x');
    const row rows[] = {
        {"a short file", {"-o", "out.bin", "short.s"}, "", too_long("short.s", 2, x510)},
        {"a sparse file of 4 GiB less a byte", {"-o", "out.bin", "huge.s"}, "", too_long("huge.s", 3, "")},
        {"/dev/zero", {"-o", "out.bin", "/dev/zero"}, "", too_long("/dev/zero", 1, "")},
        {"a pipe of endless x", {"-o", "out.bin", "/dev/stdin"}, "nop\n", too_long("/dev/stdin", 2, x510)},
    };
    auto run_row = [&](const row& r, long kib_limit, double seconds_limit) {
        if (r.name.rfind("a pipe", 0) != 0) return run_watched(r.args, d.path(), -1, kib_limit, seconds_limit);
        endless_pipe p(r.head);
        watched_run w = run_watched(r.args, d.path(), p.reader(), kib_limit, seconds_limit);
        p.close_reader();
        return w;
    };

    // The peer's time and memory first; then every input in turn, in
    // alternating rounds. A run that holds 8 times the peer's memory, or
    // takes 1000 times its time, is stopped (and fails).
    std::vector<double> peer_times;
    long peer_kib = 0;
    for (int i = 0; i < 3; ++i) {
        watched_run w = run_row(rows[0], 1 << 30, 60);
        ASSERT_EQ(w.err, rows[0].err);
        peer_times.push_back(w.seconds);
        peer_kib = std::max(peer_kib, w.peak_kib);
    }
    ASSERT_GT(peer_kib, 0);
    const long kib_limit = 8 * peer_kib;
    const double seconds_limit = 1000 * median(peer_times);
    const int rounds = 5;
    std::vector<std::vector<double>> times(std::size(rows));
    std::vector<bool> failed(std::size(rows));
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < std::size(rows); ++i) {
            const row& r = rows[i];
            if (failed[i]) continue;
            SCOPED_TRACE(r.name);
            watched_run w = run_row(r, kib_limit, seconds_limit);
            EXPECT_EQ(w.status, 1) << "stopped after " << w.seconds << " s holding " << w.peak_kib << " KiB";
            EXPECT_EQ(w.err, r.err);
            EXPECT_LE(w.peak_kib, 2 * peer_kib) << "the peer held " << peer_kib << " KiB";
            failed[i] = w.status != 1 || w.err != r.err;
            times[i].push_back(w.seconds);
        }
    // No slower than the short file (rows[0], measured alongside) by more
    // than the noise of a shared machine.
    for (size_t i = 1; i < std::size(rows); ++i)
        if (!failed[i]) {
            EXPECT_LE(median(times[i]), 10 * median(times[0])) << rows[i].name;
        }
    EXPECT_EQ(d.exists("out.bin"), false);
}

}  // namespace
