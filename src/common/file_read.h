// Reading input files: a whole file (or stream), or a slice of one, through
// one read loop that tells a failing read from the end of the file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The error number of a read refused because the input holds its limit of
// bytes or more (no error number of the system is negative).
inline constexpr int INPUT_TOO_LARGE = -1;

// The whole text of an input: the pages of a regular file mapped read-only
// (nothing is copied), or what was read.
class input_text {
public:
    input_text() = default;
    input_text(const input_text&) = delete;
    input_text& operator=(const input_text&) = delete;
    ~input_text();

    std::string_view view() const { return map_ ? std::string_view(map_, map_size_) : std::string_view(read_); }

private:
    friend class input_file;
    void unmap();
    const char* map_ = nullptr;
    size_t map_size_ = 0;
    std::string read_;
    std::string shrunk_message_;
};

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
    // The same for the open descriptor `fd` (standard input, say), read from
    // where it stands on; it stays open when the input goes away.
    bool open_descriptor(int fd, int& error);

    // Whether the file is a regular file, and its device and inode (for
    // telling whether an output would be this very file).
    bool is_regular() const { return regular_; }
    dev_t device() const { return dev_; }
    ino_t inode() const { return ino_; }

    // The size of a file that can seek; -1 for a stream (a pipe).
    int64_t seekable_size();

    // No limit on the length of a line (see read_rest).
    static constexpr size_t ANY_LINE = SIZE_MAX;

    // Everything from the current position to the end. On a failing read
    // returns false with the system's error number. With a `line_max`,
    // reading stops early once the text holds a line of more than
    // `line_max` bytes (its line end not counted), for a reader to whom
    // nothing after such a line matters: the text then ends inside that
    // line, at least `line_max` + 1 bytes into it and at most a piece of
    // 4 KiB past that (a regular file smaller than MAP_MIN_BYTES is read in
    // one piece of its size). An input of `max_bytes` or more is refused
    // with INPUT_TOO_LARGE (a regular file at once, by its size; a stream
    // once that much has arrived).
    bool read_rest(std::string& out, int& error, size_t line_max = ANY_LINE, uint64_t max_bytes = UINT64_MAX);
    // Regular files from this size on are mapped by map_whole; below it,
    // reading costs less than setting up and taking down a mapping.
    static constexpr int64_t MAP_MIN_BYTES = int64_t(256) << 10;

    // The whole file into `out`: a regular file of MAP_MIN_BYTES or more is
    // mapped, anything else (or a file the system will not map) is read as
    // read_rest reads it, with `line_max`. A mapped file's pages are read
    // only as its text is used, so that the part of it that is never looked
    // at costs neither time nor memory. Should a mapped file shrink while
    // its text is in use, the process writes `shrunk_message` to standard
    // error, does what on_shrunk set, and exits with status 1, instead of
    // dying of the bus error. On a failing read returns false with the
    // system's error number; an input of `max_bytes` or more is refused as
    // read_rest refuses it.
    bool map_whole(input_text& out, std::string shrunk_message, int& error, size_t line_max = ANY_LINE,
                   uint64_t max_bytes = UINT64_MAX);
    // What a process whose mapped input shrank does after the message and
    // before it exits (a driver's pause); nothing until set. It runs in a
    // signal handler: async-signal-safe calls only.
    static void on_shrunk(void (*then)());
    // Up to `n` bytes from `offset` on: fewer when the file ends before.
    bool read_slice(int64_t offset, size_t n, std::string& out, int& error);

private:
    int fd_ = -1;
    bool regular_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int64_t size_hint_ = 0;  // a regular file's size when it was opened (what is left of it from where it stands)
    bool from_start_ = true;  // read from its first byte on (so that mapping it maps the text)
    bool take(bool handed_over, int& error);  // the file type of fd_, once opened
};
