#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool read_whole_file(const std::string& path, std::string& out, int& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    out.clear();
    struct stat st;
    size_t want = 65536;  // read into the string itself, growing it as it fills
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = size_t(st.st_size) + 1;
    size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(std::max(want, 2 * out.size()));
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        have += size_t(n);
    }
    out.resize(have);
    ::close(fd);
    return true;
}
