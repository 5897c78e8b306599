// Server options: each option alone and in combination over a list read
// from a server list, the value split and the clone count.
#include "installer/servers/server_options.h"

#include <gtest/gtest.h>

#include <string>

#include "core/hl_options.h"

namespace {

// Starts from two list records made under folder "f", applies `options`
// ("name=value" or "name" tokens) and returns folder + ";" + records.
std::string apply(std::initializer_list<const char*> options)
{
    // The list and the options are globals, so each call resets them first; otherwise records or
    // options from an earlier case would leak into the next result.
    INST_release_folder = "f";
    INST_server_list = {{"h1", "/p/f/", "a"}, {"h2", "/q/f/", "b"}};
    CMD_options.clear();
    for (std::string token : options) {
        const size_t eq = token.find('=');
        // Only the first "=" splits. Without one, substr(0, npos) keeps the whole token as the
        // name and the value is empty, so "--server" and "--server=" store the same thing.
        CMD_options[token.substr(0, eq)] = eq == std::string::npos ? "" : token.substr(eq + 1);
    }
    INST_apply_server_options();
    std::string out = INST_release_folder;
    for (const INST_server_rec& r : INST_server_list)
        out += ";" + r.host + "|" + r.path + "|" + r.third;
    return out;
}

TEST(ServerOptions, AppliesOptions)
{
    struct Case {
        std::initializer_list<const char*> options;
        std::string result;
    };
    // A value splits at its first "/": "s/x/" gives host "s" and path "/x/" plus folder "f/", with
    // the whole value as third. A new folder name shows only in records made from options; the two
    // list records keep "/p/f/" and "/q/f/". "--server" empties the list even when its own record
    // is dropped.
    const Case cases[] = {
        {{}, "f;h1|/p/f/|a;h2|/q/f/|b"},
        {{"--install_name=g"}, "g;h1|/p/f/|a;h2|/q/f/|b"},
        {{"--install_name"}, ";h1|/p/f/|a;h2|/q/f/|b"},
        {{"--server=s/x/"}, "f;s|/x/f/|s/x/"},
        {{"--server=s/x/", "--install_name=g"}, "g;s|/x/g/|s/x/"},
        {{"--install_name", "--server=s/x"}, ";s|/x/|s/x"},
        {{"--add_server=s/x/y/"}, "f;h1|/p/f/|a;h2|/q/f/|b;s|/x/y/f/|s/x/y/"},
        {{"--server=s/", "--add_server=t/"}, "f;s|/f/|s/;t|/f/|t/"},
        {{"--server=s/", "--server_clone=2"}, "f;s|/f/|s/;s|/f/|s/;s|/f/|s/"},
        {{"--server=mirror.example"}, "f;mirror.example|/f/|mirror.example"},
        {{"--server=/x/"}, "f"},                     // empty host: dropped
        {{"--server"}, "f"},
        {{"--add_server=/x/"}, "f;h1|/p/f/|a;h2|/q/f/|b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply(c.options), c.result);
}

TEST(ServerOptions, CloneAppendsCopiesOfTheFirstServer)
{
    EXPECT_EQ(apply({"--server_clone=3"}), "f;h1|/p/f/|a;h2|/q/f/|b;h1|/p/f/|a;h1|/p/f/|a;h1|/p/f/|a");
    // Zero, negative, empty and non-numeric counts add no copies.
    for (const char* none : {"--server_clone=0", "--server_clone=-2", "--server_clone=", "--server_clone=x3"})
        EXPECT_EQ(apply({none}), "f;h1|/p/f/|a;h2|/q/f/|b") << none;
    EXPECT_EQ(apply({"--server_clone=1abc"}), "f;h1|/p/f/|a;h2|/q/f/|b;h1|/p/f/|a");
}

TEST(ServerOptions, CloneIsBoundedAndNeedsAServer)
{
    // The result string is ignored here; the test reads the global list that apply leaves behind.
    apply({"--server_clone=99999999999"});
    EXPECT_EQ(INST_server_list.size(), 2u + INST_server_clone_max);
    // "/bad" has an empty host, so the list is empty and there is no first record to copy.
    EXPECT_EQ(apply({"--server=/bad", "--server_clone=3"}), "f");
}

TEST(ServerOptions, CloneCountRule)
{
    // Leading digits after an optional sign count, and values outside 32 bits stick at the nearest
    // limit: 2147483648 gives 2147483647.
    const std::pair<const char*, int32_t> cases[] = {
        {"7", 7},          {"+7", 7},          {"-7", -7},         {"12ab", 12},         {"", 0},
        {"ab", 0},         {"-", 0},           {"2147483647", 2147483647},
        {"2147483648", 2147483647},             {"-99999999999999999999", INT32_MIN},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(INST_server_clone_count(text), count) << text;
}

}  // namespace
