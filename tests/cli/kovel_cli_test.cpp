// The assembler as its users run it: options, files, messages, exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"
#include "usage_text.h"

namespace {

// The build supplies this path as a macro. The usage text and the getopt messages carry the path
// the program was started by, so those expectations are put together from this string, while the
// version text and the source messages start with a plain `kovel:'.
const std::string kovel = KOVEL_BIN;
const std::string kovel_dbg = KOVEL_DBG_BIN;

// The complete option table as the program prints it, with program_usage adding the part that
// takes the program's name. The tests compare the whole text, so a new or reworded option has to
// be changed here too.
std::string usage_text(const std::string& prog) {
    return program_usage(prog,
                         "-o OUTPUT    Select output file ( `-' for stdout)\n"
                         "-e ADDRESS   Set start address (default: 0x80)\n"
                         "-h           This help\n"
                         "-v           Version information\n"
                         "-S FILE      Write symbols to FILE\n"
                         "-X FILE      Read symbols from FILE\n"
                         "-W           Treat warnings as errors\n"
                         "-l FILE      Write a listing of the assembly to FILE\n"
                         "-m SIZE      Fail when the image is larger than SIZE bytes\n"
                         "-D NAME=VALUE Define a constant before the source\n"
                         "-I DIR       Look for .include and .incbin files in DIR too\n");
}

// Standard output must hold the full usage text in each row, whether the run succeeds or fails;
// only the status and standard error tell the rows apart.
TEST(KovelCli, HelpAndUsage) {
    struct row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // With neither an output nor an input the message is about the output, so that check comes
    // first. The row with only `src.s' gives the same message.
    const row rows[] = {
        {{"-h"}, 0, ""},
        {{"-v", "--help"}, 0, ""},  // "--help" last wins over everything
        {{"-o", "x", "--help"}, 0, ""},
        {{}, 1, "Error: no output specified\n"},
        {{"src.s"}, 1, "Error: no output specified\n"},
        {{"-q"}, 1, kovel + ": invalid option -- 'q'\n"},
        {{"-o"}, 1, kovel + ": option requires an argument -- 'o'\n"},
        // "--help" not last goes to getopt, which rejects its "-" first.
        {{"--help", "-v"}, 1, kovel + ": invalid option -- '-'\n"},
    };
    for (const row& r : rows) {
        temp_dir d;
        program_result p = run_program(kovel, r.args, "", d.path());
        // The number of arguments is printed to help find the failing row; the rows have no names.
        EXPECT_EQ(p.status, r.status) << r.args.size();
        EXPECT_EQ(p.out, usage_text(kovel));
        EXPECT_EQ(p.err, r.err);
        EXPECT_TRUE(d.list().empty());  // no file is opened
    }
}

// Fixes the program to the assembler for the test below. The leading :: picks the shared helper at
// global scope, which takes the program as its first argument.
std::string unread_after(const std::vector<std::string>& args, const temp_dir& d) {
    return ::unread_after(kovel, args, d);
}

// The outcome is read from the characters the program leaves behind: a run that pauses takes the X
// and leaves `YZ', and a run that does not pause leaves all of `XYZ'.
TEST(KovelCli, PausesAfterUsageVersionAndDriverErrorsOnly) {
    temp_dir d;
    d.write("good.s", "nop\n");
    d.write("bad.s", "bogus\n");
    d.write("bad.txt", "x = y;\n");
    // Each of these runs ends before any source line is assembled: by usage or version, a bad
    // option, no input or one that cannot be opened, a bad start address, a malformed symbol file,
    // or an output that cannot be created.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"-v"}, {}, {"-q"}, {"-o", "o.bin"}, {"-o", "o.bin", "missing.s"},
             {"-e", "x", "-o", "o.bin", "good.s"}, {"-X", "bad.txt", "-o", "o.bin", "good.s"},
             {"-o", "no/dir/o.bin", "good.s"}})
        EXPECT_EQ(unread_after(args, d), "YZ") << (args.empty() ? "" : args[0]);
    EXPECT_EQ(unread_after({"-o", "o.bin", "good.s"}, d), "XYZ");  // success: no pause
    EXPECT_EQ(unread_after({"-o", "o.bin", "bad.s"}, d), "XYZ");   // a source error: none either
}

TEST(KovelCli, VersionLines) {
    // The first element has to name std::pair, since the type of the list is deduced from it and
    // the second, a bare brace list, takes that type. The versions are std::string so that they
    // can be joined to the literal below.
    for (const auto& [bin, version] : {std::pair{kovel, std::string("0.1.0")}, {kovel_dbg, std::string("0.1.0d")}}) {
        // The -v ends the option parsing: the -q behind it, which is refused with status 1 when it
        // stands alone, is not reached and the status stays 0.
        program_result p = run_program(bin, {"-v", "-q"});
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.out, "");
        std::string first = "kovel: version " + version + "\nBased on revision ";
        ASSERT_EQ(p.err.substr(0, first.size()), first) << p.err;
        std::string rest = p.err.substr(first.size());
        // Forty hexadecimal digits and a line end make 41 characters. Stopping here when there are
        // no more keeps the indexing in the loop and the substr calls below within the string.
        ASSERT_GT(rest.size(), 41u);
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(isxdigit(rest[size_t(i)])) << rest;
        EXPECT_EQ(rest.substr(40, 7), "\nBuilt ");
        EXPECT_NE(rest.find("\nYou use windows - press enter to continue\n"), std::string::npos);
    }
}

// Follows one small source to a named file and to standard output; both must get the same 16
// bytes, and the file must have the permissions of an ordinary new file.
TEST(KovelCli, AssemblesToFileAndStandardOutput) {
    temp_dir d;
    d.write("src.s", ".word 0x12345678\n.byte 0x0a\n.byte 13\nnop\nbreak\n");
    program_result p = run_program(kovel, {"-o", "out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.out, "");
    // The word fills bytes 0 to 3 and the two .byte lines bytes 4 and 5. Two zero bytes then bring
    // the nop to offset 8, and the break follows at 12, which makes 16 bytes.
    EXPECT_EQ(hex_bytes(d.read("out.bin")), "12 34 56 78 0A 0D 00 00 00 00 00 00 00 00 00 0D");
    // The full directory listing also shows that the run left no temporary file beside its output.
    EXPECT_EQ(d.list(), (std::vector<std::string>{"out.bin", "src.s"}));
    struct stat st;
    ASSERT_EQ(stat(d.file("out.bin").c_str(), &st), 0);
    // The mask can only be read by setting another, so it is set to 0 and put back at once. The
    // assembler inherits it: a mask of 022, for example, gives the new file the mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    p = run_program(kovel, {"-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(hex_bytes(p.out), "12 34 56 78 0A 0D 00 00 00 00 00 00 00 00 00 0D");

    // A later -o replaces an earlier one.
    p = run_program(kovel, {"-o", "a.bin", "-o", "b.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_FALSE(d.exists("a.bin"));
    EXPECT_EQ(d.read("b.bin").size(), 16u);
}

// The source stores ADDRESS_START as a word, so the image shows the address exactly as the option
// was understood, cut to 32 bits and written high byte first.
TEST(KovelCli, StartAddress) {
    struct row {
        std::string e;
        std::string word;  // the image of '.word ADDRESS_START'
    };
    // A leading 0 means octal, so `010' is 8, and a blank or a plus sign may come first. Negative
    // and large unsigned spellings meet in the same 32 bits: -4 and 4294967292 are both
    // 0xFFFFFFFC. The lowest value taken is -2147483648.
    const row good[] = {
        {"0x1000", "00 00 10 00"}, {"4096", "00 00 10 00"},    {"010", "00 00 00 08"},
        {" +8", "00 00 00 08"},    {"-4", "FF FF FF FC"},      {"4294967292", "FF FF FF FC"},
        {"-2147483648", "80 00 00 00"}, {"0X80000000", "80 00 00 00"},
    };
    temp_dir d;
    d.write("src.s", ".word ADDRESS_START\n");
    for (const row& r : good) {
        program_result p = run_program(kovel, {"-e", r.e, "-o", "-", "src.s"}, "", d.path());
        EXPECT_EQ(p.status, 0) << r.e;
        EXPECT_EQ(hex_bytes(p.out), r.word) << r.e;
    }
    // Refused are texts without digits (`0x' has none after its prefix), digits with something
    // behind them, and the first value past each end of the range. A blank is accepted in front of
    // the number but not after it, as `8 ' shows.
    for (std::string bad : {"foo", "", "0x", "12abc", "4294967296", "-2147483649", "8 "}) {
        program_result p = run_program(kovel, {"-e", bad, "-o", "out.bin", "src.s"}, "", d.path());
        EXPECT_EQ(p.status, 1) << bad;
        EXPECT_EQ(p.err, "Error: invalid start address `" + bad + "'\n");
        EXPECT_FALSE(d.exists("out.bin"));
    }
}

TEST(KovelCli, OutputAndInputErrors) {
    temp_dir d;
    d.write("src.s", "nop\n");
    // The source exists here, so the missing directory of the output is the only reason for the
    // failure.
    program_result p = run_program(kovel, {"-o", "no/such/out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error opening output `no/such/out.bin':\nNo such file or directory\n");
    EXPECT_EQ(p.out, "");

    // No input: the usage follows; nothing is created.
    p = run_program(kovel, {"-o", "out.bin"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error: no input given\n");
    EXPECT_EQ(p.out, usage_text(kovel));
    EXPECT_FALSE(d.exists("out.bin"));

    p = run_program(kovel, {"-o", "out.bin", "missing.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error opening input `missing.s':\nNo such file or directory\n");
    // The output is opened before the input, so this listing shows that opening it leaves no empty
    // out.bin behind when the input then fails.
    EXPECT_EQ(d.list(), std::vector<std::string>{"src.s"});
}

// Names that no file can be created under fail when the output is opened,
// before the input is looked at, with the system's reason; a symbol file
// named so gives the warning while the options are parsed.
TEST(KovelCli, NamesThatCannotBeCreated) {
    temp_dir d;
    d.write("src.s", "nop\n");
    // The last name puts a slash behind an existing regular file. It is reported as a directory
    // just like the name that does not exist, and the file itself must stay.
    const std::pair<std::string, std::string> names[] = {
        {"", "No such file or directory"},
        {"new/", "Is a directory"},
        {"src.s/", "Is a directory"},
    };
    for (const auto& [name, reason] : names) {
        SCOPED_TRACE(name);
        // The input does not exist either. That the message speaks only of the output proves which
        // of the two is opened first.
        program_result p = run_program(kovel, {"-o", name, "missing.s"}, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, "Error opening output `" + name + "':\n" + reason + "\n");

        // Here -v ends the run after -S has been parsed, so no source is needed. What stands
        // before the version text must be the warning and nothing else.
        p = run_program(kovel, {"-S", name, "-o", "-", "-v"}, "", d.path());
        EXPECT_EQ(p.err.substr(0, p.err.find("kovel: version")),
                  "Warning: Could not open file `" + name + "' for writing:\n" + reason + "\n");
        EXPECT_EQ(d.list(), std::vector<std::string>{"src.s"});
    }
}

// Both outputs exist beforehand with known contents, so a run that truncated or replaced either of
// them before it was sure to succeed would be seen.
TEST(KovelCli, FailedRunLeavesExistingFilesUntouched) {
    temp_dir d;
    d.write("bad.s", "nop\nbogus line\n");
    d.write("out.bin", "old image");
    d.write("syms.txt", "old symbols");
    program_result p = run_program(kovel, {"-S", "syms.txt", "-o", "out.bin", "bad.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    // The 2 is the line within the source. Unlike the other messages checked here, this one ends
    // with an empty line.
    EXPECT_EQ(p.err, "kovel:bad.s:2: `bogus line' Error assembling:\nUnrecognized line\n\n");
    EXPECT_EQ(d.read("out.bin"), "old image");
    EXPECT_EQ(d.read("syms.txt"), "old symbols");
    EXPECT_EQ(d.list(), (std::vector<std::string>{"bad.s", "out.bin", "syms.txt"}));

    // An image that cannot be written fails the run, which then leaves the
    // symbol file as it was too.
    d.write("good.s", "nop\n");
    struct stat full;
    // On Linux this device can be opened but refuses each write for lack of space, which lets the
    // failure happen after assembling. Where it does not exist as a character device, this part is
    // passed over.
    if (stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode)) {
        p = run_program(kovel, {"-S", "syms.txt", "-o", "/dev/full", "good.s"}, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.err, "Error writing output `/dev/full':\nNo space left on device\n");
        // A run that put its symbols in place before the image was fully written would leave the
        // new ones here.
        EXPECT_EQ(d.read("syms.txt"), "old symbols");
    }

    // The version path assembles nothing and writes no symbols either.
    p = run_program(kovel, {"-S", "new.txt", "-v"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_FALSE(d.exists("new.txt"));
}

// -S writes no local label: not a numeric label defined twice or written
// as Nb/Nf, not an @@ label; a numeric label defined once and never
// written so is an ordinary one.
TEST(KovelCli, SymbolFileWithoutLocalLabels) {
    temp_dir d;
    d.write("src.s", "start: nop\n1: nop\n1: nop\n2: beq r0, r0, 2b\n nop\n3: nop\n@@x: nop\n");
    const program_result p = run_program(kovel, {"-S", "out.txt", "-o", "out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    // Each instruction takes four bytes from 0x80 on, and five of them precede the label 3: 0x80 +
    // 5 * 4 = 0x94. Left out are both labels 1, the label 2, which is written as `2b', and @@x.
    EXPECT_EQ(d.read("out.txt"), "ADDRESS_START = 0x00000080;\n3 = 0x00000094;\nstart = 0x00000080;\n");
}

TEST(KovelCli, SymbolFiles) {
    temp_dir d;
    d.write("in.txt", "ext = 0x00001234;\n");
    d.write("src.s", "start:\n.word ext\nloop:\n.word loop\n");
    program_result p = run_program(kovel, {"-X", "in.txt", "-S", "out.txt", "-o", "out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(d.read("out.bin")), "00 00 12 34 00 00 00 84");
    // ADDRESS_START comes first, then the labels of the source by name and not by address (loop at
    // 0x84 before start at 0x80), and last the symbol read with -X.
    EXPECT_EQ(d.read("out.txt"),
              "ADDRESS_START = 0x00000080;\nloop = 0x00000084;\nstart = 0x00000080;\next = 0x00001234;\n");

    // Written with -S, read back with -X, whatever the addresses.
    d.write("high.s", "top:\n");
    // An address with the top bit set must survive the way through the file and back; a reader
    // limited to signed 32-bit numbers would fail on 0xfffffff0. The source has only a label, so
    // its image is empty.
    p = run_program(kovel, {"-e", "0xFFFFFFF0", "-S", "high.txt", "-o", "e.bin", "high.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(d.read("e.bin"), "");
    EXPECT_EQ(d.read("high.txt"), "ADDRESS_START = 0xfffffff0;\ntop = 0xfffffff0;\n");
    d.write("use.s", ".word top\n");
    p = run_program(kovel, {"-X", "high.txt", "-o", "-", "use.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(hex_bytes(p.out), "FF FF FF F0");

    // The value is a name and not a number. A file that can be opened but not understood is an
    // error, whereas one that cannot be opened gives a warning.
    d.write("bad.txt", "foo = bar;\n");
    p = run_program(kovel, {"-X", "bad.txt", "-o", "out2.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error reading symbol file\nError during assembly\n");
    EXPECT_FALSE(d.exists("out2.bin"));

    // A symbol file that cannot be created ends the run once the options
    // are read; one that cannot be read is a warning.
    p = run_program(kovel, {"-X", "none.txt", "-S", "no/dir/s.txt", "-o", "-", "use.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err,
              "Warning: Could not open file `none.txt' for reading:\nNo such file or directory\n"
              "Warning: Could not open file `no/dir/s.txt' for writing:\nNo such file or directory\n");
}

// A repeated -S replaces the earlier one, also when its file cannot be
// opened, and the run then ends. Every -X is read: one that cannot be opened
// is left out with a warning, and the symbols of the others stay.
TEST(KovelCli, LaterSymbolFileOptionReplacesEarlierOne) {
    temp_dir d;
    d.write("in.txt", "ext = 0x00001234;\n");
    d.write("src.s", ".word ext\n");
    program_result p = run_program(kovel, {"-X", "in.txt", "-X", "none.txt", "-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(hex_bytes(p.out), "00 00 12 34");
    EXPECT_EQ(p.err, "Warning: Could not open file `none.txt' for reading:\nNo such file or directory\n");

    // The same two files the other way round: a failed -X must not drop the symbols of those read
    // before it, nor stop those after it from being read.
    p = run_program(kovel, {"-X", "none.txt", "-X", "in.txt", "-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(hex_bytes(p.out), "00 00 12 34");

    // The symbol file that the run would write cannot be created: the run
    // ends, and writes nothing.
    p = run_program(kovel, {"-X", "in.txt", "-S", "a.txt", "-S", "no/dir/b.txt", "-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Warning: Could not open file `no/dir/b.txt' for writing:\nNo such file or directory\n");
    // The file a.txt could have been created, but the later -S replaced it, so it must not appear
    // either.
    EXPECT_EQ(d.list(), (std::vector<std::string>{"in.txt", "src.s"}));
    p = run_program(kovel, {"-X", "in.txt", "-S", "a.txt", "-S", "", "-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(d.list(), (std::vector<std::string>{"in.txt", "src.s"}));
}

// Several -X files are read in order: a name of a later file hides the same
// name of an earlier one (within one file the later record wins), -S writes
// each name once, and a file whose last record has no line end still ends it.
TEST(KovelCli, SeveralSymbolFilesInOrder) {
    temp_dir d;
    d.write("a.sym", "base = 0x100;\nboth = 0x1;\nonly_a = 0x2;");
    d.write("b.sym", "both = 0x3;\nonly_b = 0x4;\nboth = 0x5;\n");
    d.write("c.sym", "only_a = 0x6;\n");
    d.write("src.s", ".word base, both, only_a, only_b\n");
    struct row {
        std::vector<std::string> files;
        const char* bytes;
        const char* both;  // as -S writes it
    };
    // For `both', a.sym gives 1 and b.sym gives 3 and then 5. With b.sym read last the result is
    // 5, with a.sym last it is 1. In the same way only_a becomes 6 when c.sym is last and 2 when
    // a.sym is.
    const row rows[] = {
        {{"a.sym", "b.sym"}, "00 00 01 00 00 00 00 05 00 00 00 02 00 00 00 04", "0x00000005"},
        {{"b.sym", "a.sym"}, "00 00 01 00 00 00 00 01 00 00 00 02 00 00 00 04", "0x00000001"},
        {{"a.sym", "b.sym", "c.sym"}, "00 00 01 00 00 00 00 05 00 00 00 06 00 00 00 04", "0x00000005"},
        {{"c.sym", "b.sym", "a.sym"}, "00 00 01 00 00 00 00 01 00 00 00 02 00 00 00 04", "0x00000001"},
    };
    for (const row& r : rows) {
        std::vector<std::string> args;
        for (const std::string& f : r.files) args.insert(args.end(), {"-X", f});
        args.insert(args.end(), {"-S", "out.sym", "-o", "-", "src.s"});
        program_result p = run_program(kovel, args, "", d.path());
        // The arguments alternate between -X and a file name, so 1 and 3 are the first two files.
        // Each row needs at least two files for this.
        SCOPED_TRACE(args[1] + " " + args[3]);
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(hex_bytes(p.out), r.bytes);
        // Every name once, with the address the source got.
        const std::string syms = d.read("out.sym");
        for (const char* name : {"base", "both", "only_a", "only_b"}) {
            // The line end in front keeps a name from matching the tail of a longer one. It works
            // for each of these names because the ADDRESS_START line stands first in the file.
            const std::string line = std::string("\n") + name + " = ";
            const size_t at = syms.find(line);
            ASSERT_NE(at, std::string::npos) << name << "\n" << syms;
            EXPECT_EQ(syms.find(line, at + 1), std::string::npos) << name << "\n" << syms;
        }
        EXPECT_NE(syms.find(std::string("\nboth = ") + r.both + ";\n"), std::string::npos) << syms;
    }
    // A malformed file among them fails the run as a single one does.
    d.write("bad.sym", "x = y;\n");
    // The good file comes first, so symbols have already been read when the bad one fails; still
    // no image is written.
    program_result p = run_program(kovel, {"-X", "a.sym", "-X", "bad.sym", "-o", "-", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Error reading symbol file\nError during assembly\n");
}

TEST(KovelCli, SymlinksAndDevices) {
    temp_dir d;
    d.write("src.s", "break\n");
    d.write("real.bin", "old");
    // The link's target is a relative name, which is resolved from the directory of the link and
    // so means the real.bin written above.
    ASSERT_EQ(symlink("real.bin", d.file("link.bin").c_str()), 0);
    program_result p = run_program(kovel, {"-o", "link.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(hex_bytes(d.read("real.bin")), "00 00 00 0D");
    // readlink adds no terminating zero. The cleared array and the size less one make sure that
    // one follows the name.
    char target[64] = {};
    ASSERT_GT(readlink(d.file("link.bin").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.bin");  // the link stays a link

    // Output that is written to a new file and then renamed would put a regular file in the place
    // of the device, given the rights to do so. The stat below checks that it is still a character
    // device.
    p = run_program(kovel, {"-o", "/dev/null", "-S", "/dev/null", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// -W: a warning ends the run as an error, and nothing is written; so does a
// -X file that cannot be opened.
TEST(KovelCli, WarningsAsErrors) {
    temp_dir d;
    d.write("warns.s", "nop junk\n");
    program_result p = run_program(kovel, {"-o", "out.bin", "warns.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "kovel:warns.s:1: `nop junk' Warning:\nIgnored text `junk' after `nop'\n");
    EXPECT_EQ(d.read("out.bin"), std::string(4, '\0'));
    // The same text now comes as `Error assembling' instead of `Warning'. The output has a new
    // name because out.bin exists from the run before.
    p = run_program(kovel, {"-W", "-o", "new.bin", "warns.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "kovel:warns.s:1: `nop junk' Error assembling:\nIgnored text `junk' after `nop'\n");
    EXPECT_FALSE(d.exists("new.bin"));
    d.write("clean.s", "nop\n");
    p = run_program(kovel, {"-o", "new.bin", "-W", "clean.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    // The -X stands before the -W, so the warning is printed before the option that makes it fatal
    // has been read. The run must fail all the same.
    p = run_program(kovel, {"-X", "missing.sym", "-W", "-o", "x.bin", "clean.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    // rfind with position 0 only tests how the text begins; the reason and whatever follows it are
    // left open.
    EXPECT_EQ(p.err.rfind("Warning: Could not open file `missing.sym' for reading:\n", 0), 0u) << p.err;
    EXPECT_FALSE(d.exists("x.bin"));
}

// Comments, blank lines and labels produce no bytes, yet the run succeeds and creates the file.
// Both labels keep the start address, since nothing moves it on.
TEST(KovelCli, EmptySourceGivesEmptyImage) {
    temp_dir d;
    d.write("src.s", "# nothing\n\nonly:\n  label:\n");
    program_result p = run_program(kovel, {"-S", "s.txt", "-o", "out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(d.exists("out.bin"));
    EXPECT_EQ(d.read("out.bin"), "");
    EXPECT_EQ(d.read("s.txt"), "ADDRESS_START = 0x00000080;\nlabel = 0x00000080;\nonly = 0x00000080;\n");
}

TEST(KovelCli, DebugVariantTracesTheFirstPassSize) {
    temp_dir d;
    d.write("src.s", "nop\n.byte 1\n.half x\n");
    program_result p = run_program(kovel_dbg, {"-o", "out.bin", "src.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    // The nop takes 4 bytes, the .byte one, and one more brings the .half to an even address: 4 +
    // 1 + 1 + 2 = 8. The size is printed before the error, so the unknown x is only reported after
    // the first pass is complete.
    EXPECT_EQ(p.err, "first_pass() = 0x8\nkovel:src.s:3: `.half x' Error assembling:\nUnable to generate a value for `.half x'\n");
    d.write("empty.s", "");
    p = run_program(kovel_dbg, {"-o", "-", "empty.s"}, "", d.path());
    // Zero is printed without 0x, as the %#x of printf does.
    EXPECT_EQ(p.err, "first_pass() = 0\n");
    p = run_program(kovel, {"-o", "-", "empty.s"}, "", d.path());
    EXPECT_EQ(p.err, "");
}

}  // namespace

namespace {

TEST(KovelCli, MemorySize) {
    temp_dir d;
    d.write("big.s", "nop\nnop\n.byte 1\n");
    program_result p = run_program(kovel, {"-m", "8", "-o", "big.bin", "big.s"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "kovel:big.s:3: `.byte 1' Error assembling:\n"
                     "Image of 9 bytes is larger than the memory (-m 8) by 1 byte\n");
    EXPECT_FALSE(d.exists("big.bin"));
    // The size may be hexadecimal: 0x10 is 16 bytes, and the limit is an upper bound, so an image
    // of 9 bytes passes.
    p = run_program(kovel, {"-m", "0x10", "-o", "big.bin", "big.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    // The last value is 2 to the power of 32 plus 1. Cut to 32 bits it would become 1 and be
    // accepted as a size, so it has to be refused before any such narrowing.
    for (const char* size : {"0", "-4", "12x", "0x100000001"}) {
        p = run_program(kovel, {"-m", size, "-o", "big.bin", "big.s"}, "\n", d.path());
        EXPECT_EQ(p.status, 1) << size;
        EXPECT_EQ(p.err, std::string("Error: invalid memory size `") + size + "'\n") << size;
    }
}

}  // namespace

namespace {

TEST(KovelCli, DefinitionsBeforeTheSource) {
    temp_dir d;
    d.write("d.s", ".ifndef N\nN = 3\n.endif\n.byte N\n.set M, M + 1\n.byte M\n");
    // N is already defined when the source starts, so .ifndef skips `N = 3' and the byte is 7. M
    // starts at 0x10, and .set may still change it, which gives 0x11.
    program_result p = run_program(kovel, {"-D", "N=7", "-D", "M=0x10", "-o", "d.bin", "d.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(d.read("d.bin"), "\x07\x11");
    // A later -D of a name wins; a name alone is 1.
    p = run_program(kovel, {"-D", "N=7", "-D", "N", "-D", "M=-1", "-o", "d.bin", "d.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    // The length is given because the second byte, -1 + 1 = 0, would otherwise end the literal
    // after the first.
    EXPECT_EQ(d.read("d.bin"), std::string("\x01\x00", 2));
    // In order: a name starting with a digit, a value with text behind it, an empty name, the name
    // the assembler defines itself, and a name with a character that names cannot have.
    for (const char* bad : {"5x=1", "X=1y", "=3", "ADDRESS_START=1", "a-b=2"}) {
        p = run_program(kovel, {"-D", bad, "-o", "x.bin", "d.s"}, "\n", d.path());
        EXPECT_EQ(p.status, 1) << bad;
        EXPECT_EQ(p.err, std::string("Error: invalid definition `") + bad + "' for -D (NAME=VALUE)\n") << bad;
    }
    EXPECT_FALSE(d.exists("x.bin"));
}

}  // namespace

namespace {

// .incbin: the file is looked for beside the source, then in each -I
// directory in order; a skip and a count take part of it.
TEST(KovelCli, IncludedBinaries) {
    temp_dir d;
    shell("mkdir -p src inc1 inc2", d);
    d.write("src/s.s", ".byte 0xAA\n.incbin \"table.bin\"\n.incbin \"table.bin\", 1, 2\n.incbin \"only2.bin\", 3\n");
    d.write("src/table.bin", "\x01\x02\x03\x04");
    d.write("inc1/only2.bin", "1234");
    d.write("inc2/only2.bin", "ABCDE");
    d.write("inc2/table.bin", "no");
    program_result p = run_program(kovel, {"-I", "inc1", "-I", "inc2", "-o", "x.bin", "src/s.s"}, "", d.path());
    EXPECT_EQ(p.status, 0) << p.err;
    // After 0xAA come the whole of table.bin, then two bytes of it from offset 1 (02 03), then
    // only2.bin of inc1 from offset 3, which is `4'. The literal is split because a hexadecimal
    // escape would take the 4 as one more digit. The table.bin in inc2 is not used, as the one
    // beside the source comes first.
    EXPECT_EQ(d.read("x.bin"), "\xAA\x01\x02\x03\x04\x02\x03" "4");
    p = run_program(kovel, {"-I", "inc2", "-I", "inc1", "-o", "x.bin", "src/s.s"}, "", d.path());
    // With the directories exchanged, only2.bin is the one holding `ABCDE', and a skip of 3 leaves
    // `DE'.
    EXPECT_EQ(d.read("x.bin"), "\xAA\x01\x02\x03\x04\x02\x03" "DE");
    // In the messages the second number is the end of the range, one past its last byte: a skip of
    // 1 and a count of 4 ask for 1 to 5 of a file with 4 bytes. A device such as /dev/zero has no
    // end to read to and is refused for its kind.
    struct row {
        std::string line, message;
    } rows[] = {
        {".incbin \"none.bin\"", "Cannot read `none.bin': No such file or directory"},
        {".incbin \"table.bin\", 5", "`.incbin' of `table.bin' asks for bytes 5 to 5, but the file has 4"},
        {".incbin \"table.bin\", 1, 4", "`.incbin' of `table.bin' asks for bytes 1 to 5, but the file has 4"},
        {".incbin \"/dev/zero\"", "Cannot read `/dev/zero': not a regular file"},
        {".incbin table.bin", "Syntax error: a string in double quotes is missing at `table.bin'"},
        {".incbin \"table.bin\", \"b\"", "Invalid skip `\"b\"'"},
        {".incbin \"table.bin\", 1, 2, 3",
         "Syntax error: `.incbin' takes a file name in double quotes, perhaps a skip and a count"},
    };
    for (const row& r : rows) {
        d.write("src/bad.s", r.line + "\n");
        p = run_program(kovel, {"-o", "y.bin", "src/bad.s"}, "", d.path());
        EXPECT_EQ(p.status, 1) << r.line;
        EXPECT_EQ(p.err, "kovel:src/bad.s:1: `" + r.line + "' Error assembling:\n" + r.message + "\n") << r.line;
    }
    EXPECT_FALSE(d.exists("y.bin"));
}

}  // namespace
