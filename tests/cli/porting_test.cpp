// Sources of the other RSP toolchains ported to kovel with the changes that
// kovel(1)'s PORTING FROM OTHER ASSEMBLERS names: tests/porting/ holds a
// fragment in each toolchain's style (gnu_as.S for GNU as with its rsp.inc,
// armips.asm, bass.asm), the patch that makes its kovel version
// (NAME.kovel.patch; the header of names it includes beside it) and the
// image the toolchain writes for it (NAME.bin). The images come by a route
// of their own:
// - gnu_as.bin is what GNU as writes for gnu_as.S after the C preprocessor,
//   with tests/porting/rsp.inc standing in for the usual include file (its
//   vector macros write each word from its fields);
// - armips.bin and bass.bin are kovel's images of NAME.plain.s, the words
//   that armips and bass write for the fragment by their own rules, spelled
//   in kovel's plain forms (the element field itself in brackets, three
//   operands, macros written out).
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "gnu_image.h"
#include "image_words.h"
#include "read_file.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string porting = SOURCE_DIR "/tests/porting/";

// `image` with the zero words that GNU as pads its section with dropped.
std::string without_padding(std::string image) {
    while (image.size() >= 4 && image.compare(image.size() - 4, 4, std::string(4, '\0')) == 0)
        image.resize(image.size() - 4);
    return image;
}

// `source` assembled at 0x04001000, with tests/porting/ to look for
// includes in.
std::string assembled(const std::string& source, program_result& p) {
    temp_dir d;
    p = run_program(kovel, {"-e", "0x04001000", "-I", porting, "-o", "out.bin", source}, "", d.path());
    return d.read("out.bin");
}
// `original` with the unified diff `patch` applied. Every context and
// removed line must be the original's, else the test fails and the result
// is empty.
std::string patched(const std::string& original, const std::string& patch) {
    std::vector<std::string> in;
    std::istringstream o(original), p(patch);
    for (std::string line; std::getline(o, line);) in.push_back(line);
    std::string out;
    size_t at = 0;  // the next line of `in`
    for (std::string line; std::getline(p, line);) {
        if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0 || line.empty() || line[0] == '\\') continue;
        if (line.rfind("@@ -", 0) == 0) {
            const size_t start = std::stoul(line.substr(4));  // counts from 1
            for (; at + 1 < start && at < in.size(); ++at) out += in[at] + "\n";
            continue;
        }
        const std::string text = line.substr(1);
        if (line[0] == '+') {
            out += text + "\n";
            continue;
        }
        if (at >= in.size() || in[at] != text) {
            ADD_FAILURE() << "line " << at + 1 << " is not `" << text << "'";
            return "";
        }
        if (line[0] == ' ') out += text + "\n";
        ++at;
    }
    for (; at < in.size(); ++at) out += in[at] + "\n";
    return out;
}

TEST(Porting, PlainProgramsGiveTheExpectedImages) {
    for (const char* name : {"armips", "bass"}) {
        SCOPED_TRACE(name);
        program_result p;
        const std::string image = assembled(porting + name + ".plain.s", p);
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(hex_bytes(image), hex_bytes(read_file(porting + name + ".bin")));
    }
}

TEST(Porting, GnuAsWritesTheExpectedImage) {
    const gnu_tools gnu;
    std::string missing;
    const std::string cpp = find_tools({"cpp"}, missing)[0];
    if (!gnu.missing.empty() || !missing.empty())
        GTEST_SKIP() << "needs " << gnu.missing << (gnu.missing.empty() || missing.empty() ? "" : ", ") << missing
                     << " (Debian packages binutils-mips-linux-gnu, cpp)";
    temp_dir d;
    const program_result p = run_program(cpp, {"-P", "-x", "assembler-with-cpp", "-I", porting, porting + "gnu_as.S"});
    ASSERT_EQ(p.status, 0) << p.err;
    d.write("gnu_as.s", p.out);
    std::string err;
    const std::string image = gnu.image(d, "gnu_as.s", "0x04001000", {}, err);
    ASSERT_EQ(err, "");
    EXPECT_EQ(hex_bytes(without_padding(image)), hex_bytes(read_file(porting + "gnu_as.bin")));
}

// Each kovel version gives its toolchain's image word for word, without a
// message. The output names how many lines of the fragment its patch
// changes.
TEST(Porting, KovelVersionsGiveTheToolchainsImages) {
    const struct {
        std::string name, original;
    } fragments[] = {{"gnu_as", "gnu_as.S"}, {"armips", "armips.asm"}, {"bass", "bass.asm"}};
    for (const auto& f : fragments) {
        SCOPED_TRACE(f.name);
        const std::string original = read_file(porting + f.original),
                          patch = read_file(porting + f.name + ".kovel.patch");
        const std::string ported = patched(original, patch);
        ASSERT_NE(ported, "");
        temp_dir d;
        d.write(f.name + ".kovel.s", ported);
        program_result p;
        const std::string image = assembled(d.file(f.name + ".kovel.s"), p);
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(hex_bytes(image), hex_bytes(read_file(porting + f.name + ".bin")));
        // The original alone is refused: the patch is needed.
        d.write(f.original, original);
        assembled(d.file(f.original), p);
        EXPECT_EQ(p.status, 1);
        size_t lines = 0, removed = 0;
        for (char c : original) lines += c == '\n';
        std::istringstream in(patch);
        for (std::string l; std::getline(in, l);) removed += l.size() > 0 && l[0] == '-' && l.rfind("---", 0) != 0;
        std::printf("%s: the port changes %zu of %zu lines\n", f.original.c_str(), removed, lines);
    }
}

}  // namespace
