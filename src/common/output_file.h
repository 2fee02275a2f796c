// An output file that appears only when the run succeeds. A regular file (or
// a name that does not exist yet) is written, when the run commits it, to a
// temporary file beside it, which then replaces it; a run that never commits
// leaves the target as it was, and no temporary exists before the commit. A
// target that exists as anything else (a device, a FIFO, a terminal) is
// opened and written directly. A symbolic link is followed, and the file it
// names is the one replaced. An existing file in a directory where no
// temporary can be created is written in place.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class output_file {
public:
    output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    // Makes sure the file can be written: an existing file must be writable,
    // a new one needs a directory it can be created in; a device is opened.
    // Creates nothing. On failure returns false with the system's error
    // number.
    bool open(const std::string& path, int& error);
    bool is_open() const { return open_; }

    // For a target written in place (a device such as a terminal): a stream
    // over it, for writing as the run goes; none for a replaced file. What
    // commit() writes follows what was written to the stream.
    FILE* direct_stream();

    // Writes `data` now, ahead of what commit() writes after it (so that a
    // long output need not be held whole): to a replaced file through its
    // temporary, created by the first such write. On failure returns false
    // with the system's error number; commit() then fails too.
    bool write(std::string_view data, int& error);

    // Whether committing would write over the regular file `dev`/`ino`.
    bool is_file(dev_t dev, ino_t ino) const;
    // Whether both would write the same file (devices excepted: those are
    // streams, not files that are replaced).
    bool same_file_as(const output_file& other) const;

    // Writes `data` and puts the file in place. On failure returns false with
    // the system's error number; the target then stays as it was (unless it
    // is written in place).
    bool commit(std::string_view data, int& error);

    // Forgets the output; the target stays as it was.
    void discard();

private:
    class temporary;
    bool commit_replacing(std::string_view data, int& error);
    bool write_direct(std::string_view data, int& error);  // to the device written in place
    std::string temp_dir() const;  // the target's directory, with its slash ("" for the current one)

    bool open_ = false;
    bool direct_ = false;     // written in place (not a regular file)
    int fd_ = -1;             // the device, when direct_
    FILE* stream_ = nullptr;  // over fd_, once direct_stream() made one
    std::string target_;      // the file that is replaced
    // The target's identity: the file itself when it exists, else its
    // directory and its name there.
    bool exists_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string base_;
    // What write() sent ahead: into the temporary, or, where none can be
    // made, kept until commit() writes the file in place.
    std::unique_ptr<temporary> ahead_;
    std::string held_;
    int write_error_ = 0;  // the first failure of write()
};

// Removes every temporary file that a commit has created and not yet put in
// place. Async-signal-safe: for the handlers of the signals that end a run.
void output_file_remove_temporaries();
