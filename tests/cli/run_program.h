// Runs a built program as a user would: arguments, standard input, and the
// captured standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

struct program_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

program_result run_program(const std::string& path, const std::vector<std::string>& args,
                           const std::string& input = "", const std::string& cwd = "");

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

// Runs `path` in `d` with standard input a file holding "XYZ" and tells what
// of it the run left unread: "YZ" after the programs' pause (one character
// read), all of it without one.
std::string unread_after(const std::string& path, const std::vector<std::string>& args, const temp_dir& d);

// Looks each of `names` up in PATH and gives their paths, in order; `missing`
// gets the names that are not there, separated by ", " (empty when every one
// was found). A test that needs them skips when one is missing.
std::vector<std::string> find_tools(const std::vector<std::string>& names, std::string& missing);
