// Command-line parse, echo lines and built-in options.
#include "core/hl_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/core_runtime.h"

namespace {

// Pairs the options one parse stores with the text it echoes, so that a row can check both.
struct Parsed {
    CMD_option_map map;
    std::string log;
};

// Each call uses a new map and a new stream, so a row never sees options or echo lines left by the
// row before it.
Parsed parse(const char* text)
{
    Parsed p;
    std::ostringstream log;
    CMD_parse_into(text, p.map, log);
    p.log = log.str();
    return p;
}

TEST(HlOptions, ParseAndEcho)
{
    using M = CMD_option_map;
    // An option splits at its first '=', so "a=b=c" has the value "b=c", while a text with nothing
    // before the '=' gives neither an entry nor an echo. Quotes do not group: the blank in "--a=b
    // c" still ends the option, and the quote marks stay in the names. A repeated option is echoed
    // both times with the warning between, and the later value wins.
    const struct {
        const char* text;
        M map;
        const char* log;
    } cases[] = {
        {"", {}, ""},
        {" \t\r\n\v\f ", {}, ""},
        {"--os=LIN", {{"--os", "LIN"}}, "     '--os'='LIN'\n"},
        {"--x=", {{"--x", ""}}, "     '--x'\n"},
        {"a=b=c", {{"a", "b=c"}}, "     'a'='b=c'\n"},
        {"=abc", {}, ""},
        {"  --fps_test\t--lang=de\n", {{"--fps_test", ""}, {"--lang", "de"}},
         "     '--fps_test'\n     '--lang'='de'\n"},
        {"\"--a=b c\"", {{"\"--a", "b"}, {"c\"", ""}}, "     '\"--a'='b'\n     'c\"'\n"},
        {"--os=IBM --os=LIN", {{"--os", "LIN"}},
         "     '--os'='IBM'\nWARNING: command line option --os=LINused twice.\n     '--os'='LIN'\n"},
        {"--OS=LIN", {{"--OS", "LIN"}}, "     '--OS'='LIN'\n"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.map, c.map) << c.text;
        EXPECT_EQ(p.log, c.log) << c.text;
    }
}

// Each argument is one option: blanks stay in its name or value.
TEST(HlOptions, EachArgumentIsOneOption)
{
    using M = CMD_option_map;
    // Unlike the single text above, nothing is split at blanks: " --os" with its leading blank is
    // a name of its own, different from "--os". An empty argument is dropped without an echo, as
    // is one with an empty name.
    const struct {
        std::vector<std::string> args;
        M map;
        const char* log;
    } cases[] = {
        {{}, {}, ""},
        {{"--dest=/a/Volnair 9 Demo/", "--install_name=My Demo"},
         {{"--dest", "/a/Volnair 9 Demo/"}, {"--install_name", "My Demo"}},
         "     '--dest'='/a/Volnair 9 Demo/'\n     '--install_name'='My Demo'\n"},
        {{"a=b=c", "--x=", "--flag"}, {{"a", "b=c"}, {"--x", ""}, {"--flag", ""}},
         "     'a'='b=c'\n     '--x'\n     '--flag'\n"},
        {{"", "=abc", "--os=IBM", "--os=LIN"}, {{"--os", "LIN"}},
         "     '--os'='IBM'\nWARNING: command line option --os=LINused twice.\n     '--os'='LIN'\n"},
        {{"two words", " --os=LIN"}, {{"two words", ""}, {" --os", "LIN"}}, "     'two words'\n     ' --os'='LIN'\n"},
    };
    for (const auto& c : cases) {
        CMD_option_map map;
        std::ostringstream log;
        CMD_parse_arguments_into(c.args, map, log);
        // The expected echo labels a failing row, since a vector of arguments cannot be streamed
        // into the message.
        EXPECT_EQ(map, c.map) << c.log;
        EXPECT_EQ(log.str(), c.log);
    }
}

TEST(HlOptions, Lookups)
{
    // The lookups take no map and read the global one, so the test fills it first. "--x=" and a
    // missing option both give an empty value; only CMD_has_option tells them apart.
    CMD_options = parse("--x= --os=LIN").map;
    EXPECT_TRUE(CMD_has_option("--x"));
    EXPECT_EQ(CMD_option_value("--x"), "");
    EXPECT_EQ(CMD_option_value("--os"), "LIN");
    EXPECT_FALSE(CMD_has_option("--OS"));
    EXPECT_FALSE(CMD_has_option("--missing"));
    EXPECT_EQ(CMD_option_value("--missing"), "");
    CMD_apply_dref_options(); // no effect
    // The map is global: options left here would be seen by tests that run later in the same
    // process.
    CMD_options.clear();
}

TEST(HlOptions, BuiltinPrecedence)
{
    const std::string version = "Volnair Web Demo Installer 2.06r1\n";
    const std::string usage = core_read_file(VOL_SOURCE_DIR "/tests/core/usage_text.txt");
    ASSERT_FALSE(usage.empty());
    // The rows fix which option wins when several are given: --cmnds over --version, and --version
    // over --help, whatever their order. A --cmnds that matches nothing still acts, with empty
    // output, which is why `acts` is kept apart from `out`.
    const struct {
        const char* text;
        bool acts;
        std::string out;
    } cases[] = {
        {"", false, ""},
        {"--os=LIN --pref:a=1", false, ""},
        {"--version", true, version},
        {"--help --version", true, version},
        {"-h", true, usage},
        {"--help", true, usage},
        {"--cmnds", true, "sim/\n"},
        {"--cmnds=sim/", true, "general/\nnone/\noperation/\n"},
        {"--cmnds=sim/operation/ --version", true, "quicktime_record_toggle\nquit\nscreenshot\n"},
        {"--cmnds=nothing", true, ""},
    };
    for (const auto& c : cases) {
        // The junk shows whether the output was really replaced: for "--cmnds=nothing" it has to
        // become empty.
        std::string out = "junk";
        EXPECT_EQ(CMD_builtin_output(parse(c.text).map, out), c.acts) << c.text;
        if (c.acts) {
            EXPECT_EQ(out, c.out) << c.text;
        }
    }
}

TEST(HlOptions, CommandListAll)
{
    std::string out;
    ASSERT_TRUE(CMD_builtin_output(parse("--cmnds=all --help").map, out));
    std::istringstream in(out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 28u);
    // The name is padded to 50 columns: "sim/none/none" has 13 characters, so 37 blanks follow,
    // then one more before the description.
    EXPECT_EQ(lines[0], "sim/none/none" + std::string(50 - 13, ' ') + " Do nothing at all!");
    EXPECT_EQ(lines[27].substr(0, 26), "sim/general/rot_right_fast");
    EXPECT_EQ(lines[27].substr(50), " General command: pan right fast.");
}

TEST(HlOptions, UsageTextShape)
{
    const std::string u = CMD_usage_text;
    // A backward search that starts at 0 can match only at 0, so this tests the beginning of the
    // text.
    EXPECT_EQ(u.rfind("Usage: Volnair [options...]\n\n", 0), 0u);
    EXPECT_NE(u.find("as defined by \nGL_ARB_vertex_buffer_object."), std::string::npos);
    EXPECT_NE(u.find("a listof current flags:\n\n--help\n-h\n"), std::string::npos);
    const std::string tail = "tomonitor Volnair's performance.  See the wiki for more info.\n\n";
    // Without this check a shorter text would make the subtraction below wrap round and substr
    // throw.
    ASSERT_GE(u.size(), tail.size());
    EXPECT_EQ(u.substr(u.size() - tail.size()), tail);
    EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 118);
}

} // namespace
