// The command registry, the named-variable registry and the named commands.
#include "core/hl_vars.h"

// Keeps three separate collections: built-in commands found by path, variables grouped by type
// code, and a linked list of named commands. The command registry copies this table into vectors
// on first use, and the lookups read those copies, so a row's position here is the command's
// index. Row 0 must remain the do-nothing command, because CMD_find returns 0 when nothing
// matches. Variables and named commands enrol themselves from their constructors. Variables built
// before DREF_start_registry wait on a pending list that this call moves into the map; later ones
// enter the map directly.
const CMD_command_row CMD_command_table[CMD_command_count] = {
    {"cmnd_nothing", "sim/none/none", "Do nothing at all!", 3, 0, 0},
    {"cmnd_scrshot", "sim/operation/screenshot", "Take a screenshot.", 2, 0xB9, 4},
    {"cmnd_qtim", "sim/operation/quicktime_record_toggle", "Toggle recording of QuickTime movie.", 2, 0x20, 4},
    {"cmnd_quit", "sim/operation/quit", "Quit the simulation.", 2, 0, 0},
    {"cmnd_gen_lft", "sim/general/left", "General command: left.", 3, 0x25, 0},
    {"cmnd_gen_rgt", "sim/general/right", "General command: right.", 3, 0x27, 0},
    {"cmnd_gen_up", "sim/general/up", "General command: up.", 3, 0x26, 0},
    {"cmnd_gen_dn", "sim/general/down", "General command: down.", 3, 0x28, 0},
    {"cmnd_gen_for", "sim/general/forward", "General command: forward.", 3, 0xB9, 0},
    {"cmnd_gen_aft", "sim/general/backward", "General command: backward.", 3, 0xB7, 0},
    {"cmnd_gen_zoom_in", "sim/general/zoom_in", "General command: zoom in.", 3, 0xB0, 0},
    {"cmnd_gen_zoom_out", "sim/general/zoom_out", "General command: zoom out.", 3, 0xB1, 0},
    {"cmnd_gen_LFT", "sim/general/left_fast", "General command: left fast.", 3, 0x25, 1},
    {"cmnd_gen_RGT", "sim/general/right_fast", "General command: right fast.", 3, 0x27, 1},
    {"cmnd_gen_UP", "sim/general/up_fast", "General command: up fast.", 3, 0x26, 1},
    {"cmnd_gen_DN", "sim/general/down_fast", "General command: down fast.", 3, 0x28, 1},
    {"cmnd_gen_FOR", "sim/general/forward_fast", "General command: forward fast.", 3, 0xB9, 1},
    {"cmnd_gen_AFT", "sim/general/backward_fast", "General command: backward fast.", 3, 0xB7, 1},
    {"cmnd_gen_ZOOM_IN", "sim/general/zoom_in_fast", "General command: zoom in fast.", 3, 0xB0, 1},
    {"cmnd_gen_ZOOM_OUT", "sim/general/zoom_out_fast", "General command: zoom out fast.", 3, 0xB1, 1},
    {"cmnd_v_rot_up", "sim/general/rot_up", "General command: tilt up.", 3, 0x52, 0},
    {"cmnd_v_rot_dn", "sim/general/rot_down", "General command: tilt down.", 3, 0x46, 0},
    {"cmnd_v_rot_lft", "sim/general/rot_left", "General command: pan left.", 3, 0x51, 0},
    {"cmnd_v_rot_rgt", "sim/general/rot_right", "General command: pan right.", 3, 0x45, 0},
    {"cmnd_v_rot_UP", "sim/general/rot_up_fast", "General command: tilt up fast.", 3, 0x52, 1},
    {"cmnd_v_rot_DN", "sim/general/rot_down_fast", "General command: tilt down fast.", 3, 0x46, 1},
    {"cmnd_v_rot_LFT", "sim/general/rot_left_fast", "General command: pan left fast.", 3, 0x51, 1},
    {"cmnd_v_rot_RGT", "sim/general/rot_right_fast", "General command: pan right fast.", 3, 0x45, 1},
};

// Module state. The list heads are plain pointers, zero at load, so that
// variables and commands may construct from any static initializer, before
// or after the registries themselves.
static DREF_var* dref_pending = nullptr;          // most recently constructed first
// Constant initialization gives this its value before any constructor runs, so early variables
// reliably see 0 and go to the pending list.
static int dref_ready = 0;                         // set by DREF_start_registry
static CMD_remote_command* cmd_remote_head = nullptr; // most recent first
static int cmd_remote_active = 0;                  // set by CMD_activate_remote_commands
static int cmd_remote_counter = 1;                 // next serial number

// Registries built on first use, so a static initializer that registers a
// variable never meets an unconstructed map.
static CMD_registry& cmd_registry()
{
    static CMD_registry registry;
    return registry;
}

// The inner sets order variables by address, so iterating one follows neither registration order
// nor names. Inserting the same variable twice leaves one entry.
static std::map<unsigned char, std::set<DREF_var*>>& dref_registry()
{
    static std::map<unsigned char, std::set<DREF_var*>> registry;
    return registry;
}

// The vectors get their full size first, so the loop can assign by index. `flags` keeps its zeros
// and `path_map` is not filled.
CMD_registry::CMD_registry()
    : names(CMD_command_count), paths(CMD_command_count), descriptions(CMD_command_count),
      types(CMD_command_count), flags(CMD_command_count)
{
    for (int i = 0; i < CMD_command_count; ++i) {
        names[i] = CMD_command_table[i].name;
        paths[i] = CMD_command_table[i].path;
        descriptions[i] = CMD_command_table[i].description;
        types[i] = CMD_command_table[i].type;
    }
}

CMD_registry::~CMD_registry() = default;

int CMD_find(const std::string& path)
{
    // With `path_map` empty, the linear scan below gives the answer. The match is exact and
    // case-sensitive: "sim/operation/quit" gives 3. A result of 0 means either "sim/none/none"
    // itself or an unknown path.
    const CMD_registry& r = cmd_registry();
    if (const auto it = r.path_map.find(path); it != r.path_map.end())
        return it->second;
    for (size_t i = 0; i < r.paths.size(); ++i)
        if (r.paths[i] == path)
            return static_cast<int>(i);
    return 0;
}

void CMD_list_children(const std::string& prefix, std::vector<std::string>& out)
{
    out.clear();
    std::set<std::string> seen;
    for (const std::string& path : cmd_registry().paths) {
        // A path equal to the prefix is skipped too, so no piece is ever empty. The prefix is
        // compared as plain text, not by component: "sim/gen" would give "eral/".
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t slash = path.find('/', prefix.size());
        // A piece keeps its slash when more follows, which tells a branch from a command. With
        // "sim/" and "sim/operation/quit" the slash is at 13, so 10 characters from position 4
        // give "operation/"; with "sim/operation/" the piece is "quit".
        const std::string piece = slash == std::string::npos
                                      ? path.substr(prefix.size())
                                      : path.substr(prefix.size(), slash + 1 - prefix.size());
        // The set filters repeats while the vector keeps table order; the 24 general rows yield a
        // single "general/".
        if (seen.insert(piece).second)
            out.push_back(piece);
    }
}

std::string CMD_path_at(int index)
{
    // at() throws std::out_of_range for 28 and above, and for a negative index, which turns into a
    // huge size_t.
    return cmd_registry().paths.at(static_cast<size_t>(index));
}

std::string CMD_description_at(int index)
{
    return cmd_registry().descriptions.at(static_cast<size_t>(index));
}

// Joins the registry at once when it is ready, else the pending list.
static void dref_register(DREF_var* var)
{
    if (dref_ready != 0) {
        DREF_insert(var);
    } else {
        // Pushes at the front: after A and then B the list reads B, A. Only pointers are kept, so
        // a variable must outlive its registration.
        var->next = dref_pending;
        dref_pending = var;
    }
}

// Does not register; the derived constructors do that as their last step, once the value is in
// place.
DREF_var::DREF_var(void* storage_, const char* name_, unsigned char type_)
    : type(type_), next(nullptr), storage(storage_), name(name_)
{
    // Clears the word for bound variables as well, although their value lives in `storage`.
    own.i = 0;
}

DREF_var_bind::DREF_var_bind(void* storage_, const char* name_, unsigned char type_)
    : DREF_var(storage_, name_, type_)
{
    dref_register(this);
}

// `storage` points into the object itself, so the object must stay where it was built; a copy
// would still point at the original's word and would not be registered.
DREF_var_owned::DREF_var_owned(const char* name_, unsigned char type_, int32_t initial)
    : DREF_var(&own, name_, type_)
{
    own.i = initial;
    dref_register(this);
}

// The type of the initial value picks the overload: 1 is stored as an integer, 1.0f as a float.
// `type_` is not checked against that choice.
DREF_var_owned::DREF_var_owned(const char* name_, unsigned char type_, float initial)
    : DREF_var(&own, name_, type_)
{
    own.f = initial;
    dref_register(this);
}

void DREF_insert(DREF_var* var)
{
    dref_registry()[var->type].insert(var);
}

void DREF_start_registry()
{
    // The walk leaves the `next` links and the list head as they are.
    for (DREF_var* v = dref_pending; v != nullptr; v = v->next)
        DREF_insert(v);
    // Set after the walk; from here on, constructors insert directly and no longer touch the
    // pending list.
    dref_ready = 1;
}

const std::set<DREF_var*>& DREF_registered(unsigned char type)
{
    // Looking up an unknown type adds an empty set for it, so this call can change the map. The
    // reference stays valid as the map grows and shows variables registered later.
    return dref_registry()[type];
}

// `next` takes the old head before the body replaces it. Serials rise with construction, so three
// commands read 3, 2, 1 from the head.
CMD_remote_command::CMD_remote_command(const char* name_, void (*callback_)())
    : next(cmd_remote_head), callback(callback_), name(name_), serial(cmd_remote_counter++)
{
    cmd_remote_head = this;
    // A command built after activation has missed the walk over the list, so it runs its own hook.
    if (cmd_remote_active != 0)
        activate();
}

void CMD_remote_command::activate() {}

CMD_remote_command* CMD_remote_command_head()
{
    return cmd_remote_head;
}

void CMD_activate_remote_commands()
{
    // Set before the walk: a command constructed during it would go in front of the head, where
    // the loop no longer looks, and would activate itself instead.
    cmd_remote_active = 1;
    for (CMD_remote_command* c = cmd_remote_head; c != nullptr; c = c->next)
        c->activate();
}
