// Preference files: small text files of "key value" lines after the common
// header, each file id with a fixed path and key list. PREF_io reads a whole
// file into the keys' globals ("--pref:<key>=<value>" wins over the file)
// or writes them all out as a new file (temporary name, then rename).
// Each key is tied to a global by its module with PREF_tie_* (the download
// client ties the proxy keys in its static initialisation) or PREF_link_*;
// an unlinked key keeps its value in a slot of this module. Main thread only.
#pragma once

#include <map>
#include <string>

enum PREF_file_id {
    PREF_screen_file = 10,      // "Output/preferences/Screen Res.prf"
    PREF_installer_file = 11,   // "Volnair Installer.prf" in the per-user data folder
    PREF_calibration_file = 12, // "Output/preferences/Calibration.prf", no keys
};

enum {
    PREF_read = 0,
    PREF_write = 1,
};

// One preference file during one PREF_io call.
struct PREF_file {
    int mode = PREF_read;                        // PREF_read or PREF_write
    std::map<std::string, std::string> values;   // key -> value as read (read mode)

    // Write: writes "key text\n". Read: "--pref:key" wins, else the file's
    // value; 1 when `read_text` was set, 0 when it is left unchanged.
    int PREF_exchange(const std::string& write_text, std::string& read_text, const std::string& key);
};

// Read mode: maps and parses `path` (a bad or missing file gives no values).
// Write mode: begins the file with its header through ouf_open.
void PREF_file_open(PREF_file& file, const std::string& path, int mode);
// Write mode: finishes the file (replacing the old one). Returns 0 or the
// FILE_error of the failed write, the old file kept.
int PREF_file_close(PREF_file& file);

// The path of a preference file id ("" for an unknown id, and for the
// installer file when the per-user folder cannot be found or made).
std::string PREF_path(int id);

// Display settings of file 10 in this order: windowed width, windowed
// height, full-screen width, full-screen height, refresh rate, bits per
// pixel, full-screen flag.
enum { PREF_screen_fields = 7 };
struct PREF_screen_mode {
    int v[PREF_screen_fields] = {};
};
extern PREF_screen_mode PREF_PLN, PREF_WRL, PREF_ALL;
extern int PREF_prefs_found;

// The display that file 10 is tied to; any hook may be null (then skipped).
struct PREF_display_hooks {
    void (*get)(int settings[PREF_screen_fields]) = nullptr;        // current display settings
    void (*set)(const int settings[PREF_screen_fields]) = nullptr;  // apply settings
    int (*window_count)() = nullptr;                                // monitors in use (query only)
};
void PREF_set_display_hooks(const PREF_display_hooks& hooks);

// Ties a key of file `id` to a global of another module (null: back to the
// key's start tie or its own slot). False when the file has no such key of
// that type.
bool PREF_link_int(int id, const char* key, int* global);
bool PREF_link_text(int id, const char* key, std::string* global);
// The same, and `global` becomes the key's start tie, to which unlinking
// returns: for a module whose global the key always stands for.
bool PREF_tie_int(int id, const char* key, int* global);
bool PREF_tie_text(int id, const char* key, std::string* global);
// The variable a key is currently tied to (its own slot when unlinked), or null.
int* PREF_int(int id, const char* key);
std::string* PREF_text(int id, const char* key);

struct PREF_prefs {
    // Reads (PREF_read) or writes (PREF_write) the whole file `id`.
    // Returns 0, or for a write the FILE_error that kept the old file.
    // Without a path for the installer file, a read applies the "--pref:"
    // options alone and a write writes nothing and returns ENOENT.
    int PREF_io(int id, int mode);
};
extern PREF_prefs PREF_settings;
