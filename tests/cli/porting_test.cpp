// Sources of the other RSP toolchains ported to kovel with the changes that
// kovel(1)'s PORTING FROM OTHER ASSEMBLERS names: tests/porting/ holds a
// fragment in each toolchain's style (gnu_as.S for GNU as with its rsp.inc,
// armips.asm, bass.asm), its kovel version (NAME.kovel.s, with the header
// of names it includes) and the image the toolchain writes for it
// (NAME.bin). The images come by a route of their own:
// - gnu_as.bin is what GNU as writes for gnu_as.S after the C preprocessor,
//   with tests/porting/rsp.inc standing in for the usual include file (its
//   vector macros write each word from its fields);
// - armips.bin and bass.bin are kovel's images of NAME.plain.s, the words
//   that armips and bass write for the fragment by their own rules, spelled
//   in kovel's plain forms (the element field itself in brackets, three
//   operands, macros written out).
#include <gtest/gtest.h>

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

std::string assembled(const std::string& source, program_result& p) {
    temp_dir d;
    p = run_program(kovel, {"-e", "0x04001000", "-o", "out.bin", source}, "", d.path());
    return d.read("out.bin");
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

}  // namespace
