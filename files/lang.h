// Translation of the program's English texts into the user's language,
// plural choice and "%n:name%" placeholder substitution.
// Owns the one translation state: the STRING and GENITIVE tables loaded from
// a built-in table ("RESOURCE:French.txt" ...), the set of texts already
// logged as missing, and the plural rule. Main thread only; while no table
// is loaded every text stays English.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Language indices (LANG_id): rows of the language table; -1 none chosen.
enum {
    LANG_none = -1,
    LANG_english = 0,
    LANG_french = 1,
    LANG_german = 2,
    LANG_russian = 3,
    LANG_italian = 4,
    LANG_spanish = 5,
    LANG_count = 6,
};

// The language of the user interface (a LANG_id); start-up chooses it,
// -1 until then.
extern int LANG_current;

// Tables of LANG_translate.
enum {
    LANG_table_string = 0,
    LANG_table_genitive = 1,
};

// Back to English: tables emptied, translation off, plural rule 1.
void LANG_reset();
// Loads the built-in table of language 1..5; logs and stays English when it
// is missing or its header is bad. Faulty lines are logged.
void LANG_load(int lang);
// LANG_load's reading step on any table path ("RESOURCE:" or a file) with
// the plural rule to use; the translation is on only if the table was read.
void LANG_load_table(const std::string& path, int plural_rule);

// The translation of `english` from table 0 (STRING) or 1 (GENITIVE), or
// `english` itself; with "--missing_strings" a text the table lacks is logged
// once, unless it is empty or only blanks and line breaks. Returns `out`.
std::string& LANG_translate(std::string& out, std::string_view english, int table = 0);
// The same from table 0, as a new string.
std::string LANG_tr(std::string_view english);
// The translated singular or plural by the current plural rule. Returns `out`.
std::string& LANG_plural(std::string& out, int count, std::string_view singular, std::string_view plural);

// `templ` with placeholders "%n:name%" for n = 1..count replaced by args[n-1];
// inserted text is never scanned again. Returns `out`.
std::string& LANG_subst(std::string& out, std::string_view templ, int count, const std::string_view* args);
std::string& LANG_subst_1(std::string& out, std::string_view templ, std::string_view a1);
std::string& LANG_subst_2(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2);
std::string& LANG_subst_3(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2,
                          std::string_view a3);
std::string& LANG_subst_4(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2,
                          std::string_view a3, std::string_view a4);

// The row's folder name ("French/") and display name ("|Français") for 0..5.
std::string& LANG_folder(std::string& out, int lang);
std::string& LANG_display_name(std::string& out, int lang);
// The two-letter code ("fr") of 0..5.
const char* LANG_code(int lang);

// The start language: "--lang" with a known code, else the user's locale
// (LC_ALL, LC_MESSAGES, LANG; "C", "POSIX" or none mean English), else -1.
int LANG_choose_start();
// The available language indices, 0..5 in order.
void LANG_available(std::vector<int>& out);

// Number of space bytes (0x20) at the start / the end of `text`.
int LANG_leading_spaces(std::string_view text);
int LANG_trailing_spaces(std::string_view text);
// Appends the number of each placeholder of `text`, in text order.
void LANG_placeholder_numbers(std::string_view text, std::vector<int>& out);
