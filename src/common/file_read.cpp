#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool input_file::read_rest(std::string& out, int& error) {
    out.clear();
    size_t got = 0;
    // A regular file in one read of its size (and one more byte, which
    // tells whether it has grown since).
    if (size_hint_ > 0) {
        const size_t n = size_t(size_hint_) + 1;
        if (!append_read(fd_, out, n, got, error)) return false;
        if (got < n) return true;
    }
    const size_t chunk = 65536;
    do {
        if (!append_read(fd_, out, chunk, got, error)) return false;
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
