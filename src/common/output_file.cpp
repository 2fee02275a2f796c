#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

// The temporaries that exist now, for the signal handlers. A slot holds the
// name of one; its characters stay where they are while it is registered.
std::atomic<const char*> temporaries[4];

// The signals that end a run, held back while a temporary is created and
// registered, or put in place and forgotten.
class signals_held {
public:
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t old_;
};

}  // namespace

// A temporary file beside the target, with a name of fixed short length
// (so that any name the target may have leaves room for it), removed when
// it goes away unless it was put in place.
class output_file::temporary {
public:
    // Creates the temporary in the directory `dir` ("" for the current one).
    bool create(const std::string& dir, int& error) {
        name_ = dir + ".tmp-XXXXXX";
        signals_held held;
        fd_ = mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = errno;
            name_.clear();
            return false;
        }
        for (std::atomic<const char*>& slot : temporaries) {
            const char* none = nullptr;
            if (slot.compare_exchange_strong(none, name_.c_str())) {
                slot_ = &slot;
                break;
            }
        }
        return true;
    }
    int fd() const { return fd_; }
    bool close(int& error) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            error = errno;
            return false;
        }
        return true;
    }
    bool put_in_place(const std::string& target, int& error) {
        signals_held held;
        if (rename(name_.c_str(), target.c_str()) != 0) {
            error = errno;
            return false;
        }
        forget();
        return true;
    }
    ~temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) {
            signals_held held;
            unlink(name_.c_str());
            forget();
        }
    }

private:
    void forget() {
        if (slot_) slot_->store(nullptr);
        slot_ = nullptr;
        name_.clear();
    }
    std::string name_;
    int fd_ = -1;
    std::atomic<const char*>* slot_ = nullptr;
};

void output_file_remove_temporaries() {
    for (std::atomic<const char*>& slot : temporaries)
        if (const char* name = slot.load()) unlink(name);
}

output_file::output_file() = default;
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
        direct_ = open_ = true;
        return true;
    }
    if (!resolve_links(path, target_, error)) return false;
    if (stat(target_.c_str(), &st) == 0) {
        // An existing file that may not be written is refused, as opening it
        // for writing would be.
        if (access(target_.c_str(), W_OK) != 0) {
            error = errno;
            return false;
        }
        exists_ = true;
    } else {
        // A new file needs a directory it can be created in.
        const std::string dir = dir_of(target_);
        if (stat(dir.c_str(), &st) != 0) {
            error = errno;
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = ENOTDIR;
            return false;
        }
        if (access(dir.c_str(), W_OK | X_OK) != 0) {
            error = errno;
            return false;
        }
        exists_ = false;
        base_ = base_of(target_);
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    direct_ = false;
    open_ = true;
    return true;
}

FILE* output_file::direct_stream() {
    if (direct_ && fd_ >= 0 && !stream_) stream_ = fdopen(fd_, "w");
    return stream_;
}

bool output_file::is_file(dev_t dev, ino_t ino) const {
    return open_ && !direct_ && exists_ && dev_ == dev && ino_ == ino;
}

bool output_file::same_file_as(const output_file& other) const {
    return open_ && other.open_ && !direct_ && !other.direct_ && exists_ == other.exists_ && dev_ == other.dev_ &&
           ino_ == other.ino_ && base_ == other.base_;
}

bool output_file::write(std::string_view data, int& error) {
    if (!open_) {
        error = EBADF;
        return false;
    }
    if (write_error_ == 0 && !data.empty()) {
        if (direct_) {
            write_direct(data, write_error_);
        } else {
            if (!ahead_ && held_.empty()) {
                auto temp = std::make_unique<temporary>();
                int ignored = 0;
                if (temp->create(temp_dir(), ignored)) ahead_ = std::move(temp);
            }
            if (ahead_) {
                if (!write_all(ahead_->fd(), data, write_error_) && write_error_ == 0) write_error_ = EIO;
            } else {
                held_.append(data);  // written in place at the end, as commit() does without a temporary
            }
        }
    }
    error = write_error_;
    return write_error_ == 0;
}

std::string output_file::temp_dir() const {
    const size_t slash = target_.rfind('/');
    return slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
}

bool output_file::commit(std::string_view data, int& error) {
    if (!open_) {
        error = EBADF;
        return false;
    }
    open_ = false;
    if (write_error_ != 0) {
        // What was written ahead is incomplete: the target stays as it was.
        error = write_error_;
        discard();
        return false;
    }
    if (!direct_) {
        const bool ok = commit_replacing(data, error);
        ahead_.reset();
        held_.clear();
        return ok;
    }
    bool ok = write_direct(data, error);
    if (stream_) {
        errno = 0;
        if (ok && (std::fflush(stream_) != 0 || std::ferror(stream_))) {
            error = errno ? errno : EIO;
            ok = false;
        }
        if (std::fclose(stream_) != 0 && ok) {
            error = errno;
            ok = false;
        }
        stream_ = nullptr;
    } else if (::close(fd_) != 0 && ok) {
        error = errno;
        ok = false;
    }
    fd_ = -1;
    return ok;
}

bool output_file::write_direct(std::string_view data, int& error) {
    if (!stream_) return write_all(fd_, data, error);
    errno = 0;
    if (data.empty() || std::fwrite(data.data(), 1, data.size(), stream_) == data.size()) return true;
    error = errno ? errno : EIO;
    return false;
}

bool output_file::commit_replacing(std::string_view data, int& error) {
    std::unique_ptr<temporary> temp = std::move(ahead_);
    if (!temp) {
        temp = std::make_unique<temporary>();
        if (!temp->create(temp_dir(), error))
            temp.reset();
        else if (!write_all(temp->fd(), held_, error))
            return false;
    }
    if (!temp) {
        // No temporary can be made here (a directory that may not be written,
        // say): a file that exists is written in place instead.
        if (!exists_) return false;
        int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return false;
        }
        bool ok = write_all(fd, held_, error) && write_all(fd, data, error);
        if (::close(fd) != 0 && ok) {
            error = errno;
            ok = false;
        }
        return ok;
    }
    if (!write_all(temp->fd(), data, error)) return false;
    // The permissions of a plainly created file: 0666 less the umask.
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(temp->fd(), 0666 & ~mask) != 0) {
        error = errno;
        return false;
    }
    return temp->close(error) && temp->put_in_place(target_, error);
}

void output_file::discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
        fd_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    open_ = direct_ = exists_ = false;
    ahead_.reset();
    held_.clear();
    write_error_ = 0;
    target_.clear();
    base_.clear();
}
