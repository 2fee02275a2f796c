// The manual pages: they format without a warning, name every option that
// the programs' usage texts print, and quote every message the programs'
// sources can write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "read_file.h"
#include "run_program.h"

namespace {

const std::string kovel = KOVEL_BIN;
const std::string dunvik = DUNVIK_BIN;
const std::string source_dir = SOURCE_DIR;

program_result shell(const std::string& command) { return run_program("/bin/sh", {"-c", command}); }

// Runs of white space as one blank, so that line breaks and the spaces of
// justified lines do not matter.
std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out.push_back(space ? ' ' : c);
    }
    return out;
}

// The page as plain text: no overstriking, lines long enough that nothing is
// hyphenated, white space squeezed.
std::string rendered(const std::string& page) {
    program_result p = shell("groff -man -Tascii -rLL=2000n -P-c -P-b -P-u -P-o '" + page + "'");
    EXPECT_EQ(p.status, 0) << p.err;
    return squeeze(p.out);
}

const char* const PAGES[] = {"kovel", "dunvik"};

TEST(ManPages, FormatWithoutWarnings) {
    ASSERT_EQ(shell("command -v groff").status, 0) << "needs groff (the test set-up installs it)";
    for (const char* name : PAGES) {
        const std::string page = source_dir + "/man/" + name + ".1";
        program_result p = shell("groff -man -ww -z '" + page + "'");
        EXPECT_EQ(p.status, 0) << name;
        EXPECT_EQ(p.err, "") << name;
        if (shell("command -v mandoc").status == 0) {
            p = shell("mandoc -T lint -W warning '" + page + "'");
            EXPECT_EQ(p.status, 0) << name << "\n" << p.out << p.err;
        }
    }
}

// Every line of the usage text between "Options:" and the empty line starts
// with the option and its argument in a field of 13 characters.
TEST(ManPages, NameEveryOptionOfTheUsage) {
    for (const auto& [name, bin] : {std::pair{"kovel", kovel}, std::pair{"dunvik", dunvik}}) {
        SCOPED_TRACE(name);
        program_result usage = run_program(bin, {"-h"});
        ASSERT_EQ(usage.status, 0);
        const std::string page = rendered(source_dir + "/man/" + name + ".1");
        std::istringstream lines(usage.out);
        std::string line;
        while (std::getline(lines, line) && line != "Options:") {
        }
        int options = 0;
        while (std::getline(lines, line) && !line.empty()) {
            ASSERT_GT(line.size(), 13u) << line;
            const std::string option = squeeze(line.substr(0, 13));
            const std::string synopsis = option.back() == ' ' ? option.substr(0, option.size() - 1) : option;
            EXPECT_NE(page.find(" " + synopsis + " "), std::string::npos) << synopsis;
            ++options;
        }
        EXPECT_GE(options, 6);
        EXPECT_NE(page.find(" --help "), std::string::npos);
    }
}

// The messages are the format strings of the error and warning reports of
// the assembler's core and of everything the drivers write to the error
// stream, one per line of text; a line that is only "%s" (the system's
// reason) is no message of its own.
std::vector<std::string> messages_in(const std::vector<std::string>& files, const std::regex& call) {
    std::vector<std::string> out;
    for (const std::string& f : files) {
        const std::string text = read_file(source_dir + "/" + f);
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            std::string format = (*it)[1];
            format = std::regex_replace(format, std::regex("%\\.\\*s"), "%s");
            size_t start = 0;
            while (start <= format.size()) {
                size_t nl = format.find("\\n", start);
                std::string one = format.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!one.empty() && one != "%s") out.push_back(one);
                if (nl == std::string::npos) break;
                start = nl + 2;
            }
        }
    }
    return out;
}

// A message as a pattern: its text as it stands, each conversion matching
// either itself or the value the page gives (a limit such as 510 or 4096, a
// word such as "branch").
std::regex message_pattern(const std::string& m) {
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    std::string text = std::regex_replace(m, special, "\\$&");
    static const std::regex conversion("%(?:lld|zu|[discx])");
    return std::regex(std::regex_replace(text, conversion, "(?:%[a-z]+|[-0-9A-Za-z_]+)"));
}

TEST(ManPages, QuoteEveryMessage) {
    const std::regex core_report("(?:ERROR|WARNING)\\(a, \"([^\"]*)\"");
    const std::regex driver_report("fprintf\\(io\\.err, \"([^\"]*)\"");
    std::vector<std::string> kovel_msgs = messages_in(
        {"src/kovel/kovel_passes.cpp", "src/kovel/kovel_operands.cpp", "src/kovel/kovel_scalar.cpp",
         "src/kovel/kovel_vector.cpp", "src/kovel/kovel_messages.cpp", "src/kovel/kovel_constants.cpp",
         "src/kovel/kovel_encoder.cpp", "src/kovel/kovel_conditionals.cpp", "src/kovel/kovel_locals.cpp",
         "src/kovel/kovel_pseudo.cpp", "src/kovel/kovel_structure.cpp"},
        core_report);
    for (const std::string& m : messages_in({"src/cli/kovel_cli.cpp", "src/cli/cli_common.cpp"}, driver_report))
        kovel_msgs.push_back(m);
    // The symbol file message comes from the core's result, not a report.
    kovel_msgs.push_back("Error reading symbol file");
    const std::vector<std::string> dunvik_msgs =
        messages_in({"src/cli/dunvik_cli.cpp", "src/cli/cli_common.cpp"}, driver_report);
    const std::pair<const char*, const std::vector<std::string>*> pages[] = {{"kovel", &kovel_msgs},
                                                                             {"dunvik", &dunvik_msgs}};
    for (const auto& [name, messages] : pages) {
        SCOPED_TRACE(name);
        EXPECT_GE(messages->size(), 10u);
        const std::string page = rendered(source_dir + "/man/" + name + ".1");
        for (const std::string& m : *messages)
            EXPECT_TRUE(std::regex_search(page, message_pattern(squeeze(m)))) << "not in the page: " << m;
    }
}

}  // namespace
