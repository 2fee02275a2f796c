// Reading inputs whole: a regular file is mapped, anything else is read,
// and a mapped file that shrinks while it is in use ends the run with a
// message rather than a bus error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "file_read.h"

namespace {

struct temp_file {
    std::string path;
    explicit temp_file(const std::string& text) {
        char name[] = "/tmp/file_read_test.XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        path = name;
    }
    ~temp_file() { unlink(path.c_str()); }
};

TEST(InputText, LargeAndSmallFilesDevicesAndEmptyFilesReadWhole) {
    const std::string large = std::string(size_t(input_file::MAP_MIN_BYTES), 'a') + "\nend";
    const std::string small = "nop\n";
    const temp_file large_file(large), small_file(small), empty("");
    const std::pair<std::string, std::string> cases[] = {
        {large_file.path, large}, {small_file.path, small}, {empty.path, ""}, {"/dev/null", ""}};
    for (const auto& [path, text] : cases) {
        input_file in;
        int error = 0;
        ASSERT_TRUE(in.open(path, error)) << path;
        input_text whole;
        ASSERT_TRUE(in.map_whole(whole, "shrunk\n", error)) << path;
        EXPECT_EQ(whole.view(), text) << path;
    }
}

// With a line limit, reading stops within a piece (4 KiB) past the first
// line that is longer; text whose lines all fit is read whole, also where
// lines run across the pieces.
TEST(InputText, ReadingStopsAfterTheFirstLineThatIsTooLong) {
    const size_t max = 510, piece = 4096;
    const std::string fits(max, 'a');
    std::string whole;  // lines of exactly `max` bytes, past MAP_MIN_BYTES, the last without a line end
    while (whole.size() < size_t(input_file::MAP_MIN_BYTES)) whole += fits + "\n";
    whole += fits;
    std::string longer = whole;  // one line in the middle is a byte too long
    const size_t at = (whole.size() / 2 / (max + 1)) * (max + 1);
    longer.insert(at, "b");
    const temp_file whole_file(whole), longer_file(longer), short_file("nop\n" + std::string(600, 'x') + "\nnop\n");
    struct row {
        std::string path;
        std::string text;  // what comes first
        size_t long_line_at;  // where the line that is too long starts, or npos
    };
    const row rows[] = {
        {whole_file.path, whole, std::string::npos},
        {longer_file.path, longer.substr(0, at + max + 1), at},
        {short_file.path, "nop\n" + std::string(600, 'x') + "\nnop\n", std::string::npos},  // small: read whole
        {"/dev/zero", std::string(max + 1, '\0'), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        input_file in;
        int error = 0;
        ASSERT_TRUE(in.open(r.path, error));
        std::string text;
        ASSERT_TRUE(in.read_rest(text, error, max));
        EXPECT_EQ(text.substr(0, r.text.size()) == r.text, true);
        if (r.long_line_at == std::string::npos)
            EXPECT_EQ(text.size(), r.text.size());
        else
            EXPECT_LE(text.size(), r.long_line_at + max + 1 + piece);
    }
}

TEST(InputTextDeathTest, AMappedFileThatShrinksEndsTheRunWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const temp_file file(std::string(size_t(input_file::MAP_MIN_BYTES) + 3 * 65536, 'x'));
    EXPECT_EXIT(
        {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);  // the pause reads no character from the test's input
            input_file in;
            int error = 0;
            if (!in.open(file.path, error)) std::exit(3);
            input_text whole;
            if (!in.map_whole(whole, "Error reading input `x':\nInput/output error\n", error)) std::exit(4);
            if (truncate(file.path.c_str(), 0) != 0) std::exit(5);
            volatile char c = whole.view()[whole.view().size() - 65536];
            (void)c;
            std::exit(6);
        },
        ::testing::ExitedWithCode(1), "Error reading input `x':\nInput/output error");
}

// The driver's pause is set from outside the file reader: it runs after the
// message and before the exit.
TEST(InputTextDeathTest, AShrunkInputRunsWhatTheDriverSetAfterItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const temp_file file(std::string(size_t(input_file::MAP_MIN_BYTES) + 65536, 'x'));
    EXPECT_EXIT(
        {
            input_file::on_shrunk([] { (void)!write(2, "paused\n", 7); });
            input_file in;
            int error = 0;
            if (!in.open(file.path, error)) std::exit(3);
            input_text whole;
            if (!in.map_whole(whole, "shrunk\n", error)) std::exit(4);
            if (truncate(file.path.c_str(), 0) != 0) std::exit(5);
            volatile char c = whole.view()[whole.view().size() - 1];
            (void)c;
            std::exit(6);
        },
        ::testing::ExitedWithCode(1), "^shrunk\npaused\n$");
}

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
                    ok = in.read_rest(read, error, input_file::ANY_LINE, limit);
                } else {
                    ok = in.map_whole(whole, "shrunk\n", error, input_file::ANY_LINE, limit);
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

}  // namespace
