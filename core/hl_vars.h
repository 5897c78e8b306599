// Named things: the command registry (a fixed table of 28 commands, named by
// slash-separated paths), the named-variable registry that variables join by
// constructing themselves, and the list of named commands. In this program
// they only name things: nothing is looked up by name or carried out.
// Variables and commands may construct from any static initializer; their
// lists start at zero, so initialization order does not matter.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// ---- Commands ----------------------------------------------------------

// One row of the built-in command table.
struct CMD_command_row {
    const char* name;        // internal name, e.g. "cmnd_quit"
    const char* path;        // e.g. "sim/operation/quit"
    const char* description; // e.g. "Quit the simulation."
    int type;                // command type (stored, never read)
    int key;                 // virtual-key code, 0 for none
    int modifiers;           // 1 shift, 2 option/alt, 4 control
};

enum { CMD_command_count = 28 };

// The table itself, in row order.
extern const CMD_command_row CMD_command_table[CMD_command_count];

// The command registry, built from the table at static initialization.
struct CMD_registry {
    CMD_registry();
    ~CMD_registry();
    std::vector<std::string> names;        // row names
    std::vector<std::string> paths;        // row paths; its size is the count
    std::vector<std::string> descriptions; // row descriptions
    std::vector<int> types;                // row types
    std::vector<int> flags;                // one int per command, all 0
    std::map<std::string, int> path_map;   // stays empty
};

// The index of the command with exactly `path`; 0 when none.
int CMD_find(const std::string& path);

// `out` := the distinct next pieces of the command paths below `prefix`, in
// order of first appearance ("sim/" gives "none/", "operation/", "general/").
void CMD_list_children(const std::string& prefix, std::vector<std::string>& out);

// Path and description of command `index` (below CMD_command_count).
std::string CMD_path_at(int index);
std::string CMD_description_at(int index);

// ---- Named variables ---------------------------------------------------

// A named 4-byte variable. Construct it through DREF_var_bind (value lives
// elsewhere in its module) or DREF_var_owned (value in `own`). Lives in
// static storage; the destructor does nothing.
struct DREF_var {
    union {
        int32_t i;
        float f;
    } own;                  // own storage word
    unsigned char type;     // type code
    DREF_var* next;         // link of the pending list
    void* storage;          // the 4-byte value: &own or a module's variable
    const char* name;       // e.g. "perf/kill_tex"
    ~DREF_var() {}

protected:
    DREF_var(void* storage_, const char* name_, unsigned char type_);
};

struct DREF_var_bind : DREF_var {
    DREF_var_bind(void* storage_, const char* name_, unsigned char type_);
};

struct DREF_var_owned : DREF_var {
    DREF_var_owned(const char* name_, unsigned char type_, int32_t initial);
    DREF_var_owned(const char* name_, unsigned char type_, float initial);
};

// Adds `var` to the registry under its type code.
void DREF_insert(DREF_var* var);

// Inserts every pending variable, then marks the registry ready so later
// variables go straight in. Called once by start-up.
void DREF_start_registry();

// The registered variables of type `type` (empty set when none).
const std::set<DREF_var*>& DREF_registered(unsigned char type);

// ---- Named commands ----------------------------------------------------

struct CMD_remote_command {
    CMD_remote_command(const char* name_, void (*callback_)());
    ~CMD_remote_command() {}
    void activate();              // per-node hook; does nothing

    CMD_remote_command* next;     // list link
    void (*callback)();           // never called in this program
    const char* name;             // e.g. "Dump Memory Info"
    int serial;                   // 1 for the first constructed
};

// Head of the named-command list (most recent first); null when empty.
CMD_remote_command* CMD_remote_command_head();

// Marks the list active and runs every node's activation hook.
void CMD_activate_remote_commands();
