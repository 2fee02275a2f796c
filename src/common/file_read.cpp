#include "file_read.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The one read loop: reads until `n` bytes are in or the file ends, or with
// `once`, until a read gives anything (a pipe gives what it holds). `got`
// receives how many were read; false (with the error number) when a read
// fails.
bool read_fully(int fd, char* p, size_t n, size_t& got, int& error, bool once = false) {
    got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (r == 0) break;
        got += size_t(r);
        if (once) break;
    }
    return true;
}

// Appends up to `n` bytes read from `fd` to `out`; `got` tells how many.
bool append_read(int fd, std::string& out, size_t n, size_t& got, int& error, bool once = false) {
    const size_t old = out.size();
    out.resize(old + n);
    bool ok = read_fully(fd, out.data() + old, n, got, error, once);
    out.resize(old + (ok ? got : 0));
    return ok;
}

// Follows a text given piece by piece to the first line of more than `max`
// bytes. Each look finds the last line end among the bytes in which the
// current line would grow too long, and the next look starts after it; a
// look never reaches into the one after next, so no byte is looked at more
// than twice.
class long_line_watch {
public:
    explicit long_line_watch(size_t max) : max_(max) {}
    // Takes the next piece of the text; true once the text holds a line
    // that is too long.
    bool too_long_after(const char* p, size_t n) {
        const char* const end = p + n;
        while (p < end) {
            const size_t window = std::min(max_ - run_ + 1, size_t(end - p));
            const void* nl = memrchr(p, '\n', window);
            if (!nl) {
                run_ += window;
                return run_ > max_;
            }
            p = static_cast<const char*>(nl) + 1;
            run_ = 0;
        }
        return false;
    }

private:
    size_t max_;
    size_t run_ = 0;  // bytes since the last line end
};

// The piece in which a text with a line limit is read: what may be read
// past the line that ends the reading.
constexpr size_t LIMITED_PIECE = 4096;

}  // namespace

// ---- mapped inputs -------------------------------------------------------------

namespace {

// The mapped input the bus error handler answers for (its pages, the last
// one whole), what it writes, and what it does then before it exits.
std::atomic<const char*> mapped_begin{nullptr};
std::atomic<size_t> mapped_span{0};
std::atomic<const char*> shrunk_text{nullptr};
std::atomic<size_t> shrunk_size{0};
std::atomic<void (*)()> after_shrunk_message{nullptr};
struct sigaction previous_bus_action;

void on_bus_error(int sig, siginfo_t* info, void* context) {
    const char* const begin = mapped_begin.load();
    const char* const at = static_cast<const char*>(info->si_addr);
    if (begin && at >= begin && size_t(at - begin) < mapped_span.load()) {
        // Pages of the file that are gone: the input shrank under us.
        const char* text = shrunk_text.load();
        for (size_t left = shrunk_size.load(); left > 0;) {
            const ssize_t n = ::write(2, text, left);
            if (n <= 0) break;
            text += n;
            left -= size_t(n);
        }
        if (void (*then)() = after_shrunk_message.load()) then();
        _exit(1);
    }
    // Not ours: to the handler that was there before (a sanitizer's), or
    // else the default action, as without us.
    if ((previous_bus_action.sa_flags & SA_SIGINFO) && previous_bus_action.sa_sigaction) {
        previous_bus_action.sa_sigaction(sig, info, context);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void input_file::on_shrunk(void (*then)()) { after_shrunk_message.store(then); }

void input_text::unmap() {
    if (!map_) return;
    mapped_begin.store(nullptr);
    sigaction(SIGBUS, &previous_bus_action, nullptr);
    munmap(const_cast<char*>(map_), map_size_);
    map_ = nullptr;
    map_size_ = 0;
}

input_text::~input_text() { unmap(); }

bool input_file::map_whole(input_text& out, std::string shrunk_message, int& error, size_t line_max,
                           uint64_t max_bytes) {
    out.unmap();
    out.read_.clear();
    if (regular_ && uint64_t(size_hint_) >= max_bytes) {
        error = INPUT_TOO_LARGE;
        return false;
    }
    if (regular_ && from_start_ && size_hint_ >= MAP_MIN_BYTES && uint64_t(size_hint_) <= SIZE_MAX && ::lseek(fd_, 0, SEEK_SET) == 0) {
        const size_t size = size_t(size_hint_);
        // Not populated up front: a page is read when it is first used.
        void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (m != MAP_FAILED) {
            out.map_ = static_cast<const char*>(m);
            out.map_size_ = size;
            out.shrunk_message_ = std::move(shrunk_message);
            shrunk_text.store(out.shrunk_message_.data());
            shrunk_size.store(out.shrunk_message_.size());
            mapped_span.store(size + size_t(sysconf(_SC_PAGESIZE)));
            mapped_begin.store(out.map_);
            struct sigaction action {};
            action.sa_sigaction = on_bus_error;
            action.sa_flags = SA_SIGINFO;
            sigemptyset(&action.sa_mask);
            sigaction(SIGBUS, &action, &previous_bus_action);
            return true;
        }
    }
    return read_rest(out.read_, error, line_max, max_bytes);
}

input_file::~input_file() {
    if (fd_ >= 0) ::close(fd_);
}

bool input_file::open(const std::string& path, int& error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    return take(false, error);
}

bool input_file::open_descriptor(int fd, int& error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    return take(true, error);
}

bool input_file::take(bool handed_over, int& error) {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else {
        regular_ = S_ISREG(st.st_mode);
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        size_hint_ = regular_ ? int64_t(st.st_size) : 0;
        from_start_ = true;
        if (regular_ && handed_over) {
            // A descriptor handed over may stand anywhere in its file.
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);
            if (at > 0) {
                from_start_ = false;
                size_hint_ = at < st.st_size ? int64_t(st.st_size - at) : 0;
            }
        }
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    return false;
}

int64_t input_file::seekable_size() {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return -1;
    ::lseek(fd_, 0, SEEK_SET);
    return int64_t(end);
}

bool input_file::read_rest(std::string& out, int& error, size_t line_max, uint64_t max_bytes) {
    out.clear();
    auto too_large = [&] {
        if (out.size() < max_bytes) return false;
        out = std::string();
        error = INPUT_TOO_LARGE;
        return true;
    };
    size_t got = 0;
    const bool limited = line_max != ANY_LINE;
    long_line_watch watch(line_max);
    // A regular file in one read of its size (and one more byte, which
    // tells whether it has grown since); with a line limit, only a small
    // one.
    if (size_hint_ > 0 && uint64_t(size_hint_) >= max_bytes) {
        error = INPUT_TOO_LARGE;
        return false;
    }
    if (size_hint_ > 0 && (!limited || size_hint_ < MAP_MIN_BYTES)) {
        const size_t n = size_t(size_hint_) + 1;
        if (!append_read(fd_, out, n, got, error)) return false;
        if (limited && watch.too_long_after(out.data(), got)) return true;
        if (too_large()) return false;
        if (got < n) return true;
    }
    if (!limited) {
        const size_t chunk = 65536;
        do {
            if (!append_read(fd_, out, chunk, got, error)) return false;
            if (too_large()) return false;
        } while (got == chunk);
        return true;
    }
    // Piece by piece, each looked at as soon as it is in, up to the end or
    // the first line that is too long.
    do {
        const size_t old = out.size();
        if (!append_read(fd_, out, LIMITED_PIECE, got, error, true)) return false;
        if (watch.too_long_after(out.data() + old, got)) return true;
        if (too_large()) return false;
    } while (got > 0);
    return true;
}

bool input_file::read_slice(int64_t offset, size_t n, std::string& out, int& error) {
    out.clear();
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) {
        error = errno;
        return false;
    }
    size_t got = 0;
    return append_read(fd_, out, n, got, error);
}
