// An output file that appears only when the run succeeds. A regular file (or
// a name that does not exist yet) is written to a temporary file beside it,
// which replaces it on commit; a run that never commits leaves the target as
// it was and no temporary behind. A target that exists as anything else (a
// device, a FIFO, a terminal) is opened and written directly. A symbolic link
// is followed, and the file it names is the one replaced.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    // Makes sure the file can be written: creates the temporary (or opens the
    // device). On failure returns false with the system's error number.
    bool open(const std::string& path, int& error);
    bool is_open() const { return fd_ >= 0; }

    // For a target written in place (a device such as a terminal): a stream
    // over it, for writing as the run goes; none for a replaced file. What
    // commit() writes follows what was written to the stream.
    FILE* direct_stream();

    // Writes `data` now, ahead of what commit() writes after it (so that a
    // long output need not be held whole). On failure returns false with the
    // system's error number; commit() then fails too.
    bool write(std::string_view data, int& error);

    // Writes `data` and puts the file in place. On failure returns false with
    // the system's error number; the target then stays as it was.
    bool commit(std::string_view data, int& error);

    // Drops the temporary; the target stays as it was.
    void discard();

private:
    int fd_ = -1;
    FILE* stream_ = nullptr;  // over fd_, once direct_stream() made one
    bool direct_ = false;  // written in place (not a regular file)
    int write_error_ = 0;  // the first failure of write()
    std::string target_;   // the file that is replaced
    std::string temp_;     // the temporary beside it
};
