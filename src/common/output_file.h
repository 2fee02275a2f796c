// An output file that appears only when the run succeeds. A regular file (or
// a name that does not exist yet) is written to a temporary file beside it,
// which then replaces it, keeping the old file's permission bits (and its
// owner and group where the process may set them); a run that never commits
// leaves the target as it was. The temporary exists from the first write()
// or the commit on. A target that exists as anything else (a device, a FIFO,
// a terminal) is opened and written directly, and a name of an open
// descriptor (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor, where it stands. A
// symbolic link is followed, and the file it names is the one replaced. An
// existing file in a directory where no temporary can be created is written
// in place, once the room for what it will hold has been reserved.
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
    // Whether the output is a stream written where it stands (a device, or a
    // descriptor): what is written to it cannot be taken back.
    bool is_stream() const { return direct_; }

    // Writes `data` and puts the file in place. On failure returns false with
    // the system's error number; the target then stays as it was (unless it
    // is a stream).
    bool commit(std::string_view data, int& error) { return prepare(data, error) && finish(error); }
    // The two halves of commit(), so that several outputs can all be made
    // ready before any of them is changed. prepare() writes a replaced file
    // whole into its temporary, reserves the room for a file written in
    // place, and leaves a stream untouched; `data` must stay valid until
    // finish(). finish() writes a stream or a file in place and puts a
    // temporary in place.
    bool prepare(std::string_view data, int& error);
    bool finish(int& error);

    // Forgets the output; the target stays as it was.
    void discard();

private:
    class temporary;
    bool open_descriptor(int fd, int& error);
    bool prepare_replacing(std::string_view data, int& error);
    bool prepare_in_place(size_t size, int& error);
    bool finish_in_place(int& error);
    bool finish_direct(int& error);
    bool write_direct(std::string_view data, int& error);  // to the device written in place
    std::string temp_dir() const;  // the target's directory, with its slash ("" for the current one)

    bool open_ = false;
    bool direct_ = false;     // written in place (not a regular file)
    int fd_ = -1;             // the device, when direct_
    FILE* stream_ = nullptr;  // over fd_, once direct_stream() made one
    std::string target_;      // the file that is replaced
    // The target's identity: the file itself when it exists (also a
    // regular file behind a descriptor), else its directory and its name
    // there.
    bool exists_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string base_;
    // The existing file's permission bits, owner and group, which the file
    // that replaces it keeps.
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    // What write() sent ahead: into the temporary, or, where none can be
    // made, kept until commit() writes the file in place.
    std::unique_ptr<temporary> ahead_;
    std::string held_;
    int write_error_ = 0;  // the first failure of write()
    // Between prepare() and finish(): the temporary ready to be put in place,
    // or what is still to be written (to a stream, or in place), and for a
    // file written in place its descriptor, and its size before, should the
    // reservation have grown it.
    std::unique_ptr<temporary> ready_;
    std::string_view pending_;
    bool prepared_ = false;
    int place_fd_ = -1;
    off_t grown_from_ = -1;
};

// Removes every temporary file that a commit has created and not yet put in
// place. Async-signal-safe. Every signal whose default action ends the
// process, and that is neither ignored nor handled otherwise (SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR), calls it from the moment the first
// temporary is created, and then ends the process as it would have without
// the handler.
void output_file_remove_temporaries();
