// Preference files (see pref.h).
#include "files/pref.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/hl_options.h"
#include "core/hl_utils.h"
#include "files/file_path.h"
#include "files/vmap.h"

PREF_screen_mode PREF_PLN, PREF_WRL, PREF_ALL;
int PREF_prefs_found = 0;
PREF_prefs PREF_settings;

// One key of a preference file and the variable it is tied to.
struct pref_key {
    const char* key;               // the key as written, always starting with "_"
    bool text;                     // a text key (else an integer key)
    int* int_var = nullptr;        // the integer it is tied to (null: int_slot)
    std::string* text_var = nullptr;  // the text it is tied to (null: text_slot)
    int* int_home = nullptr;       // the tie it starts with and returns to on unlinking
    std::string* text_home = nullptr;
    int int_slot = 0;              // own storage of an unlinked integer key
    std::string text_slot;         // own storage of an unlinked text key
};

// The key tables, in file order, and the display hooks of file 10.
struct pref_state {
    std::vector<pref_key> screen;     // file 10
    std::vector<pref_key> installer;  // file 11
    PREF_display_hooks hooks;         // the display file 10 is tied to
    pref_state();
};

// Built on first use, so other modules may link their globals from their
// own static initialisers.
static pref_state& pref_st()
{
    static pref_state state;
    return state;
}

static void pref_add_int(std::vector<pref_key>& keys, const char* key, int* var = nullptr)
{
    pref_key k;
    k.key = key;
    k.text = false;
    keys.push_back(k);
    keys.back().int_var = keys.back().int_home = var;
}

static void pref_add_text(std::vector<pref_key>& keys, const char* key, std::string* var = nullptr)
{
    pref_key k;
    k.key = key;
    k.text = true;
    keys.push_back(k);
    keys.back().text_var = keys.back().text_home = var;
}

// Indices of the seven display settings (see PREF_screen_mode).
enum { pref_wind_x, pref_wind_y, pref_full_x, pref_full_y, pref_hz, pref_bpp, pref_is_full };

pref_state::pref_state()
{
    static const std::string names[] = {
        "_x_res_wind_PLN", "_y_res_wind_PLN", "_x_res_full_PLN", "_y_res_full_PLN",
        "_x_res_wind_WRL", "_y_res_wind_WRL", "_x_res_full_WRL", "_y_res_full_WRL",
        "_x_res_wind_ALL", "_y_res_wind_ALL", "_x_res_full_ALL", "_y_res_full_ALL",
        "_is_full_PLN",    "_bpp_full_PLN",   "_hz_full_PLN",    "_is_full_WRL",
        "_bpp_full_WRL",   "_hz_full_WRL",    "_is_full_ALL",    "_bpp_full_ALL",
        "_hz_full_ALL"};
    PREF_screen_mode* recs[] = {&PREF_PLN, &PREF_WRL, &PREF_ALL};
    static const int flags_first[] = {pref_is_full, pref_bpp, pref_hz};
    for (int r = 0; r < 3; r++)
        for (int f : {pref_wind_x, pref_wind_y, pref_full_x, pref_full_y})
            pref_add_int(screen, names[r * 4 + f].c_str(), &recs[r]->v[f]);
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < 3; i++)
            pref_add_int(screen, names[12 + r * 3 + i].c_str(), &recs[r]->v[flags_first[i]]);
    for (const char* k : {"_use_vsync1", "_use_vsync2", "_lang", "_alias_req", "_keylist_up"})
        pref_add_int(screen, k);
    pref_add_int(screen, "_prefs_found", &PREF_prefs_found);
    pref_add_int(screen, "_sec_mon_inuse");
    for (const char* k : {"_message_1", "_message_2", "_message_3", "_message_4"})
        pref_add_text(installer, k);
    pref_add_int(installer, "_stream_count");
    pref_add_int(installer, "_log_actions");
    pref_add_text(installer, "_proxy_host");   // the download client ties the proxy keys
    pref_add_text(installer, "_proxy_port");
    pref_add_int(installer, "_proxy_port_int");
    pref_add_int(installer, "_get_beta");
}

static std::vector<pref_key>* pref_keys(int id)
{
    if (id == PREF_screen_file)
        return &pref_st().screen;
    if (id == PREF_installer_file)
        return &pref_st().installer;
    return nullptr;
}

static pref_key* pref_find(int id, const char* key)
{
    std::vector<pref_key>* keys = pref_keys(id);
    if (keys)
        for (pref_key& k : *keys)
            if (std::string(k.key) == key)
                return &k;
    return nullptr;
}

static int* pref_int_of(pref_key& k)
{
    return k.int_var ? k.int_var : &k.int_slot;
}

static std::string* pref_text_of(pref_key& k)
{
    return k.text_var ? k.text_var : &k.text_slot;
}

// A text value as it may be written: line ends and NUL would end the line
// early (and start a key of their own), so they are left out.
static std::string pref_clean(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

static bool pref_is_line_end(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

static bool pref_is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static void pref_parse(VMAP_file& f, std::map<std::string, std::string>& values)
{
    while (f.cursor < f.end) {
        f.VMAP_skip_blanks();
        const char* k = f.cursor;
        while (f.cursor < f.end && !pref_is_blank(*f.cursor) && !pref_is_line_end(*f.cursor))
            f.cursor++;
        std::string key(k, f.cursor);
        f.VMAP_skip_blanks();
        const char* v = f.cursor;
        while (f.cursor < f.end && !pref_is_line_end(*f.cursor))
            f.cursor++;
        values[key].assign(v, f.cursor);
        f.VMAP_skip_eols();
    }
}

void PREF_file_open(PREF_file& file, const std::string& path, int mode)
{
    file.mode = mode;
    file.values.clear();
    if (mode == PREF_write) {
        ouf_open(path, VMAP_text, 10, "no-copyright-string");
        return;
    }
    VMAP_file f(path);
    if (f.check_file(VMAP_text, VMAP_pref_versions, nullptr) == 0)
        return;
    pref_parse(f, file.values);
}

int PREF_file::PREF_exchange(const std::string& write_text, std::string& read_text, const std::string& key)
{
    if (mode == PREF_write) {
        ouf_stream() << key << " " << write_text << "\n";
        return 0;
    }
    std::string option = "--pref:" + key;
    if (CMD_has_option(option.c_str())) {
        read_text = CMD_option_value(option.c_str());
        return 1;
    }
    auto found = values.find(key);
    if (found == values.end())
        return 0;
    read_text = found->second;
    return 1;
}

int PREF_file_close(PREF_file& file)
{
    int err = file.mode == PREF_write ? ouf_close() : 0;
    file.values.clear();
    return err;
}

std::string PREF_path(int id)
{
    if (id == PREF_screen_file)
        return "Output/preferences/Screen Res.prf";
    if (id == PREF_calibration_file)
        return "Output/preferences/Calibration.prf";
    if (id == PREF_installer_file) {
        std::string folder;
        FILE_os_dir(os_dir_prefs, folder);
        return folder.empty() ? "" : folder + "Volnair Installer.prf";
    }
    return "";
}

void PREF_set_display_hooks(const PREF_display_hooks& hooks)
{
    pref_st().hooks = hooks;
}

// The key `key` of file `id` when it is of the kind asked for, else null.
static pref_key* pref_find_kind(int id, const char* key, bool text)
{
    pref_key* k = pref_find(id, key);
    return k && k->text == text ? k : nullptr;
}

bool PREF_link_int(int id, const char* key, int* global)
{
    pref_key* k = pref_find_kind(id, key, false);
    if (k)
        k->int_var = global ? global : k->int_home;
    return k != nullptr;
}

bool PREF_link_text(int id, const char* key, std::string* global)
{
    pref_key* k = pref_find_kind(id, key, true);
    if (k)
        k->text_var = global ? global : k->text_home;
    return k != nullptr;
}

bool PREF_tie_int(int id, const char* key, int* global)
{
    pref_key* k = pref_find_kind(id, key, false);
    if (k)
        k->int_var = k->int_home = global;
    return k != nullptr;
}

bool PREF_tie_text(int id, const char* key, std::string* global)
{
    pref_key* k = pref_find_kind(id, key, true);
    if (k)
        k->text_var = k->text_home = global;
    return k != nullptr;
}

int* PREF_int(int id, const char* key)
{
    pref_key* k = pref_find(id, key);
    return k && !k->text ? pref_int_of(*k) : nullptr;
}

std::string* PREF_text(int id, const char* key)
{
    pref_key* k = pref_find(id, key);
    return k && k->text ? pref_text_of(*k) : nullptr;
}

static void pref_exchange_key(PREF_file& file, pref_key& k)
{
    if (k.text) {
        std::string* var = pref_text_of(k);
        if (file.mode == PREF_read) {
            file.PREF_exchange("", *var, k.key);
            return;
        }
        std::string text = pref_clean(*var);
        if (!text.empty())
            file.PREF_exchange(text, *var, k.key);
        return;
    }
    int* var = pref_int_of(k);
    std::string text = file.mode == PREF_write ? std::to_string(*var) : std::string();
    if (file.PREF_exchange(text, text, k.key) == 1 && file.mode == PREF_read)
        *var = HL_text_to_int(text);
}

// File 10's keys with the display around them.
static void pref_exchange_screen(PREF_file& file)
{
    std::vector<pref_key>& keys = pref_st().screen;
    const PREF_display_hooks& hooks = pref_st().hooks;
    if (file.mode == PREF_write) {
        PREF_prefs_found = 1;
        if (hooks.get)
            hooks.get(PREF_ALL.v);
    }
    for (size_t i = 0; i < 21; i++)
        pref_exchange_key(file, keys[i]);
    if (file.mode == PREF_read && hooks.set)
        hooks.set(PREF_ALL.v);
    for (size_t i = 21; i < 27; i++)
        pref_exchange_key(file, keys[i]);
    int* sec_mon = pref_int_of(keys[27]);
    *sec_mon = hooks.window_count && hooks.window_count() == 2 ? 1 : 0;
    pref_exchange_key(file, keys[27]);
    *sec_mon = 0;
    if (hooks.get && hooks.set) {
        int now[PREF_screen_fields];
        hooks.get(now);
        if (now[pref_wind_x] < 600 || now[pref_wind_x] > 9999)
            now[pref_wind_x] = 1024;
        if (now[pref_wind_y] < 600 || now[pref_wind_y] > 9999)
            now[pref_wind_y] = 768;
        hooks.set(now);
    }
}

int PREF_prefs::PREF_io(int id, int mode)
{
    const std::string path = PREF_path(id);
    if (path.empty() && id != PREF_installer_file)
        return EINVAL;
    // Without the per-user folder (its lookup logged why) nothing is
    // written, and a read takes the "--pref:" options alone.
    if (path.empty() && mode == PREF_write)
        return ENOENT;
    PREF_file file;
    file.mode = mode;
    if (!path.empty())
        PREF_file_open(file, path, mode);
    if (id == PREF_screen_file)
        pref_exchange_screen(file);
    else if (id == PREF_installer_file)
        for (pref_key& k : pref_st().installer)
            pref_exchange_key(file, k);
    return PREF_file_close(file);
}
