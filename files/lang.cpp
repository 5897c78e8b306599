// Translation tables, plural choice and placeholder substitution (see lang.h).
#include "files/lang.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_utils.h"
#include "files/hl_string.h"
#include "files/vmap.h"
#include "platform/plat_utf8.h"

// Keeps one set of translation tables at file scope, which a load fills and the translating calls
// read. Loading clears the old state, cuts each table line at "====", logs what looks wrong in it
// and turns translation on only once the whole file is read. LANG_translate looks a text up by its
// exact English form and falls back to that form, LANG_plural picks the text and table for a
// count, and LANG_subst then fills the placeholders of a finished text. Loading and resetting
// leave LANG_current alone, so the caller sets it.
int LANG_current = LANG_none;

// Hash and equality that look strings up by string_view without a copy.
struct lang_hash {
    using is_transparent = void;
    // A std::string and a view of the same characters have the same hash by the standard, so a key
    // stored as one is found through the other.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using lang_table = std::unordered_map<std::string, std::string, lang_hash, std::equal_to<>>;

// One row of the language table.
struct lang_row {
    const char* display;   // own name after a "|" (a widget label's right part)
    const char* folder;    // folder name handed out by LANG_folder
    const char* builtin;   // built-in table path, null for English
    const char* file;      // table path on disk (not read by this program)
    const char* code;      // two-letter code matched by "--lang" and the locale
    int windows_id;        // primary language id of the row; not read on this system
    unsigned char plural;  // plural rule: 0 French, 1 English-like, 2 Russian
};

// Row order must match the LANG_id values, since an index is used here directly. The French name
// is split after \xA7 because a hex escape takes every hex digit that follows and would swallow
// the "a".
static const lang_row lang_rows[LANG_count] = {
    {"|English", "English/", nullptr, nullptr, "en", 0x09, 1},
    {"|Fran\xC3\xA7" "ais", "French/", "RESOURCE:French.txt", "Resources/text/French.txt", "fr", 0x0C, 0},
    {"|Deutsch", "German/", "RESOURCE:German.txt", "Resources/text/German.txt", "de", 0x07, 1},
    {"|\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "Russian/", "RESOURCE:Russian.txt",
     "Resources/text/Russian.txt", "ru", 0x19, 2},
    {"|Italiano", "Italian/", "RESOURCE:Italian.txt", "Resources/text/Italian.txt", "it", 0x10, 1},
    {"|Espa\xC3\xB1ol", "Spanish/", "RESOURCE:Spanish.txt", "Resources/text/Spanish.txt", "es", 0x0A, 1},
};

// The translation state.
static struct {
    lang_table strings;                         // STRING entries: English -> translation
    lang_table genitive;                        // GENITIVE entries (second plural form)
    std::unordered_set<std::string> logged;     // texts already logged as missing
    int active = 0;                             // 1 once a table loaded completely
    int log_missing = 0;                        // 1 with "--missing_strings" while active
    unsigned char plural_rule = 1;              // rule of the current language
} lang;

static void lang_clear(unsigned char rule)
{
    lang.strings.clear();
    lang.genitive.clear();
    // Forgotten with the tables, so a text that the next table lacks is logged again.
    lang.logged.clear();
    lang.active = 0;
    lang.log_missing = 0;
    lang.plural_rule = rule;
}

// True for a text with nothing to translate: empty, or only blanks and line
// breaks (a table cannot hold the empty text, and a layout text needs none).
static bool lang_blank(std::string_view text)
{
    return text.find_first_not_of(" \n\r") == std::string_view::npos;
}

// Finds the placeholder whose "%" stands at `pct`: sets `close` to its
// closing "%" and returns its number; 0 when the "%" is plain text.
static long lang_placeholder_at(std::string_view s, size_t pct, size_t& close)
{
    // In "%2:size% left" with pct 0 the colon is at 2 and `close` becomes 7, which gives number 2.
    // Both searches run to the end of the text, so `close` may be set even when the result is 0.
    size_t colon = s.find(':', pct);
    if (colon == std::string_view::npos)
        return 0;
    close = s.find('%', colon + 1);
    if (close == std::string_view::npos)
        return 0;
    return HL_text_to_int(s.substr(pct + 1));
}

// A widget label's three parts: left "|" right "{" help, with one blank
// taken off each side of every "|" and "{" first.
static void lang_split_label(std::string text, std::string& left, std::string& right, std::string& help)
{
    // "Save | Ctrl+S { Saves" becomes "Save|Ctrl+S{Saves" before it is cut.
    for (char mark : {'|', '{'}) {
        // The decrement keeps i on the mark, which the erase moved down by one, so just one blank
        // before it goes.
        for (size_t i = 0; i < text.size(); i++)
            if (text[i] == mark && i > 0 && text[i - 1] == ' ')
                text.erase(--i, 1);
        // Written as i + 1 < size so that the look at the next character stays inside the text,
        // also when the text is empty.
        for (size_t i = 0; i + 1 < text.size(); i++)
            if (text[i] == mark && text[i + 1] == ' ')
                text.erase(i + 1, 1);
    }
    size_t bar = text.rfind('|');
    size_t brace = text.rfind('{');
    help = brace == std::string::npos ? "" : text.substr(brace + 1);
    // Without a bar all before the brace is the left part; with no brace either, substr takes the
    // whole text.
    if (bar == std::string::npos) {
        left = text.substr(0, brace);
        right.clear();
        return;
    }
    left = text.substr(0, bar);
    // In "Save|Ctrl+S{Saves" the bar is at 4 and the brace at 11, so 6 characters are taken:
    // "Ctrl+S". A brace that stands before the bar does not limit the right part.
    right = text.substr(bar + 1, brace != std::string::npos && brace > bar ? brace - bar - 1 : std::string::npos);
}

static void lang_log_error(const std::string& entry, const char* message)
{
    // The quote opened here is closed by `message`, so each message has to begin with one.
    HL_log << "ERROR: language file line '" << entry << message << "\n";
}

// The checks of a stored entry, each of which only logs.
static void lang_check_entry(const std::string& entry, const std::string& english, const std::string& trans)
{
    std::vector<int> a, b;
    LANG_placeholder_numbers(english, a);
    LANG_placeholder_numbers(trans, b);
    // Sorted because a translation may put its placeholders in another order: 1,2 and 2,1 agree,
    // but a number that is missing or used twice does not.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        lang_log_error(entry, "' has incorrect translated parameters.");
    if (!PLAT_utf8_valid(entry.data(), entry.data() + entry.size()))
        lang_log_error(entry, "' contains invalid UTF8 characters.");
    std::string el, er, eh, tl, tr, th;
    lang_split_label(english, el, er, eh);
    lang_split_label(trans, tl, tr, th);
    // Only parts that the English text has are required; an extra part in the translation is not
    // reported.
    if ((!el.empty() && tl.empty()) || (!er.empty() && tr.empty()) || (!eh.empty() && th.empty()))
        lang_log_error(entry, "' does not have its help tips correctly formatted.");
    if (LANG_leading_spaces(english) != LANG_leading_spaces(trans))
        lang_log_error(entry, "' does not have the same leading spaces.");
    if (LANG_trailing_spaces(english) != LANG_trailing_spaces(trans))
        lang_log_error(entry, "' does not have the same trailing spaces.");
}

// Reads one table line at the cursor (the line is consumed in every case).
static void lang_read_line(VMAP_file& f)
{
    bool genitive = false;
    if (!f.VMAP_match_word("STRING", true)) {
        if (!f.VMAP_match_word("GENITIVE", true)) {
            // A line with neither keyword is passed over without a log entry. Its line end is
            // skipped too, so the loop in LANG_load_table moves on.
            f.VMAP_skip_blanks();
            f.VMAP_skip_to_eol();
            f.VMAP_skip_eols();
            return;
        }
        genitive = true;
    }
    // Just one blank separates keyword and text. Further blanks belong to the English text and so
    // to its key.
    if (f.VMAP_at_blank())
        f.cursor++;
    const char* start = f.cursor;
    f.VMAP_skip_to_eol();
    std::string entry(start, f.cursor);
    // Moves to the next line before the entry is examined, so the early returns below need not
    // touch the cursor.
    f.VMAP_skip_eols();
    // The first "====" splits, so the English side cannot contain one while the translation can.
    size_t split = entry.find("====");
    if (split == std::string::npos)
        return lang_log_error(entry, "' missing ==== splitter.");
    // "Yes====" has its split at 3 and a length of 7, so 3 + 4 reaches the end and the entry is
    // refused.
    if (split + 4 == entry.size())
        return lang_log_error(entry, "' missing right side translation.");
    std::string english = entry.substr(0, split), trans = entry.substr(split + 4);
    // Done after the split and before storing, because the program looks texts up with real line
    // breaks, not with the escapes of the table file.
    for (std::string* s : {&english, &trans}) {
        STR_replace_all(*s, "\\r", "\r");
        STR_replace_all(*s, "\\n", "\n");
    }
    lang_check_entry(entry, english, trans);
    lang_table& table = genitive ? lang.genitive : lang.strings;
    auto found = table.find(english);
    // The first translation stays in force; the later one is only logged.
    if (found != table.end()) {
        HL_log << "ERROR: language file line '" << entry << "' is a second translation of " << found->first
               << "====" << found->second << "\n";
        return;
    }
    table.emplace(std::move(english), std::move(trans));
}

void LANG_reset()
{
    lang_clear(1);
}

void LANG_load(int index)
{
    // English has a null table path, so it must not get past this check. The return comes before
    // any clearing: a table loaded earlier stays active, and LANG_reset is the way back to
    // English.
    if (index < 1 || index >= LANG_count)
        return;
    const lang_row& row = lang_rows[index];
    // The + 1 steps over the "|" that starts every display name.
    HL_log << " ==== CHANGING LANGUAGE TO: " << (row.display + 1) << ". ====\n";
    LANG_load_table(row.builtin, row.plural);
}

void LANG_load_table(const std::string& path, int plural_rule)
{
    // Clearing comes before the file is opened, so the returns below leave translation off instead
    // of leaving the previous language in place.
    lang_clear(static_cast<unsigned char>(plural_rule));
    VMAP_file f(path);
    if (!f.begin) {
        HL_log << "Could not find translation file: " << path << "; using English.\n";
        return;
    }
    if (f.check_file(VMAP_text, VMAP_translation_versions, "TRANSLATION") != 900) {
        HL_log << "Translation file " << path << " is not version 900 or has a bad header.\n";
        return;
    }
    while (f.cursor < f.end)
        lang_read_line(f);
    // Rule 2 is the one rule under which LANG_plural reads the genitive table. Without the STRING
    // entry a count of 3 would be translated while 5 stayed English.
    if (lang.plural_rule == 2)
        for (const auto& g : lang.genitive)
            if (!lang.strings.count(g.first))
                HL_log << "WARNING: language file line " << g.first << "====" << g.second
                       << " is provided in genitive but not plural case.\n";
    lang.active = 1;
    lang.log_missing = CMD_has_option("--missing_strings") ? 1 : 0;
}

std::string& LANG_translate(std::string& out, std::string_view english, int table)
{
    if (!lang.active) {
        out.assign(english);
        return out;
    }
    const lang_table& t = table == LANG_table_genitive ? lang.genitive : lang.strings;
    auto found = t.find(english);
    if (found != t.end()) {
        out = found->second;
        return out;
    }
    // Copied before `out` is written, so `english` may be a view of `out` itself.
    std::string text(english);
    // The set holds the text with its real line breaks, while the escaped copy is only for the
    // log.
    if (lang.log_missing && !lang_blank(text) && !lang.logged.count(text)) {
        std::string copy = text;
        STR_replace_all(copy, "\r", "\\r");
        STR_replace_all(copy, "\n", "\\n");
        // Logged in the form lang_read_line accepts, so the line can go into a table file and have
        // its right side translated.
        HL_log << "STRING " << copy << "====" << copy << "\n";
        lang.logged.insert(text);
    }
    out = std::move(text);
    return out;
}

std::string LANG_tr(std::string_view english)
{
    std::string out;
    return LANG_translate(out, english);
}

std::string& LANG_plural(std::string& out, int count, std::string_view singular, std::string_view plural)
{
    switch (lang.plural_rule) {
    case 0:
        // Here 0 takes the singular, as 1 does; the plural starts at 2.
        return LANG_translate(out, count > 1 ? plural : singular, LANG_table_string);
    case 2: {
        if (count == 1)
            return LANG_translate(out, singular, LANG_table_string);
        int m10 = count % 10, m100 = count % 100;
        // Counts such as 3 and 22 take the genitive, while 5 and 12 do not, nor does 112, whose
        // m100 is 12. When the genitive table lacks the text, the STRING table is used, so a
        // translated plural still appears.
        bool genitive = m10 >= 2 && m10 <= 4 && !(m100 >= 10 && m100 <= 20) && lang.genitive.count(plural);
        return LANG_translate(out, plural, genitive ? LANG_table_genitive : LANG_table_string);
    }
    default:
        return LANG_translate(out, count == 1 ? singular : plural, LANG_table_string);
    }
}

std::string& LANG_subst(std::string& out, std::string_view templ, int count, const std::string_view* args)
{
    // All work is done on a copy and `out` is written last, so `templ` and the arguments may be
    // views of `out`.
    std::string text(templ);
    size_t pos = 0, pct;
    while ((pct = text.find('%', pos)) != std::string::npos) {
        // Moves just one character on, so a placeholder that begins after a plain "%" is still
        // found.
        pos = pct + 1;
        size_t close = 0;
        long n = lang_placeholder_at(text, pct, close);
        // A number above `count` leaves its placeholder in the text as written.
        if (n >= 1 && n <= count) {
            // With "%1:n% left" and "12", pct is 0 and close 4, so five characters are replaced
            // and the search goes on at 2, behind the inserted text.
            text.replace(pct, close - pct + 1, args[n - 1]);
            pos = pct + args[n - 1].size();
        }
    }
    out = std::move(text);
    return out;
}

std::string& LANG_subst_1(std::string& out, std::string_view templ, std::string_view a1)
{
    const std::string_view args[] = {a1};
    return LANG_subst(out, templ, 1, args);
}

std::string& LANG_subst_2(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2)
{
    const std::string_view args[] = {a1, a2};
    return LANG_subst(out, templ, 2, args);
}

std::string& LANG_subst_3(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2,
                          std::string_view a3)
{
    const std::string_view args[] = {a1, a2, a3};
    return LANG_subst(out, templ, 3, args);
}

std::string& LANG_subst_4(std::string& out, std::string_view templ, std::string_view a1, std::string_view a2,
                          std::string_view a3, std::string_view a4)
{
    const std::string_view args[] = {a1, a2, a3, a4};
    return LANG_subst(out, templ, 4, args);
}

std::string& LANG_folder(std::string& out, int index)
{
    // Any index outside the table, LANG_none included, gives an empty text.
    out = index >= 0 && index < LANG_count ? lang_rows[index].folder : "";
    return out;
}

std::string& LANG_display_name(std::string& out, int index)
{
    out = index >= 0 && index < LANG_count ? lang_rows[index].display : "";
    return out;
}

const char* LANG_code(int index)
{
    // The pointer is to a string literal, so it stays valid and must not be freed.
    return index >= 0 && index < LANG_count ? lang_rows[index].code : "";
}

// The language of a locale name such as "de_AT.UTF-8": English for the C
// and POSIX locales, -1 for a language without a row.
static int lang_from_locale(const std::string& locale, const std::vector<int>& available)
{
    // "C.UTF-8" is cut to "C"; a name without any of these marks is kept whole.
    std::string code = locale.substr(0, locale.find_first_of("_.@"));
    if (code == "C" || code == "POSIX")
        return LANG_english;
    for (int l : available)
        if (code == lang_rows[l].code)
            return l;
    return LANG_none;
}

int LANG_choose_start()
{
    std::vector<int> available;
    LANG_available(available);
    if (available.empty())
        return LANG_none;
    if (available.size() == 1)
        return available[0];
    // An unknown code is not an error: the choice goes on with the locale.
    if (CMD_has_option("--lang")) {
        std::string value = CMD_option_value("--lang");
        for (int l : available)
            if (value == lang_rows[l].code)
                return l;
    }
    // The first variable that is set and not empty decides alone. With LC_ALL "pl_PL" and LANG
    // "de_DE" the result is LANG_none, as LANG is not looked at.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return lang_from_locale(value, available);
    }
    return LANG_english;
}

void LANG_available(std::vector<int>& out)
{
    // Each value indexes lang_rows, so this list must change together with the table. `out` is
    // replaced, not appended to.
    static const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    out = all;
}

int LANG_leading_spaces(std::string_view text)
{
    // A text of spaces alone counts in full at both ends: three spaces give 3 here and 3 in
    // LANG_trailing_spaces.
    size_t n = text.find_first_not_of(' ');
    return static_cast<int>(n == std::string_view::npos ? text.size() : n);
}

int LANG_trailing_spaces(std::string_view text)
{
    size_t n = text.find_last_not_of(' ');
    // For "ab" and two spaces the size is 4 and n is 1, which gives 2.
    return static_cast<int>(n == std::string_view::npos ? text.size() : text.size() - n - 1);
}

void LANG_placeholder_numbers(std::string_view text, std::vector<int>& out)
{
    size_t pos = 0, pct;
    while ((pct = text.find('%', pos)) != std::string_view::npos) {
        pos = pct + 1;
        size_t close = 0;
        long n = lang_placeholder_at(text, pct, close);
        if (n >= 1) {
            out.push_back(static_cast<int>(n));
            // Continues behind the closing "%", which could otherwise be taken for the start of
            // another placeholder.
            pos = close + 1;
        }
    }
}
