// Reading input files: a whole file (or stream), or a slice of one, through
// one read loop that tells a failing read from the end of the file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// An input opened by name, closed when it goes away.
class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    // Opens `path` for reading. A directory is refused with EISDIR. On
    // failure returns false with the system's error number.
    bool open(const std::string& path, int& error);

    // Whether the file is a regular file, and its device and inode (for
    // telling whether an output would be this very file).
    bool is_regular() const { return regular_; }
    dev_t device() const { return dev_; }
    ino_t inode() const { return ino_; }

    // The size of a file that can seek; -1 for a stream (a pipe).
    int64_t seekable_size();

    // Everything from the current position to the end. On a failing read
    // returns false with the system's error number.
    bool read_rest(std::string& out, int& error);
    // Up to `n` bytes from `offset` on: fewer when the file ends before.
    bool read_slice(int64_t offset, size_t n, std::string& out, int& error);

private:
    int fd_ = -1;
    bool regular_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int64_t size_hint_ = 0;  // a regular file's size when it was opened
};
