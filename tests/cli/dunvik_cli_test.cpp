// The disassembler as its users run it: options, slices, limits, outputs,
// messages, pauses and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "image_words.h"
#include "run_program.h"
#include "usage_text.h"

namespace {

// Both paths come from the build. Option errors start with the path the program was run by, so the
// expected messages are put together from this string.
const std::string dunvik = DUNVIK_BIN;
const std::string dunvik_dbg = DUNVIK_DBG_BIN;

// The whole help text is spelled out, so a changed option or default must be changed here too.
std::string usage_text(const std::string& prog) {
    return program_usage(prog,
                         "-o OUTPUT    Select output file (default: stdout)\n"
                         "-p PC        Set start PC (default: 0x80)\n"
                         "-b SIZE      How many bytes to disassemble (default: entire input)\n"
                         "-s START     What address to start reading from (default: 0)\n"
                         "-h           This help\n"
                         "-O           Enable files that are larger than 4096 bytes\n"
                         "-v           Version information\n"
                         "-r           Write a listing that reassembles to the same bytes\n"
                         "-X FILE      Name labels from the symbol FILE (kovel -S); repeatable\n"
                         "-d START-END List START up to END (END not included) as data; repeatable\n");
}

// The instruction and byte lines of a listing (function directives and
// labels left out).
std::vector<std::string> instruction_lines(const std::string& listing) {
    // Labels start in the first column and drop out for want of a tab; the three directives are
    // dropped by name. The leading tab is cut off, and .byte lines stay in.
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 1 && line[0] == '\t' && line.rfind("\t.globl ", 0) != 0 && line.rfind("\t.ent ", 0) != 0 &&
            line.rfind("\t.end ", 0) != 0)
            out.push_back(line.substr(1));
    return out;
}

// The listing of the words 0x0C000022, 0, 0x03E00008, 0 at the default PC. The jal holds 0x22 as
// its target field, and 0x22 * 4 = 0x88, so the third word starts a function of its own. The blank
// line follows the .end of the first function but precedes that of the last.
const std::string WORKED_EXAMPLE =
    "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n"
    "\tjal    func_0x00000088\n\tnop\n\t.end func_0x00000080\n\n"
    "\t.globl func_0x00000088\n\t.ent func_0x00000088\n\nfunc_0x00000088:\n"
    "\tjr     ra\n\tnop\n\n\t.end func_0x00000088\n";

std::string unread_after(const std::vector<std::string>& args, const temp_dir& d) {
    return ::unread_after(dunvik, args, d);
}

// Help and option errors alike print the usage on standard output; they differ in the exit status
// and in the message on standard error.
TEST(DunvikCli, HelpUsageAndOptionErrors) {
    struct row {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // "--help" counts only as the last argument. Before another one it is read as a cluster of
    // short options, whose first letter `-` is unknown.
    const row rows[] = {
        {{"-h"}, 0, ""},
        {{"-v", "missing.bin", "--help"}, 0, ""},  // "--help" last wins, no file opened
        {{"-o", "out.txt", "--help"}, 0, ""},
        {{}, 1, "Error: no input given\n"},
        {{"-O", "-p", "0x100"}, 1, "Error: no input given\n"},
        {{"-o", "out.txt"}, 1, "Error: no input given\n"},  // and out.txt is not created
        {{"-q", "in.bin"}, 1, dunvik + ": invalid option -- 'q'\n"},
        {{"in.bin", "-b"}, 1, dunvik + ": option requires an argument -- 'b'\n"},
        {{"--help", "-v"}, 1, dunvik + ": invalid option -- '-'\n"},
    };
    for (const row& r : rows) {
        // A new directory for each row, so that the empty listing below proves that this very row
        // created no file, not even the one named with -o.
        temp_dir d;
        program_result p = run_program(dunvik, r.args, "", d.path());
        EXPECT_EQ(p.status, r.status) << r.args.size();
        EXPECT_EQ(p.out, usage_text(dunvik));
        EXPECT_EQ(p.err, r.err);
        EXPECT_TRUE(d.list().empty());
    }
}

TEST(DunvikCli, VersionLines) {
    temp_dir d;
    d.write("in.bin", words({0}));
    // The two programs differ only in the "d" at the end of the version number.
    for (const auto& [bin, version] :
         {std::pair{dunvik, std::string("0.1.0")}, std::pair{dunvik_dbg, std::string("0.1.0d")}}) {
        // -v ends the options: neither the bad option after it nor the input is looked at.
        program_result p = run_program(bin, {"-v", "-q", "missing.bin"}, "", d.path());
        EXPECT_EQ(p.status, 0);
        // The version text goes to standard error, so standard output stays empty.
        EXPECT_EQ(p.out, "");
        const std::string first = "dunvik: version " + version + "\nBased on revision ";
        // Must stop the test on a mismatch: with a shorter message the substr() below could start
        // past its end and throw.
        ASSERT_EQ(p.err.substr(0, first.size()), first) << p.err;
        const std::string rest = p.err.substr(first.size());
        // 40 hexadecimal digits and the newline after them make 41 characters; the build line has
        // to follow.
        ASSERT_GT(rest.size(), 41u);
        for (size_t i = 0; i < 40; ++i) EXPECT_TRUE(isxdigit(rest[i])) << rest;
        EXPECT_EQ(rest.substr(40, 7), "\nBuilt ");
        // 43 is the length of the closing line together with the newlines on both sides of it.
        EXPECT_EQ(rest.substr(rest.size() - 43), "\nYou use windows - press enter to continue\n");
        // The debug variant lists exactly as the release variant.
        p = run_program(bin, {"in.bin"}, "", d.path());
        EXPECT_EQ(p.out, "\t.globl func_0x00000080\n\t.ent func_0x00000080\n\nfunc_0x00000080:\n\tnop\n\n"
                         "\t.end func_0x00000080\n");
    }
}

// A pause takes one character of the waiting input, so "YZ" is left of "XYZ". A successful listing
// must leave all three, or it would eat input that belongs to someone else.
TEST(DunvikCli, PausesOnUsageVersionAndErrorsOnly) {
    temp_dir d;
    d.write("in.bin", words({0}));
    EXPECT_EQ(unread_after({"-h"}, d), "YZ");
    EXPECT_EQ(unread_after({"-v"}, d), "YZ");
    EXPECT_EQ(unread_after({}, d), "YZ");
    EXPECT_EQ(unread_after({"-q"}, d), "YZ");
    EXPECT_EQ(unread_after({"missing.bin"}, d), "YZ");
    // The input holds 4 bytes, so a start of 9 lies beyond its end.
    EXPECT_EQ(unread_after({"-s", "9", "in.bin"}, d), "YZ");
    EXPECT_EQ(unread_after({"-p", "x", "in.bin"}, d), "YZ");
    EXPECT_EQ(unread_after({"in.bin"}, d), "XYZ");
}

TEST(DunvikCli, WorkedExampleToStandardOutputAndFile) {
    temp_dir d;
    d.write("in.bin", words({0x0C000022, 0, 0x03E00008, 0}));
    // `-` as output name means standard output, and options may also stand after the input name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"in.bin"}, {"-o", "-", "in.bin"}, {"in.bin", "-o", "-"}}) {
        program_result p = run_program(dunvik, args, "", d.path());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.out, WORKED_EXAMPLE);
    }
    program_result p = run_program(dunvik, {"-o", "a.s", "-o", "out.s", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(d.read("out.s"), WORKED_EXAMPLE);
    EXPECT_FALSE(d.exists("a.s"));  // a later -o replaces an earlier one
    struct stat st;
    ASSERT_EQ(stat(d.file("out.s").c_str(), &st), 0);
    // umask() can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The output has the permissions of an ordinarily created file: a mask of 022 gives 0644. A
    // file left with private 0600 permissions would fail here under that mask.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(DunvikCli, Slices) {
    temp_dir d;
    // Each word loads its own position, 1 to 4, into a register, so a listed line shows which word
    // of the file it came from.
    d.write("16.bin", words({0x24010001, 0x24020002, 0x24030003, 0x24040004}));
    const std::vector<std::string> last_two = {"addiu  v1, r0, 0x0003", "addiu  a0, r0, 0x0004"};
    struct row {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    // Numbers follow the C prefixes: "0x8" and "010" are both 8. A start of 16 equals the file
    // size and is allowed; it selects nothing.
    const row rows[] = {
        {{"-s", "8", "-b", "8", "16.bin"}, last_two},
        {{"-s", "8", "16.bin"}, last_two},
        {{"-s", "0x8", "-b", "010", "16.bin"}, last_two},
        {{"-b", "4", "16.bin"}, {"addiu  at, r0, 0x0001"}},
        {{"-s", "16", "16.bin"}, {}},
        {{"-s", "4", "-b", "12", "16.bin"}, {"addiu  v0, r0, 0x0002", "addiu  v1, r0, 0x0003", "addiu  a0, r0, 0x0004"}},
    };
    for (const row& r : rows) {
        program_result p = run_program(dunvik, r.args, "", d.path());
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(instruction_lines(p.out), r.lines) << p.out;
    }
    // The first word of a slice lies at PC.
    program_result p = run_program(dunvik, {"-s", "8", "16.bin"}, "", d.path());
    // 24 is the length of the expected line with its tab and newline. The word comes from file
    // offset 8, yet its address is 0x80, because -s does not move the PC.
    EXPECT_EQ(p.out.substr(0, 24), "\t.globl func_0x00000080\n");
    p = run_program(dunvik, {"-s", "16", "16.bin"}, "", d.path());
    EXPECT_EQ(p.out, "");  // nothing to list: not even a function

    // A slice that does not fit is refused, not shortened: 8 + 12 = 20 is more than the 16 bytes
    // of the file. A start of 17 is the first one past the end.
    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{"-s", "17", "16.bin"}, "Error: specified start is beyond end of file\n"},
        {{"-s", "8", "-b", "12", "16.bin"}, "Error: number of specified bytes are not at specified location\n"},
        {{"-b", "17", "16.bin"}, "Error: number of specified bytes are not at specified location\n"},
        {{"missing.bin"}, "Error opening input `missing.bin':\nNo such file or directory\n"},
        {{"."}, "Error opening input `.':\nIs a directory\n"},
        {{"-o", "no/such/dir.s", "16.bin"}, "Error opening output `no/such/dir.s':\nNo such file or directory\n"},
    };
    for (const auto& [args, err] : errors) {
        program_result e = run_program(dunvik, args, "", d.path());
        EXPECT_EQ(e.status, 1);
        // Unlike option errors, these do not print the usage.
        EXPECT_EQ(e.out, "");
        EXPECT_EQ(e.err, err);
    }
}

TEST(DunvikCli, TrailingBytesAndStartAddress) {
    temp_dir d;
    // Six bytes: one whole word and two bytes too few for another, which are listed as .byte
    // lines.
    d.write("6.bin", words({0x03E00008}) + std::string("\x12\xFE", 2));
    program_result p = run_program(dunvik, {"-p", "0x1000", "6.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "\t.globl func_0x00001000\n\t.ent func_0x00001000\n\nfunc_0x00001000:\n"
                     "\tjr     ra\n\t.byte 0x12\n\t.byte 0xFE\n\n\t.end func_0x00001000\n");
    // The slice holds no whole word at all, only the two odd bytes.
    p = run_program(dunvik, {"-s", "4", "6.bin"}, "", d.path());
    EXPECT_EQ(instruction_lines(p.out), (std::vector<std::string>{".byte 0x12", ".byte 0xFE"}));
    // A PC of 0 is a real address and must not be taken for "not given", which would yield 0x80.
    p = run_program(dunvik, {"-p", "0", "-b", "4", "6.bin"}, "", d.path());
    EXPECT_NE(p.out.find("func_0x00000000:\n"), std::string::npos);
}

TEST(DunvikCli, NumbersMustBeWhole) {
    temp_dir d;
    d.write("in.bin", words({0}));
    // -p takes the signed and the unsigned 32-bit range, so "-4" and "4294967292" name the same
    // address. A leading space and a plus sign are accepted.
    const std::pair<std::string, std::string> good_pc[] = {
        {"0x1000", "func_0x00001000"}, {"4096", "func_0x00001000"},         {"010", "func_0x00000008"},
        {" +8", "func_0x00000008"},    {"-4", "func_0xFFFFFFFC"},          {"4294967292", "func_0xFFFFFFFC"},
        {"-2147483648", "func_0x80000000"},
    };
    for (const auto& [v, name] : good_pc) {
        program_result p = run_program(dunvik, {"-p", v, "in.bin"}, "", d.path());
        EXPECT_EQ(p.status, 0) << v;
        EXPECT_NE(p.out.find(name + ":\n"), std::string::npos) << v;
    }
    // The first value past each limit is here: -p ends below 4294967296 and at -2147483648, while
    // -b and -s take no negative number and end at 2147483647. A space after the number is
    // refused, although one before it is not.
    const std::pair<char, std::string> bad[] = {
        {'p', "abc"}, {'p', ""},   {'p', "12x"},         {'p', "4294967296"}, {'p', "-2147483649"}, {'p', "8 "},
        {'b', "-1"},  {'b', "0x"}, {'b', "2147483648"},  {'s', "-4"},         {'s', "1.5"},         {'s', "2147483648"},
    };
    for (const auto& [opt, v] : bad) {
        // The output is named before the bad number, so the check for out.s shows that parsing an
        // option does not yet create the file.
        program_result p = run_program(dunvik, {"-o", "out.s", std::string("-") + opt, v, "in.bin"}, "", d.path());
        EXPECT_EQ(p.status, 1) << v;
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "Error: invalid number `" + v + "' for -" + opt + "\n");
        EXPECT_FALSE(d.exists("out.s"));
    }
    // The largest values are accepted (and then checked against the file).
    program_result p = run_program(dunvik, {"-b", "2147483647", "in.bin"}, "", d.path());
    // This message comes from the check against the file, which shows that the number itself was
    // accepted.
    EXPECT_EQ(p.err, "Error: number of specified bytes are not at specified location\n");
    p = run_program(dunvik, {"-s", "2147483647", "in.bin"}, "", d.path());
    EXPECT_EQ(p.err, "Error: specified start is beyond end of file\n");
}

// The limit of 4096 bytes is 1024 words of 4 bytes. Exceeding it without -O shortens the listing
// and warns, but the exit status stays 0.
TEST(DunvikCli, SizeLimitWithoutO) {
    temp_dir d;
    d.write("6000.bin", std::string(6000, '\0'));
    d.write("10000.bin", std::string(10000, '\0'));
    const std::string warning = "Warning: listing only the first 4096 of 6000 bytes; -O lists them all\n";
    program_result p = run_program(dunvik, {"6000.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, warning);
    EXPECT_EQ(instruction_lines(p.out).size(), 1024u);
    p = run_program(dunvik, {"-O", "6000.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    // 6000 / 4 = 1500 words, the whole file.
    EXPECT_EQ(instruction_lines(p.out).size(), 1500u);
    p = run_program(dunvik, {"-b", "8000", "10000.bin"}, "", d.path());
    // The warning counts the 8000 bytes asked for with -b, not the 10000 of the file.
    EXPECT_EQ(p.err, "Warning: listing only the first 4096 of 8000 bytes; -O lists them all\n");
    EXPECT_EQ(instruction_lines(p.out).size(), 1024u);
    // Exactly at the limit: nothing is cut off that was asked for, so there is no warning although
    // the file is larger.
    p = run_program(dunvik, {"-b", "4096", "10000.bin"}, "", d.path());
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(instruction_lines(p.out).size(), 1024u);
}

TEST(DunvikCli, OutputFileIsReplacedOnlyOnSuccess) {
    temp_dir d;
    d.write("in.bin", words({0x0C000022, 0, 0x03E00008, 0}));
    d.write("out.s", "old\n");
    // The failures come from different stages: opening the input, checking the slice, finding no
    // input name, and parsing a number. None may touch the old output.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", "out.s", "missing.bin"},
                                                 {"-o", "out.s", "-s", "99", "in.bin"},
                                                 {"-o", "out.s"},
                                                 {"-o", "out.s", "-p", "zz", "in.bin"}}) {
        program_result p = run_program(dunvik, args, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(d.read("out.s"), "old\n");
        EXPECT_EQ(d.list(), (std::vector<std::string>{"in.bin", "out.s"}));  // no temporary left
    }
    program_result p = run_program(dunvik, {"-o", "out.s", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(d.read("out.s"), WORKED_EXAMPLE);
    // The listing of the directory also shows that a successful run leaves no extra file behind.
    EXPECT_EQ(d.list(), (std::vector<std::string>{"in.bin", "out.s"}));
}

TEST(DunvikCli, SymlinksAndDevices) {
    temp_dir d;
    d.write("in.bin", words({0x0C000022, 0, 0x03E00008, 0}));
    d.write("real.s", "old\n");
    // The link's target is relative, so it resolves inside the temporary directory.
    ASSERT_EQ(symlink("real.s", d.file("link.s").c_str()), 0);
    program_result p = run_program(dunvik, {"-o", "link.s", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    struct stat st;
    // lstat() looks at the link itself. An output moved over link.s would turn it into a regular
    // file and leave real.s with its old text.
    ASSERT_EQ(lstat(d.file("link.s").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(d.read("real.s"), WORKED_EXAMPLE);

    p = run_program(dunvik, {"-o", "/dev/null", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    // The device has to be written to, not replaced: a user allowed to write in /dev could
    // otherwise lose it to a regular file.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // Standard output that cannot be written.
    p = run_program("/bin/sh", {"-c", "exec \"$0\" in.bin >/dev/full", dunvik}, "", d.path());
    EXPECT_EQ(p.status, 1);
    // Standard output goes by the name `-` in messages.
    EXPECT_EQ(p.err, "Error writing output `-':\nNo space left on device\n");
    p = run_program(dunvik, {"-o", "/dev/full", "in.bin"}, "", d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "Error writing output `/dev/full':\nNo space left on device\n");
}

// An empty output name cannot be created: the error comes before the input
// is looked at, and nothing is left in the working directory.
TEST(DunvikCli, EmptyOutputNameIsAnOpeningError) {
    temp_dir d;
    d.write("in.bin", words({0}));
    // The same error for an input that exists and for one that does not proves that the output
    // name is checked first.
    for (const char* input : {"in.bin", "missing.bin"}) {
        program_result p = run_program(dunvik, {"-o", "", input}, "", d.path());
        EXPECT_EQ(p.status, 1);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "Error opening output `':\nNo such file or directory\n");
        EXPECT_EQ(d.list(), std::vector<std::string>{"in.bin"});
    }
}

TEST(DunvikCli, InputFromAPipe) {
    temp_dir d;
    d.write("in.bin", words({0x0C000022, 0, 0x03E00008, 0}));
    // A pipe cannot seek, so the 8 bytes before START have to be read and dropped. What is left
    // are the last two words.
    program_result p = run_program("/bin/sh", {"-c", "cat in.bin | \"$0\" -s 8 /dev/stdin", dunvik}, "", d.path());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(instruction_lines(p.out), (std::vector<std::string>{"jr     ra", "nop"}));
    // A pipe that holds nothing, or nothing from START on: an empty listing.
    for (const std::string& command : {std::string("printf '' | \"$0\" /dev/stdin"),
                                       std::string("cat in.bin | \"$0\" -s 16 /dev/stdin")}) {
        // The second command starts at 16, exactly the length of in.bin, which gives an empty
        // listing just as it does for a regular file.
        p = run_program("/bin/sh", {"-c", command, dunvik}, "", d.path());
        EXPECT_EQ(p.status, 0) << command;
        EXPECT_EQ(p.err, "") << command;
        EXPECT_EQ(p.out, "") << command;
    }
}

// Builds 4 * count bytes, through words() so that the byte order is that of the other images.
std::string repeated_word(uint32_t w, int count) {
    std::string image;
    for (int i = 0; i < count; ++i) image += words({w});
    return image;
}

// At a terminal (standard output, or one named with -o) the listing shows
// while the program runs: far more listing than a terminal holds unread, so
// that the program cannot end before the terminal is read, and its first
// line is there while it runs. The terminal gets the same bytes as a pipe.
TEST(DunvikCli, ListingShowsOnATerminalWhileTheProgramRuns) {
    temp_dir d;
    // The image is 160000 bytes, hence the -O in the runs below. A line of the listing has 23
    // characters, so the text comes to about 920000 bytes.
    d.write("in.bin", repeated_word(0x24010001, 40000));
    // The run into a pipe supplies the text that both terminal runs are compared with.
    const program_result piped = run_program(dunvik, {"-O", "in.bin"}, "", d.path());
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string first = "\t.globl func_0x00000080\n";
    ASSERT_EQ(piped.out.substr(0, first.size()), first);
    for (const bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "the terminal named with -o" : "the terminal as standard output");
        terminal_run t;
        // The last argument tells whether the terminal is the program's standard output. When it
        // is named with -o instead, standard output goes to stdout.txt, which must stay empty.
        t.start(dunvik, by_name ? std::vector<std::string>{"-O", "-o", t.name(), "in.bin"}
                                : std::vector<std::string>{"-O", "in.bin"},
                d.path(), !by_name);
        EXPECT_EQ(t.read_line(), first);
        // Has to be asked before the rest is read: once the terminal is drained, the program is
        // free to end.
        EXPECT_TRUE(t.running()) << "the first line came only with the program's end";
        // Reading comes before waiting, since the program blocks on a full terminal and would
        // never end.
        const std::string rest = t.read_rest();
        EXPECT_EQ(t.wait(), 0);
        // Compares with == inside EXPECT_TRUE so that a failure prints two sizes instead of two
        // texts of nearly a megabyte.
        EXPECT_TRUE(first + rest == piped.out) << "the terminal shows " << first.size() + rest.size()
                                               << " bytes, a pipe gets " << piped.out.size();
        EXPECT_EQ(d.read("stderr.txt"), "");
        if (by_name) {
            EXPECT_EQ(d.read("stdout.txt"), "");
        }
    }
}

// To a terminal every line is written (and flushed) as it is decoded; to a
// pipe or a file the listing goes out in one piece.
TEST(DunvikCli, WritesLineByLineOnlyToATerminal) {
    // Tries the counter on the test's own process first; a negative result means that it cannot be
    // read here.
    if (write_calls(getpid()) < 0) GTEST_SKIP() << "needs /proc/PID/io to count a program's write() calls";
    temp_dir d;
    d.write("in.bin", repeated_word(0x24010001, 50));
    // Starts at -1, so a run that leaves the count unset cannot pass for one with a single write.
    long writes = -1;
    program_result p = run_program(dunvik, {"in.bin"}, "", d.path(), &writes);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(writes, 1) << "to a pipe";
    // With exec the program takes over the shell's process, so the count is not that of a shell
    // waiting for its child.
    p = run_program("/bin/sh", {"-c", "exec \"$0\" in.bin >out.s", dunvik}, "", d.path(), &writes);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(writes, 1) << "to a file as standard output";
    p = run_program(dunvik, {"-o", "out2.s", "in.bin"}, "", d.path(), &writes);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(writes, 1) << "to a file named with -o";
    // Both files also serve as the text expected from the terminal below.
    EXPECT_EQ(d.read("out.s"), d.read("out2.s"));
    for (const bool by_name : {false, true}) {
        SCOPED_TRACE(by_name ? "the terminal named with -o" : "the terminal as standard output");
        terminal_run t;
        t.start(dunvik, by_name ? std::vector<std::string>{"-o", t.name(), "in.bin"} : std::vector<std::string>{"in.bin"},
                d.path(), !by_name);
        // Waiting before reading works here because 50 words list as only some 1200 bytes, which
        // the terminal holds unread. The 40000-word test has to do it the other way round.
        EXPECT_EQ(t.wait(&writes), 0);
        EXPECT_GE(writes, 50 + 1);  // at least one per word, and the closing .end
        EXPECT_EQ(t.read_rest(), d.read("out.s"));
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Left out under AddressSanitizer, which reserves far more address space than the limit below
// allows.
TEST(DunvikCli, OutOfMemory) {
    temp_dir d;
    // Every word a jump to an address of its own outside the image: a label
    // per word that the image's own words cannot hold, so the labels need
    // several times the image's 32 MiB, more than the limit leaves.
    std::string image;
    // 32 MiB are 8 Mi words of 4 bytes; reserving them at once spares the test repeated copying as
    // the image grows.
    image.reserve(size_t(32) << 20);
    // 0x08000000 is the opcode of j. The target fields run from 0x01000000 to 0x017FFFFF, which
    // are the addresses 0x04000000 to 0x05FFFFFC, while the image ends at 0x02000080.
    for (uint32_t i = 0; i < (uint32_t(8) << 20); ++i) image += words({0x08000000u | (0x01000000u + i)});
    d.write("big.bin", image);
    // ulimit counts in KiB, so the limit is just under 98 MiB. It is set in the shell and survives
    // exec, which keeps the test process itself unlimited.
    program_result p = run_program("/bin/sh", {"-c", "ulimit -v 100000; exec \"$0\" -O big.bin", dunvik}, "XYZ",
                                   d.path());
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "dunvik: fatal: out of memory\n");
    // Running out of memory must not leave part of a listing on standard output.
    EXPECT_EQ(p.out, "");
}
#endif

}  // namespace
