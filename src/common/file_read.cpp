#include "file_read.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The one read loop: reads until `n` bytes are in or the file ends. `got`
// receives how many were read; false (with the error number) when a read
// fails.
bool read_fully(int fd, char* p, size_t n, size_t& got, int& error) {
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
    }
    return true;
}

// Appends up to `n` bytes read from `fd` to `out`; `got` tells how many.
bool append_read(int fd, std::string& out, size_t n, size_t& got, int& error) {
    const size_t old = out.size();
    out.resize(old + n);
    bool ok = read_fully(fd, out.data() + old, n, got, error);
    out.resize(old + (ok ? got : 0));
    return ok;
}

}  // namespace

// ---- mapped inputs -------------------------------------------------------------

namespace {

// The mapped input the bus error handler answers for (its pages, the last
// one whole), and what it writes.
std::atomic<const char*> mapped_begin{nullptr};
std::atomic<size_t> mapped_span{0};
std::atomic<const char*> shrunk_text{nullptr};
std::atomic<size_t> shrunk_size{0};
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
        char c;
        (void)!::read(0, &c, 1);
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

void input_text::unmap() {
    if (!map_) return;
    mapped_begin.store(nullptr);
    sigaction(SIGBUS, &previous_bus_action, nullptr);
    munmap(const_cast<char*>(map_), map_size_);
    map_ = nullptr;
    map_size_ = 0;
}

input_text::~input_text() { unmap(); }

bool input_file::map_whole(input_text& out, std::string shrunk_message, int& error, uint64_t max_bytes) {
    out.unmap();
    out.read_.clear();
    if (regular_ && uint64_t(size_hint_) >= max_bytes) {
        error = INPUT_TOO_LARGE;
        return false;
    }
    if (regular_ && size_hint_ >= MAP_MIN_BYTES && uint64_t(size_hint_) <= SIZE_MAX && ::lseek(fd_, 0, SEEK_SET) == 0) {
        const size_t size = size_t(size_hint_);
        void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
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
    return read_rest(out.read_, error, max_bytes);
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

bool input_file::read_rest(std::string& out, int& error, uint64_t max_bytes) {
    out.clear();
    auto too_large = [&] {
        if (out.size() < max_bytes) return false;
        out = std::string();
        error = INPUT_TOO_LARGE;
        return true;
    };
    size_t got = 0;
    // A regular file in one read of its size (and one more byte, which
    // tells whether it has grown since).
    if (size_hint_ > 0) {
        if (uint64_t(size_hint_) >= max_bytes) {
            error = INPUT_TOO_LARGE;
            return false;
        }
        const size_t n = size_t(size_hint_) + 1;
        if (!append_read(fd_, out, n, got, error)) return false;
        if (too_large()) return false;
        if (got < n) return true;
    }
    const size_t chunk = 65536;
    do {
        if (!append_read(fd_, out, chunk, got, error)) return false;
        if (too_large()) return false;
    } while (got == chunk);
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
