// Sources of 4 GiB or more: the reading of an input stops at its limit, and
// the assembler refuses such a source before it reads any of it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "file_read.h"
#include "kovel.h"

namespace {

struct temp_file {
    std::string path;
    explicit temp_file(const std::string& text) {
        char name[] = "/tmp/source_limit_test.XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        path = name;
    }
    ~temp_file() { unlink(path.c_str()); }
};

// A pipe that a writer fills with `text` and then closes; its read end by name.
struct pipe_with {
    int fds[2] = {-1, -1};
    std::thread writer;
    explicit pipe_with(const std::string& text) {
        EXPECT_EQ(pipe(fds), 0);
        writer = std::thread([this, &text] {
            // The reader may stop before the end: a write then fails.
            signal(SIGPIPE, SIG_IGN);
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += size_t(n);
            }
            close(fds[1]);
        });
    }
    ~pipe_with() {
        close(fds[0]);
        writer.join();
    }
    std::string path() const { return "/dev/fd/" + std::to_string(fds[0]); }
};

// An input of the limit or more is refused (a regular file by its size, a
// pipe once that much has arrived); one byte less is read whole. Small
// files are read, large ones mapped.
TEST(InputLimit, InputsOfTheLimitOrMoreAreRefused) {
    const std::string small = "nop\nnop\n";
    const std::string large(size_t(input_file::MAP_MIN_BYTES) + 5, 'x');
    const temp_file small_file(small), large_file(large);
    for (const std::string* text : {&small, &large}) {
        for (uint64_t limit : {uint64_t(text->size()), uint64_t(text->size()) - 1, uint64_t(text->size()) + 1}) {
            const bool refused = limit <= text->size();
            SCOPED_TRACE(std::to_string(text->size()) + " bytes, limit " + std::to_string(limit));
            for (int how = 0; how < 3; ++how) {
                std::unique_ptr<pipe_with> p;  // outlives the reader, whose end closes first
                if (how == 2) p = std::make_unique<pipe_with>(*text);
                input_file in;
                int error = 0;
                const std::string path = p ? p->path() : text == &small ? small_file.path : large_file.path;
                ASSERT_TRUE(in.open(path, error)) << path;
                bool ok;
                std::string read;
                input_text whole;
                if (how == 0) {
                    ok = in.read_rest(read, error, limit);
                } else {
                    ok = in.map_whole(whole, "shrunk\n", error, limit);
                    read = std::string(whole.view());
                }
                EXPECT_EQ(ok, !refused) << how;
                if (refused) {
                    EXPECT_EQ(error, INPUT_TOO_LARGE) << how;
                    EXPECT_EQ(read, "") << how;
                } else {
                    EXPECT_EQ(read, *text) << how;
                }
            }
        }
    }
}

// The assembler's core refuses a source of 4 GiB or more before it reads a
// byte of it: the source here is address space that cannot be read.
TEST(SourceLimit, CoreRefusesFourGiBWithoutReadingIt) {
    const size_t size = size_t(1) << 32;
    void* m = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    std::vector<uint8_t> image{1, 2, 3};
    std::string messages;
    const int64_t n = kovel::kovel_file(0x80, std::string_view(static_cast<const char*>(m), size), "big.s", image,
                                        nullptr, nullptr, messages);
    EXPECT_EQ(n, kovel::KOVEL_FAILED);
    EXPECT_EQ(messages, "Source too large (4 GiB or more)\n");
    EXPECT_TRUE(image.empty());
    munmap(m, size);
}

}  // namespace
