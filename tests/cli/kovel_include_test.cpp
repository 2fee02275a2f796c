// .include as its users run it: where files are looked for, the errors,
// the messages about included lines, and what -S and the listing show of
// an included file.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;

// A file is looked for beside the file that includes it, then in each -I
// directory in order; .incbin in an included file looks beside that file.
TEST(KovelInclude, FindsFilesBesideTheIncluderThenInTheDirectories) {
    temp_dir d;
    shell("mkdir -p src/lib inc1 inc2", d);
    d.write("src/main.s", ".byte 1\n.include \"lib/defs.s\"\n.include \"only.s\"\n.byte 9\n");
    d.write("src/lib/defs.s", ".byte 2\n.include \"more.s\"\n.incbin \"bytes.bin\"\n");
    d.write("src/lib/more.s", ".byte 3\n");
    d.write("src/lib/bytes.bin", "\x04");
    d.write("inc1/only.s", ".byte 5\n");
    d.write("inc2/only.s", ".byte 6\n");
    program_result p = run_program(kovel, {"-I", "inc1", "-I", "inc2", "-o", "x.bin", "src/main.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(d.read("x.bin")), hex_bytes("\x01\x02\x03\x04\x05\x09"));
    p = run_program(kovel, {"-I", "inc2", "-I", "inc1", "-o", "x.bin", "src/main.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(d.read("x.bin")), hex_bytes("\x01\x02\x03\x04\x06\x09"));
    // An included file without a line end at its end, and an empty one.
    d.write("src/lib/more.s", ".byte 3");
    d.write("inc1/only.s", "");
    p = run_program(kovel, {"-I", "inc1", "-o", "x.bin", "src/main.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(d.read("x.bin")), hex_bytes("\x01\x02\x03\x04\x09"));
}

TEST(KovelInclude, Errors) {
    temp_dir d;
    shell("mkdir -p src", d);
    d.write("src/self.s", "nop\n.include \"self.s\"\n");
    d.write("src/a.s", "nop\n.include \"b.s\"\n");
    d.write("src/b.s", ".include \"a.s\"\n");
    d.write("src/bad.s", "nop\n\nbogus\n");
    d.write("src/m.s", ".macro m\n.include \"bad.s\"\n.endm\nm\n");
    d.write("src/mdef.s", ".macro bad_m\nbogus\n.endm\n");
    d.write("src/open.s", "nop\n.if 1\n");
    d.write("src/close.s", ".endif\n");
    // A chain of files deeper than the limit.
    for (int i = 0; i < 40; ++i)
        d.write("src/deep" + std::to_string(i) + ".s", ".include \"deep" + std::to_string(i + 1) + ".s\"\n");
    struct row {
        std::string file, source, message;
    } rows[] = {
        {"self.s", "", "kovel:src/self.s:2: `.include \"self.s\"' Error assembling:\nFile `self.s' includes itself\n"},
        {"a.s", "",
         "kovel:src/b.s:1: `.include \"a.s\"' (included on line 2 of `src/a.s') Error assembling:\n"
         "File `a.s' includes itself\n"},
        {"t.s", "nop\n.include \"bad.s\"\n",
         "kovel:src/bad.s:3: `bogus' (included on line 2 of `src/t.s') Error assembling:\nUnrecognized line\n\n"},
        {"t.s", ".include \"m.s\"\n",
         "kovel:src/bad.s:3: `bogus' (included on line 2 of `src/m.s', in macro `m' called on line "
         "4, included on line 1 of `src/t.s') Error assembling:\nUnrecognized line\n\n"},
        // A macro of an included file, called from the source.
        {"t.s", ".include \"mdef.s\"\nbad_m\n",
         "kovel:src/mdef.s:2: `bogus' (in macro `bad_m' called on line 2 of `src/t.s') Error assembling:\n"
         "Unrecognized line\n\n"},
        // A block opened in an included file closes in it.
        {"t.s", ".include \"open.s\"\n.endif\n",
         "kovel:src/open.s:2: `.if 1' (included on line 1 of `src/t.s') Error assembling:\n`.if' without `.endif'\n"},
        {"t.s", ".if 1\n.include \"close.s\"\n",
         "kovel:src/close.s:1: `.endif' (included on line 2 of `src/t.s') Error assembling:\n`.endif' without `.if'\n"},
        {"t.s", ".include \"none.s\"\n",
         "kovel:src/t.s:1: `.include \"none.s\"' Error assembling:\nCannot read `none.s': No such file or directory\n"},
        {"t.s", ".include \"/dev/zero\"\n",
         "kovel:src/t.s:1: `.include \"/dev/zero\"' Error assembling:\nCannot read `/dev/zero': not a regular file\n"},
        {"t.s", ".include bad.s\n",
         "kovel:src/t.s:1: `.include bad.s' Error assembling:\nSyntax error: `.include' takes a file name in double "
         "quotes\n"},
        {"deep0.s", "",
         "kovel:src/deep32.s:1: `.include \"deep33.s\"' (included on line 1 of `src/deep31.s', "
         "included on line 1 of `src/deep30.s', included on line 1 of `src/deep29.s', included on line 1 of "
         "`src/deep28.s', ...) Error assembling:\nIncludes nested too deeply (more than 32 files inside each other)\n"},
    };
    for (const row& r : rows) {
        if (!r.source.empty()) d.write("src/" + r.file, r.source);
        const program_result p = run_program(kovel, {"-o", "y.bin", "src/" + r.file}, "", d.path());
        EXPECT_EQ(p.status, 1) << r.file << r.source;
        EXPECT_EQ(p.err, r.message) << r.file << r.source;
    }
    EXPECT_FALSE(d.exists("y.bin"));
}

// -S writes the labels of included files; the listing shows the lines that
// an include, a macro or a repetition brings after the line that brought
// them, without a number, each with the bytes it wrote.
TEST(KovelInclude, SymbolsAndListing) {
    temp_dir d;
    d.write("inc.s", "in_inc: .word 0x11\n.half 0x22\n");
    d.write("t.s",
            ".macro pair a\n"
            ".byte \\a, \\a\n"
            ".endm\n"
            "start: .include \"inc.s\"\n"
            "pair 7\n"
            ".rept 2\n"
            "nop\n"
            ".endr\n"
            "end: jr ra\n");
    const program_result p = run_program(kovel, {"-S", "t.sym", "-l", "t.lst", "-o", "t.bin", "t.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(d.read("t.bin")), hex_bytes(std::string("\0\0\0\x11\0\x22\x07\x07\0\0\0\0\0\0\0\0\x03\xe0\0\x08", 20)));
    const std::string symbols = d.read("t.sym");
    EXPECT_NE(symbols.find("in_inc = 0x00000080;"), std::string::npos) << symbols;
    EXPECT_NE(symbols.find("end = 0x00000090;"), std::string::npos) << symbols;
    EXPECT_EQ(d.read("t.lst"),
              "kovel listing of `t.s', from 0x00000080\n"
              "\n"
              "  line  address   bytes                               source\n"
              "     1  00000080                                      .macro pair a\n"
              "     2  00000080                                      .byte \\a, \\a\n"
              "     3  00000080                                      .endm\n"
              "     4  00000080                                      start: .include \"inc.s\"\n"
              "        00000080  00000011                            in_inc: .word 0x11\n"
              "        00000084  00 22                               .half 0x22\n"
              "     5  00000086                                      pair 7\n"
              "        00000086  07 07                               .byte 7, 7\n"
              "     6  00000088                                      .rept 2\n"
              "     7  00000088  00000000 00000000                   nop\n"
              "     8  00000090                                      .endr\n"
              "     9  00000090  03E00008                            end: jr ra\n"
              "\n"
              "symbols:\n"
              "00000080  ADDRESS_START\n"
              "00000080  in_inc\n"
              "00000080  start\n"
              "00000090  end\n");
}

}  // namespace
