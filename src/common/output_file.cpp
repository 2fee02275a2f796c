#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the name of the file they lead to (which need not
// exist yet). Gives up after 40 links, as the system does.
bool resolve_links(std::string path, std::string& out, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = path;
            return true;
        }
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t len = readlink(path.c_str(), buf.data(), buf.size());
        if (len < 0) {
            error = errno;
            return false;
        }
        std::string link(buf.data(), size_t(len));
        if (!link.empty() && link[0] == '/')
            path = link;
        else
            path = dir_of(path) + "/" + link;
    }
    error = ELOOP;
    return false;
}

bool write_all(int fd, std::string_view data, int& error) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

output_file::~output_file() { discard(); }

bool output_file::open(const std::string& path, int& error) {
    discard();
    if (path.empty()) {
        error = ENOENT;
        return false;
    }
    if (path.back() == '/') {
        // No file can be created under such a name; a plain open for writing
        // tells why (a directory, or no such directory) and creates nothing.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        error = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device, FIFO or terminal: written in place, never replaced.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = errno;
            return false;
        }
        direct_ = true;
        return true;
    }
    if (!resolve_links(path, target_, error)) return false;
    // An existing file that may not be written is refused, as opening it
    // for writing would be.
    if (access(target_.c_str(), F_OK) == 0 && access(target_.c_str(), W_OK) != 0) {
        error = errno;
        return false;
    }
    size_t slash = target_.rfind('/');
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    temp_ = dir + "." + base + ".XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = errno;
        temp_.clear();
        return false;
    }
    direct_ = false;
    return true;
}

FILE* output_file::direct_stream() {
    if (direct_ && fd_ >= 0 && !stream_) stream_ = fdopen(fd_, "w");
    return stream_;
}

bool output_file::write(std::string_view data, int& error) {
    if (fd_ < 0) {
        error = EBADF;
        return false;
    }
    if (write_error_ == 0 && !data.empty()) {
        if (stream_) {
            errno = 0;
            if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) write_error_ = errno ? errno : EIO;
        } else if (!write_all(fd_, data, write_error_) && write_error_ == 0) {
            write_error_ = EIO;
        }
    }
    error = write_error_;
    return write_error_ == 0;
}

bool output_file::commit(std::string_view data, int& error) {
    if (fd_ < 0) {
        error = EBADF;
        return false;
    }
    if (write_error_ != 0) {
        // What was written ahead is incomplete: the target stays as it was.
        error = write_error_;
        write_error_ = 0;
        discard();
        return false;
    }
    if (stream_) {
        errno = 0;
        bool ok = (data.empty() || std::fwrite(data.data(), 1, data.size(), stream_) == data.size()) &&
                  std::fflush(stream_) == 0 && !std::ferror(stream_);
        if (!ok) error = errno ? errno : EIO;
        if (std::fclose(stream_) != 0 && ok) {
            error = errno;
            ok = false;
        }
        stream_ = nullptr;
        fd_ = -1;
        return ok;
    }
    bool ok = write_all(fd_, data, error);
    if (ok && !direct_) {
        // The permissions of a plainly created file: 0666 less the umask.
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0666 & ~mask) != 0) {
            error = errno;
            ok = false;
        }
    }
    if (::close(fd_) != 0 && ok) {
        error = errno;
        ok = false;
    }
    fd_ = -1;
    if (!direct_) {
        if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
            error = errno;
            ok = false;
        }
        if (!ok) unlink(temp_.c_str());
        temp_.clear();
    }
    return ok;
}

void output_file::discard() {
    write_error_ = 0;
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
        fd_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}
