// Runs a built program as a user would: arguments, standard input, and the
// captured standard output, standard error and exit status.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

struct program_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `writes`, when given, gets the number of write() calls the program made
// (see write_calls).
program_result run_program(const std::string& path, const std::vector<std::string>& args,
                           const std::string& input = "", const std::string& cwd = "", long* writes = nullptr);

// A fresh directory for one test, removed with everything in it at the end.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the directory, sorted.
    std::vector<std::string> list() const;

private:
    std::string path_;
};

std::string hex_bytes(const std::string& bytes);

// Every file of `d` (and of its directory `sub`, when given) with its content.
std::map<std::string, std::string> snapshot(const temp_dir& d, const std::string& sub = "");
// The names in `d` that begin with `prefix`, sorted.
std::vector<std::string> entries_beginning(const temp_dir& d, const std::string& prefix);

// `sh -c COMMAND` in `d`, with the programs as $0 (kovel) and $1 (dunvik).
program_result shell(const std::string& command, const temp_dir& d, const std::string& input = "");

// Starts a child process of the test in `cwd`, its standard streams on
// /dev/null (standard input `stdin_fd` when given), without core dumps and
// without the leak checker (which cannot run under strace); the caller reaps it.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, int stdin_fd = -1);

// Waits (polling) until `ready()`; false after a minute, so that a run that
// never gets there fails instead of hanging.
template <class F>
bool wait_until(F ready) {
    for (int i = 0; i < 60000; ++i) {
        if (ready()) return true;
        usleep(1000);
    }
    return false;
}

// Runs `path` in `d` with standard input a file holding "XYZ" and tells what
// of it the run left unread: "YZ" after the programs' pause (one character
// read), all of it without one.
std::string unread_after(const std::string& path, const std::vector<std::string>& args, const temp_dir& d);

// Looks each of `names` up in PATH and gives their paths, in order; `missing`
// gets the names that are not there, separated by ", " (empty when every one
// was found). A test that needs them skips when one is missing.
std::vector<std::string> find_tools(const std::vector<std::string>& names, std::string& missing);

// A pseudo-terminal, and a program run with it: its standard output on the
// terminal (or, when the program is to open the terminal by name, in the file
// "stdout.txt" of its working directory), its standard error in "stderr.txt"
// there, its standard input /dev/null. The terminal passes bytes as they are
// (raw mode: no "\r" added, no echo).
class terminal_run {
public:
    terminal_run();
    ~terminal_run();
    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    // The terminal's file name, as the program may open it.
    const std::string& name() const { return name_; }
    void start(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
               bool output_on_terminal = true);
    // What the terminal shows from now up to and with the next newline, or
    // up to the program's end; reads for at most 10 seconds without progress.
    std::string read_line();
    // Everything the terminal shows from now to the program's end.
    std::string read_rest();
    // Whether the program is still running (it has not ended yet).
    bool running();
    // Waits for the program's end: its exit status, -1 if it did not exit.
    // `writes` gets the number of write() calls it made, or -1 when the
    // system does not tell (no /proc/PID/io).
    int wait(long* writes = nullptr);

private:
    // Reads into pending_ what the terminal shows; false at the end or after
    // 10 seconds without anything.
    bool fill();

    int master_ = -1, slave_ = -1;
    std::string name_;
    pid_t pid_ = -1;
    bool ended_ = false, reaped_ = false;
    int status_ = -1;
    std::string pending_;
};

// The number of write() calls the program `pid` made; -1 when the system does
// not tell. For a program that has ended, call it before reaping the program.
long write_calls(pid_t pid);
