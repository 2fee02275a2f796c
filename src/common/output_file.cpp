#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// The descriptor that a name of the system's descriptor files stands for
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1.
int descriptor_named(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string_view number(path);
    if (number.starts_with("/dev/fd/"))
        number.remove_prefix(8);
    else if (number.starts_with("/proc/self/fd/"))
        number.remove_prefix(14);
    else
        return -1;
    // A number as the system writes it: digits, no leading zero.
    if (number.empty() || number.size() > 9 || (number[0] == '0' && number.size() > 1)) return -1;
    int fd = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return -1;
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

// Follows symbolic links to the name of the file they lead to (which need not
// exist yet), or to a descriptor's name. Gives up after 40 links, as the
// system does.
bool resolve_links(std::string path, std::string& out, int& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (hops > 0 && descriptor_named(path) >= 0) {
            out = path;
            return true;
        }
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

// The signals whose default action ends the process and that may come from
// outside at any moment (the faults of the program itself, and SIGABRT,
// SIGTRAP and SIGSYS, which it raises at one, are left to their core dump
// and to the sanitizers).
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

extern "C" void remove_and_end(int sig) {
    // The handler was reset to the default when it was called: the signal
    // raised again (held until the handler returns) ends the program as it
    // would have without it.
    output_file_remove_temporaries();
    raise(sig);
}

// Sets the handler of the signals that would end the program where the
// default action is theirs; an ignored or handled signal stays as it is.
// Called with the signals held, so that none comes between setting a
// handler and putting back one that was there.
void remove_temporaries_on_signals() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = remove_and_end;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : ending_signals) {
        struct sigaction old;
        if (sigaction(sig, &sa, &old) == 0 && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL))
            sigaction(sig, &old, nullptr);
    }
}

// The signals that end a run, held back while a temporary is created and
// registered, or put in place and forgotten.
class signals_held {
public:
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : ending_signals) sigaddset(&set, sig);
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
        remove_temporaries_on_signals();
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
    if (const int fd = descriptor_named(path); fd >= 0) return open_descriptor(fd, error);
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
    if (const int fd = descriptor_named(target_); fd >= 0) {
        target_.clear();
        return open_descriptor(fd, error);
    }
    if (stat(target_.c_str(), &st) == 0) {
        // An existing file that may not be written is refused, as opening it
        // for writing would be.
        if (access(target_.c_str(), W_OK) != 0) {
            error = errno;
            return false;
        }
        exists_ = true;
        mode_ = st.st_mode;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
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

bool output_file::open_descriptor(int fd, int& error) {
    // Written where the descriptor stands, as the descriptor itself would be
    // (appended to a file opened for appending, after what was written to it
    // before), never replaced.
    fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
        error = errno;
        return false;
    }
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        exists_ = true;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    direct_ = open_ = true;
    return true;
}

FILE* output_file::direct_stream() {
    if (direct_ && fd_ >= 0 && !stream_) stream_ = fdopen(fd_, "w");
    return stream_;
}

bool output_file::is_file(dev_t dev, ino_t ino) const {
    return open_ && exists_ && dev_ == dev && ino_ == ino;
}

bool output_file::same_file_as(const output_file& other) const {
    // A device named as such has no identity here: it is no file.
    const bool named = exists_ || !base_.empty();
    return open_ && other.open_ && named && exists_ == other.exists_ && dev_ == other.dev_ && ino_ == other.ino_ &&
           base_ == other.base_;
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

bool output_file::prepare(std::string_view data, int& error) {
    if (!open_ || prepared_) {
        error = EBADF;
        return false;
    }
    if (write_error_ != 0) {
        // What was written ahead is incomplete: the target stays as it was.
        error = write_error_;
        discard();
        return false;
    }
    prepared_ = true;
    pending_ = data;
    if (direct_) return true;
    if (prepare_replacing(data, error)) return true;
    discard();
    return false;
}

bool output_file::finish(int& error) {
    if (!open_ || !prepared_) {
        error = EBADF;
        return false;
    }
    bool ok;
    if (direct_)
        ok = finish_direct(error);
    else if (place_fd_ >= 0)
        ok = finish_in_place(error);
    else
        ok = ready_->put_in_place(target_, error);
    discard();
    return ok;
}

bool output_file::finish_direct(int& error) {
    bool ok = write_direct(pending_, error);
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

bool output_file::prepare_replacing(std::string_view data, int& error) {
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
        // or a full disk, say): a file that exists is written in place instead.
        if (!exists_) return false;
        return prepare_in_place(held_.size() + data.size(), error);
    }
    if (!write_all(temp->fd(), data, error)) return false;
    if (exists_) {
        // The replaced file's owner and group where the process may give
        // them (first: a change of owner clears the set-user-ID bit), and
        // its permission bits; the set-ID bits only with its owner and group.
        mode_t keep = 0777;
        // (EINVAL: an owner that this user namespace cannot name.)
        if (fchown(temp->fd(), uid_, gid_) == 0)
            keep = 07777;
        else if (errno != EPERM && errno != EINVAL) {
            error = errno;
            return false;
        }
        if (fchmod(temp->fd(), mode_ & keep) != 0) {
            error = errno;
            return false;
        }
    } else {
        // The permissions of a plainly created file: 0666 less the umask.
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(temp->fd(), 0666 & ~mask) != 0) {
            error = errno;
            return false;
        }
    }
    if (!temp->close(error)) return false;
    ready_ = std::move(temp);
    return true;
}

// Before the old bytes are touched, the file is given the room for the
// larger of its old and its new size, so that a disk that is full fails the
// run with the file as it was, instead of in the middle of the write.
bool output_file::prepare_in_place(size_t size, int& error) {
    place_fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (place_fd_ < 0) {
        error = errno;
        return false;
    }
    struct stat st;
    if (fstat(place_fd_, &st) != 0) {
        error = errno;
        return false;
    }
    if (size > size_t(std::numeric_limits<off_t>::max())) {
        error = EFBIG;
        return false;
    }
    const off_t need = std::max(st.st_size, off_t(size));
    if (need == 0) return true;
    // Reserved without changing the file's size; where the file system
    // cannot do that, as the C library can, growing the file, which goes
    // back to its old size unless the write follows.
    if (fallocate(place_fd_, FALLOC_FL_KEEP_SIZE, 0, need) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        error = errno;
        return false;
    }
    if (need > st.st_size) grown_from_ = st.st_size;
    const int r = posix_fallocate(place_fd_, 0, need);
    if (r == 0 || r == EOPNOTSUPP || r == ENOSYS || r == ENODEV) return true;  // no room can be reserved here
    error = r;
    return false;
}

bool output_file::finish_in_place(int& error) {
    const int fd = place_fd_;
    place_fd_ = -1;
    grown_from_ = -1;
    const off_t size = off_t(held_.size() + pending_.size());
    bool ok = write_all(fd, held_, error) && write_all(fd, pending_, error);
    if (ok && ftruncate(fd, size) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    return ok;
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
    if (place_fd_ >= 0) {
        if (grown_from_ >= 0) (void)!ftruncate(place_fd_, grown_from_);
        ::close(place_fd_);
        place_fd_ = -1;
        grown_from_ = -1;
    }
    open_ = direct_ = exists_ = prepared_ = false;
    ahead_.reset();
    ready_.reset();
    held_.clear();
    pending_ = {};
    write_error_ = 0;
    target_.clear();
    base_.clear();
}
