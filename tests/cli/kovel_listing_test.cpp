// kovel -l: the listing of an assembly, and how it is written.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "read_file.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string source_dir = SOURCE_DIR;

// One line per source line: its number, the address it stands at (none for
// blank and comment lines), what it wrote, its text; rows of their own for
// what does not fit; then the symbols by address and the constants.
TEST(KovelListing, ShowsEveryLineWithWhatItWrote) {
    temp_dir d;
    d.write("l.s",
            "# data first\n"
            "X = 5\n"
            "\n"
            "        .byte 1\n"
            "l:      .half 2, 3\n"
            "        .word 1,2,3,4,5,6\n"
            "        .byte 1,2,3,4,5,6,7,8,9,10,11,12\n"
            "        .equ vz, v0\n"
            "        .set Y, -2\n"
            "code:   addiu t0, zero, X\n"
            "        // done\n"
            "        jr ra");
    const program_result p = run_program(kovel, {"-l", "l.lst", "-o", "l.bin", "l.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(d.read("l.lst"),
              "kovel listing of `l.s', from 0x00000080\n"
              "\n"
              "  line  address   bytes                               source\n"
              "     1                                                # data first\n"
              "     2  00000080                                      X = 5\n"
              "     3\n"
              "     4  00000080  01                                          .byte 1\n"
              "     5  00000082  00 02 00 03                         l:      .half 2, 3\n"
              "     6  00000088  00000001 00000002 00000003 00000004         .word 1,2,3,4,5,6\n"
              "        00000098  00000005 00000006\n"
              "     7  000000A0  01 02 03 04 05 06 07 08                     .byte 1,2,3,4,5,6,7,8,9,10,11,12\n"
              "        000000A8  09 0A 0B 0C\n"
              "     8  000000AC                                              .equ vz, v0\n"
              "     9  000000AC                                              .set Y, -2\n"
              "    10  000000AC  24080005                            code:   addiu t0, zero, X\n"
              "    11                                                        // done\n"
              "    12  000000B0  03E00008                                    jr ra\n"
              "\n"
              "symbols:\n"
              "00000080  ADDRESS_START\n"
              "00000081  l\n"
              "000000AC  code\n"
              "\n"
              "constants:\n"
              "                0x5  X\n"
              "               -0x2  Y\n");
    EXPECT_EQ(p.err, "kovel:l.s:5: `l:      .half 2, 3' Warning:\n"
                     "Label `l' stays at 0x81, but the data after it is aligned to 0x82\n");
}

// The rows of a listing give back the image: every byte of it, at its
// address, in the order of the lines, which are the source's own.
TEST(KovelListing, RowsGiveBackTheImageAndTheSource) {
    for (const char* example : {"dma.s", "demo.s"}) {
        SCOPED_TRACE(example);
        temp_dir d;
        const std::string source = read_file(source_dir + "/examples/" + example);
        d.write("s.s", source);
        const program_result p =
            run_program(kovel, {"-e", "0x04001000", "-l", "s.lst", "-o", "s.bin", "s.s"}, "", d.path());
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string image = d.read("s.bin");
        std::istringstream rows(d.read("s.lst")), lines(source);
        std::string row, line;
        for (int i = 0; i < 3; ++i) std::getline(rows, row);
        std::string bytes;  // the image as the rows give it
        int number = 0;
        while (std::getline(rows, row) && !row.empty()) {
            const bool continued = row.compare(0, 6, "      ") == 0;
            if (!continued) {
                ASSERT_TRUE(std::getline(lines, line));
                EXPECT_EQ(std::stoi(row.substr(0, 6)), ++number);
                if (line.find_first_not_of(" \t") != std::string::npos) {
                    EXPECT_EQ(row.substr(row.size() - line.size()), line) << row;
                }
            }
            if (row.size() <= 18 || row[8] == ' ') continue;
            const uint32_t address = uint32_t(std::stoul(row.substr(8, 8), nullptr, 16));
            const std::string field = row.substr(18, 35);
            std::string written;
            for (size_t i = 0; i < field.size();) {
                if (field[i] == ' ') {
                    ++i;
                    continue;
                }
                if (i + 1 >= field.size() || !std::isxdigit(static_cast<unsigned char>(field[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(field[i + 1])))
                    break;
                written += char(std::stoi(field.substr(i, 2), nullptr, 16));
                i += 2;
            }
            if (written.empty()) continue;
            // Padding stands between the texts: the rows skip it.
            ASSERT_GE(address - 0x04001000u, bytes.size()) << row;
            bytes.resize(address - 0x04001000u, '\0');
            bytes += written;
        }
        EXPECT_FALSE(std::getline(lines, line)) << "a source line is not listed";
        EXPECT_EQ(bytes, image);
    }
}

TEST(KovelListing, IsWrittenAsTheOtherOutputs) {
    temp_dir d;
    d.write("bad.s", "nop\nbogus\n");
    d.write("good.s", "nop\n");
    d.write("old.lst", "old listing");
    // A failed run writes no listing and leaves an existing one as it was.
    program_result p = run_program(kovel, {"-l", "new.lst", "-o", "x.bin", "bad.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_FALSE(d.exists("new.lst"));
    p = run_program(kovel, {"-l", "old.lst", "-o", "x.bin", "bad.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(d.read("old.lst"), "old listing");
    // Nor may it write over the source, or be the image.
    p = run_program(kovel, {"-l", "good.s", "-o", "x.bin", "good.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(d.read("good.s"), "nop\n");
    p = run_program(kovel, {"-l", "x.bin", "-o", "x.bin", "good.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    // A listing that cannot be created ends the run before anything is written.
    p = run_program(kovel, {"-l", "no/such/dir/x.lst", "-o", "y.bin", "good.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("Could not open file `no/such/dir/x.lst' for writing"), std::string::npos) << p.err;
    EXPECT_FALSE(d.exists("y.bin"));
    // To standard output, beside the image in a file.
    p = run_program(kovel, {"-l", "/dev/stdout", "-o", "z.bin", "good.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("     1  00000080  00000000                            nop\n"), std::string::npos) << p.out;
    EXPECT_EQ(d.read("z.bin"), std::string(4, '\0'));
}

}  // namespace
