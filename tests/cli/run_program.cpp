/*
 * Runs programs as child processes, collects what they print, and gives the tests temporary
 * directories to run them in. run_program forks, feeds stdin and drains stdout and stderr through
 * pipes in one poll loop, then reaps the child for its status. terminal_run works with a
 * pseudo-terminal over several calls: start, then read_line or read_rest, then wait, with fill()
 * gathering the output in pending_. A child that cannot enter its directory exits with 126 and a
 * failed exec with 127, while a child ended by a signal gives status -1.
 */
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Waits for `pid` to end, counting its write() calls into `writes` (when
// given) before it is reaped: its exit status, or -1.
int reap(pid_t pid, long* writes) {
    // WNOWAIT leaves the ended child as a zombie, whose /proc entry still exists. After waitpid it
    // is gone, so the count has to be taken between the two waits.
    if (writes) {
        siginfo_t info{};
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        *writes = write_calls(pid);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether `pid` has ended; it stays unreaped.
bool has_ended(pid_t pid) {
    // With WNOHANG, waitid also returns 0 when the child is still running and leaves si_pid at 0,
    // so info starts zeroed and the pid is compared.
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

program_result run_program(const std::string& path, const std::vector<std::string>& args, const std::string& input,
                           const std::string& cwd, long* writes) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // A pipe end may have been given a standard descriptor (when the test
        // itself runs without one): keep those, close the rest.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd > 2) close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end open, the
    // reads below would never see the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    program_result r;
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    char buf[65536];
    // Serves all the pipes in one loop, because a child blocked on a full stdout or stderr pipe
    // would not get on with reading its stdin. The loop ends when both outputs are closed or when
    // nothing happens for 10 seconds.
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
        if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, nfds_t(n), 10000) <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                // A pipe may take just part of the data, so `written` marks where the next call
                // goes on. Closing the pipe once all is sent gives the child its end of file.
                ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 || written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                close(fds[i].fd);
                (fds[i].fd == out_pipe[0] ? out_open : err_open) = false;
            } else {
                (fds[i].fd == out_pipe[0] ? r.out : r.err).append(buf, size_t(got));
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_open) close(out_pipe[0]);
    if (err_open) close(err_pipe[0]);
    r.status = reap(pid, writes);
    return r;
}

temp_dir::temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kovel-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

temp_dir::~temp_dir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void temp_dir::write(const std::string& name, const std::string& content) const {
    std::ofstream f(file(name), std::ios::binary);
    f << content;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; exists() tells
// whether it is there.
std::string temp_dir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool temp_dir::exists(const std::string& name) const {
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> temp_dir::list() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string hex_bytes(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", c);
        out += b;
    }
    return out;
}

// Gives back the part of stdin that a program leaves unread. The braces give the program and cat
// the same open file, and so one read position: "XYZ" means that nothing was read, "" that all of
// it was. path arrives as $0 and args as "$@", so the shell does not parse them.
std::string unread_after(const std::string& path, const std::vector<std::string>& args, const temp_dir& d) {
    d.write("stdin.txt", "XYZ");
    std::vector<std::string> sh = {"-c", "{ \"$0\" \"$@\" >/dev/null 2>&1; cat; } <stdin.txt", path};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_program("/bin/sh", sh, "", d.path()).out;
}

// Looks the names up along PATH. The result has one entry per name in the same order, empty for a
// tool not found, and `missing` joins the names of those with commas.
std::vector<std::string> find_tools(const std::vector<std::string>& names, std::string& missing) {
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> found;
    missing.clear();
    for (const std::string& name : names) {
        std::string at;
        // The <= lets a trailing colon count as a last, empty entry: for "/bin:" begin reaches 5,
        // the size, and the entry becomes ".", since an empty PATH entry means the current
        // directory.
        for (size_t begin = 0; begin <= path.size() && at.empty();) {
            size_t end = path.find(':', begin);
            if (end == std::string::npos) end = path.size();
            const std::string dir = end > begin ? path.substr(begin, end - begin) : ".";
            const std::string candidate = dir + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                at = candidate;
            begin = end + 1;
        }
        if (at.empty()) missing += (missing.empty() ? "" : ", ") + name;
        found.push_back(at);
    }
    return found;
}

long write_calls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value;
    while (io >> key >> value)
        if (key == "syscw:") return value;
    return -1;
}

terminal_run::terminal_run() {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    name_ = name;
    // Close-on-exec keeps both descriptors out of the started program; the copy that dup2 makes in
    // start() does not inherit the flag.
    for (int fd : {master_, slave_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Reads from the master must not block, since fill() goes on to check whether the program has
    // ended when there is no data.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    termios raw;
    if (tcgetattr(slave_, &raw) != 0) throw std::runtime_error("tcgetattr");
    // Raw mode keeps the terminal from changing the output, for instance a newline into carriage
    // return and newline.
    cfmakeraw(&raw);
    if (tcsetattr(slave_, TCSANOW, &raw) != 0) throw std::runtime_error("tcsetattr");
}

terminal_run::~terminal_run() {
    if (pid_ > 0 && !reaped_) {
        if (!ended_) kill(pid_, SIGKILL);
        reap(pid_, nullptr);
    }
    close(master_);
    close(slave_);
}

void terminal_run::start(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                         bool output_on_terminal) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = output_on_terminal ? slave_ : open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        for (int fd : {in, out, err})
            if (fd > 2) close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
}

// The parent keeps its end of the terminal's program side open, so that a
// program that opens the terminal by name finds it alive; the end of the
// output is the program's end, after which whatever it wrote is still read.
bool terminal_run::fill() {
    char buf[65536];
    // idle_ms counts only polls that time out, 100 ms each, so fill() gives up after 100 of them.
    // Each call starts the count anew.
    for (int idle_ms = 0; idle_ms < 10000;) {
        const ssize_t got = read(master_, buf, sizeof buf);
        if (got > 0) {
            pending_.append(buf, size_t(got));
            return true;
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (ended_ || has_ended(pid_)) {
            if (ended_) return false;
            ended_ = true;  // one more read: what it wrote last
            continue;
        }
        pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 100) == 0) idle_ms += 100;
    }
    return false;
}

// Returns the line with its newline. If the output ends or stalls first, it returns what is left,
// which may be empty.
std::string terminal_run::read_line() {
    size_t nl;
    while ((nl = pending_.find('\n')) == std::string::npos)
        if (!fill()) break;
    const size_t n = nl == std::string::npos ? pending_.size() : nl + 1;
    std::string line = pending_.substr(0, n);
    pending_.erase(0, n);
    return line;
}

std::string terminal_run::read_rest() {
    while (fill()) {
    }
    std::string rest;
    rest.swap(pending_);
    return rest;
}

bool terminal_run::running() { return !ended_ && !has_ended(pid_); }

int terminal_run::wait(long* writes) {
    // What the program still writes is kept for read_rest.
    while (fill()) {
    }
    if (!ended_ && !has_ended(pid_)) kill(pid_, SIGKILL);  // stalled for 10 seconds
    ended_ = true;
    // Keeps the destructor from killing or waiting for a pid that no longer belongs to this child.
    reaped_ = true;
    status_ = reap(pid_, writes);
    return status_;
}

// Maps file names to contents, so that two snapshots can be compared as maps. Files in `sub` get
// "sub/name" as their key; `sub` itself is skipped in the first loop, and if it cannot be opened
// it adds nothing.
std::map<std::string, std::string> snapshot(const temp_dir& d, const std::string& sub) {
    std::map<std::string, std::string> files;
    for (const std::string& name : d.list())
        if (name != sub) files[name] = d.read(name);
    if (DIR* dir = sub.empty() ? nullptr : opendir(d.file(sub).c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") files[sub + "/" + name] = d.read(sub + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

std::vector<std::string> entries_beginning(const temp_dir& d, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& n : d.list())
        if (n.rfind(prefix, 0) == 0) out.push_back(n);
    return out;
}

// sh -c takes the word after the command as $0, so a command calls kovel as "$0" and dunvik as
// "$1".
program_result shell(const std::string& command, const temp_dir& d, const std::string& input) {
    return run_program("/bin/sh", {"-c", command, KOVEL_BIN, DUNVIK_BIN}, input, d.path());
}

// Starts argv[0] without waiting; the caller gets the pid, or -1 if fork failed, and has to reap
// the child. argv[0] must be a path, as execv does not search PATH, and a relative one is taken
// from cwd.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, int stdin_fd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(stdin_fd >= 0 ? stdin_fd : null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Switches off leak detection in case the child is an AddressSanitizer build, replacing a
    // value already set.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}
