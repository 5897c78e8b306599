// Command registry, named variables and named commands.
#include "core/hl_vars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Constructed at static initialization, before the registry starts.
int32_t bound_word = 5;
// The two objects show both kinds of storage: early_bound points at the caller's bound_word, while
// early_owned keeps its first value in its own member. The third test checks this through their
// storage pointers.
DREF_var_bind early_bound(&bound_word, "test/early_bound", 0);
DREF_var_owned early_owned("test/early_owned", 4, 5.0f);

TEST(HlVars, FindCommands)
{
    const struct {
        const char* path;
        int index;
    } cases[] = {
        {"sim/none/none", 0},
        {"sim/operation/screenshot", 1},
        {"sim/operation/quit", 3},
        {"sim/general/rot_right_fast", 27},
        {"sim/general/left", 4},
        {"sim/general/lef", 0},
        {"SIM/operation/quit", 0},
        {"", 0},
    };
    // Index 0 is both the row of "sim/none/none" and the answer for a path that isn't found, so a
    // prefix such as "sim/general/lef", a change of case and the empty path all give 0.
    for (const auto& c : cases)
        EXPECT_EQ(CMD_find(c.path), c.index) << c.path;
    EXPECT_EQ(CMD_path_at(12), "sim/general/left_fast");
    EXPECT_EQ(CMD_description_at(2), "Toggle recording of QuickTime movie.");
}

TEST(HlVars, ListChildren)
{
    using V = std::vector<std::string>;
    // A child is the rest of a path after the prefix, cut after its next slash and listed once.
    // The prefix need not end at a slash: "sim/general/left" leaves "_fast" from
    // "sim/general/left_fast", and its own exact match adds no empty child.
    const struct {
        const char* prefix;
        V children;
    } cases[] = {
        {"", {"sim/"}},
        {"sim/", {"none/", "operation/", "general/"}},
        {"sim/operation/", {"screenshot", "quicktime_record_toggle", "quit"}},
        {"sim/general/left", {"_fast"}},
        {"sim/operation/quit", {}},
        {"nothing/", {}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, which shows that the list is replaced and not
        // appended to.
        V out = {"stale"};
        CMD_list_children(c.prefix, out);
        EXPECT_EQ(out, c.children) << c.prefix;
    }
    V general;
    CMD_list_children("sim/general/", general);
    EXPECT_EQ(general.size(), 24u);
}

TEST(HlVars, TableKeys)
{
    int with_key = 0;
    for (const CMD_command_row& r : CMD_command_table)
        with_key += r.key != 0;
    EXPECT_EQ(with_key, 26);
    EXPECT_EQ(CMD_command_table[1].key, 0xB9);
    EXPECT_EQ(CMD_command_table[1].modifiers, 4);
    EXPECT_EQ(CMD_command_table[27].key, 0x45);
    EXPECT_EQ(CMD_command_table[27].modifiers, 1);
}

TEST(HlVars, VariablesJoinBeforeAndAfterStart)
{
    // This holds only while nothing in the process has started the registry, so this test must run
    // before the next one, which starts it too.
    EXPECT_TRUE(DREF_registered(0).empty()) << "pending until the registry starts";
    DREF_start_registry();
    EXPECT_EQ(DREF_registered(0).count(&early_bound), 1u);
    EXPECT_EQ(DREF_registered(4).count(&early_owned), 1u);
    EXPECT_EQ(early_bound.storage, &bound_word);
    EXPECT_EQ(early_owned.storage, &early_owned.own);
    EXPECT_EQ(early_owned.own.f, 5.0f);

    // Static, because the registry holds pointers and the next test reads the name through every
    // one of them.
    static DREF_var_owned late("test/late", 2, int32_t(3));
    EXPECT_EQ(DREF_registered(2).count(&late), 1u);
    EXPECT_EQ(late.own.i, 3);
}

// The program's variables as their modules define them: name, type code and
// first value (a float or an int, compared by its four bytes).
TEST(HlVars, ProgramVariablesAsTheTableSays)
{
    DREF_start_registry();   // again: inserting a variable twice changes nothing
    auto bits = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i;
    };
    const struct {
        const char* name;
        unsigned char type;
        int32_t initial;
    } rows[] = {
        {"memory/lazy_pools", 0, 0},
        {"perf/kill_tex", 4, bits(0.0f)},
        {"fbo/flush_per_frame", 2, 0},
        {"font/tex_mem", 0, bits(0.0f)},
        {"perf/kill_cull", 4, bits(0.0f)},
        {"perf/kill_clip", 4, bits(0.0f)},
        {"shadow/csm/pad_near_const", 4, bits(5.0f)},
        {"shadow/csm/pad_near_ratio", 4, bits(1.0f)},
    };
    for (const auto& r : rows) {
        int found = 0;
        // Every type code is searched, so a variable filed under a second code raises the count
        // above 1 and also fails the type check.
        for (int type = 0; type < 256; ++type)
            for (const DREF_var* v : DREF_registered(static_cast<unsigned char>(type)))
                if (std::strcmp(v->name, r.name) == 0) {
                    ++found;
                    EXPECT_EQ(v->type, r.type) << r.name;
                    EXPECT_EQ(type, r.type) << r.name;
                    int32_t value;
                    std::memcpy(&value, v->storage, sizeof value);
                    EXPECT_EQ(value, r.initial) << r.name;
                }
        EXPECT_EQ(found, 1) << r.name << ": registered once";
    }
}

int hook_calls = 0;
void hook() { ++hook_calls; }

TEST(HlVars, RemoteCommands)
{
    // Static, because the commands are linked to each other through next and stay reachable from
    // the head after the test. Each new one goes in front, so the head is the newest.
    static CMD_remote_command first("Test First", hook);
    static CMD_remote_command second("Test Second", hook);
    EXPECT_EQ(CMD_remote_command_head(), &second);
    EXPECT_EQ(second.next, &first);
    EXPECT_EQ(second.serial, first.serial + 1);
    CMD_activate_remote_commands();
    // Activation does not close the list: a command constructed later still becomes the head.
    static CMD_remote_command third("Test Third", hook);
    EXPECT_EQ(CMD_remote_command_head(), &third);
    EXPECT_EQ(hook_calls, 0) << "callbacks are never called";
}

} // namespace
