// Translation tables, plural choice, placeholders and the language choice.
#include "files/lang.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/hl_options.h"
#include "files/file_error.h"
#include "installer/servers/maker_site.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// Checks the language functions from outside: it loads the built-in tables, or small ones written
// to a temporary directory, then compares look-ups, plural forms, filled placeholders and the
// start language with expected values. What a load accepted or refused is read back from a
// captured log. The loaded table and the command-line options are shared by the whole process, so
// a test that loads a table ends with LANG_reset, and one that sets an option clears it again. The
// two small helpers return a string by value, so the result outlives their local buffer.
std::string tr(std::string_view english, int table = 0)
{
    std::string out;
    return LANG_translate(out, english, table);
}

// Takes both English forms because the loaded language, not the caller, decides which entry is
// read. With Russian loaded, 1 reads the entry for "second", while 3 and 5 both read "seconds",
// from different tables.
std::string plural(int n, std::string_view one, std::string_view many)
{
    std::string out;
    return LANG_plural(out, n, one, many);
}

// Every translation quoted for the installer's texts, by language.
struct Quoted {
    int lang;
    const char* english;
    const char* translation;
    // Table 0 holds the ordinary text and table 1 the genitive. The Russian "%1:seconds% seconds"
    // has a row for both: "секунд" in 0 and "секунды" in 1.
    int table;
};
// The English column is the look-up key and must match the tables letter for letter, as in
// "Finshed"; a spelling changed here alone would ask for another text. Translations are compared
// whole too, down to the two spaces after "Lösche".
const Quoted quoted[] = {
    {LANG_french, "Welcome", "Bienvenue", 0},
    {LANG_french, "%1:seconds% second", "%1:seconds% seconde", 0},
    {LANG_french, "Installing", "Installation", 0},
    {LANG_french, "Deleting %1:file% because that file is no longer needed!",
     "Suppression de %1:file% parce que ce fichier n'est plus utile!", 0},
    {LANG_french, "Downloading and installing %1:file%, currently %2:progress%% done with that file.",
     "Téléchargement et installation de %1:file%, %2:progress%% effectués pour ce fichier.", 0},
    {LANG_french, "Skipping %1:file% because it is already installed.",
     "J'ignore le fichier %1:file% car il est déjà installé.", 0},
    {LANG_french, "Skipping %1:file% because you don't need it.",
     "J'ignore le fichier %1:file% parce que vous n'en avez pas besoin.", 0},
    {LANG_french, "Finshed Web Demo Install", "Installation de web démo terminée", 0},
    {LANG_french, "There were problem installing the Volnair 9 web demo - it may not be usable.",
     "J'ai rencontré un problème lors de l'installation de Volnair 9 Web démo - Volnair ne fonctionnera peut-être pas.", 0},
    {LANG_french, "I have finished installing the Volnair 9 web demo at: %1:file path%.",
     "J'ai terminé l'installation de Volnair 9 web demo ici: %1:file path%.", 0},
    {LANG_french, "Fly Volnair 9 Now", "Pilotez Volnair 9 maintenant", 0},
    {LANG_german, "Installing", "Installiere", 0},
    {LANG_german, "Deleting %1:file% because that file is no longer needed!",
     "Lösche  %1:file%, da die Datei nicht mehr benötigt wird!", 0},
    {LANG_german, "Downloading and installing %1:file%, currently %2:progress%% done with that file.",
     "Lade herunter und installiere %1:file%, derzeit %2:progress%% von dieser Datei fertig.", 0},
    {LANG_german, "Skipping %1:file% because it is already installed.",
     "Überspringe %1:file%, da sie bereits installiert ist.", 0},
    {LANG_german, "Skipping %1:file% because you don't need it.", "Überspringe %1:file%, da sie nicht benötigt wird.", 0},
    {LANG_german, "Finshed Web Demo Install", "Web-Demo-Installation fertig gestellt", 0},
    {LANG_german, "There were problem installing the Volnair 9 web demo - it may not be usable.",
     "Es gab Probleme beim Installieren der Volnair 9-Webdemo - sie ist evtl. nicht verwendbar.", 0},
    {LANG_german, "I have finished installing the Volnair 9 web demo at: %1:file path%.",
     "Volnair 9 Webdemo wurde unter: %1:file path% fertig installiert.", 0},
    {LANG_german, "Fly Volnair 9 Now", "Volnair 9 jetzt fliegen", 0},
    {LANG_russian, "%1:seconds% second", "%1:seconds% секунда", 0},
    {LANG_russian, "%1:seconds% seconds", "%1:seconds% секунд", 0},
    {LANG_russian, "%1:seconds% seconds", "%1:seconds% секунды", 1},
    {LANG_russian, "Deleting %1:file% because that file is no longer needed!",
     "Удаление файла %1:file%, так как он больше не требуется!", 0},
    {LANG_russian, "Downloading and installing %1:file%, currently %2:progress%% done with that file.",
     "Загрузка и установка файла %1:file%, %2:progress%% завершено.", 0},
    {LANG_russian, "Skipping %1:file% because it is already installed.",
     "Пропуск файла %1:file%, так как этот файл уже установлен.", 0},
    {LANG_russian, "Skipping %1:file% because you don't need it.",
     "Пропуск файла %1:file%, так как этот файл вам не понадобится.", 0},
    {LANG_russian, "Finshed Web Demo Install", "Установка сетевой демо-версии игры завершена", 0},
    {LANG_russian, "There were problem installing the Volnair 9 web demo - it may not be usable.",
     "При установке игры Volnair 9 возникли проблемы - возможно, использовать игру будет невозможно.", 0},
    {LANG_russian, "I have finished installing the Volnair 9 web demo at: %1:file path%.",
     "Установка сетевой демо-версии игры Volnair 9 в папку: %1:file path% завершена.", 0},
    {LANG_russian, "Fly Volnair 9 Now", "Запустить Volnair 9", 0},
};

// The modified-file question's eleven texts are in every table.
const char* const question_texts[] = {
    "I am about to install:", "I am about to DELETE:",
    "but it appears you have modified this file. What to do?",
    "because we no longer use this file, but it appears you have modified it. What to do?",
    "OVERWRITE THE OLD FILE", "DELETE THE OLD FILE", "KEEP THE OLD FILE",
    "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
    "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!",
};

TEST(Lang, EveryQuotedTranslationIsInTheBuiltInTables)
{
    // Must exist before the first load, because the checks after the loop count lines written by
    // all three loads.
    core_log_capture log;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        for (const Quoted& q : quoted) {
            if (q.lang != lang)
                continue;
            EXPECT_EQ(tr(q.english, q.table), q.translation) << lang << ": " << q.english;
        }
        // An unknown text comes back unchanged, so a result that differs from the English is
        // enough to show that an entry was found. The wording itself is not checked here.
        for (const char* text : question_texts)
            EXPECT_NE(tr(text), text) << lang << ": " << text;
        const std::string disk = "Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\n"
                                 "Disk space needed to install: %3:required disk space%\n\n%4:status message%";
        // The key is asked for with real line feeds although the table spells them as a backslash
        // and an n, so this works only if the loader converts both sides of the entry.
        std::string disk_tr = tr(disk);
        EXPECT_NE(disk_tr, disk);
        // One line feed after each of the first two lines and two after the third make 4. A
        // translation that lost one, or kept the two-character spelling, gives a lower count.
        EXPECT_EQ(core_count(disk_tr, "\n"), 4) << "line feeds written as \\n in the table";
    }
    std::string text = log.text();
    // One heading for each of the three loads; this also proves that the capture was listening,
    // without which the searches below for absent messages would pass on an empty log.
    EXPECT_EQ(core_count(text, " ==== CHANGING LANGUAGE TO: "), 3);
    EXPECT_NE(text.find(" ==== CHANGING LANGUAGE TO: Русский. ====\n"), std::string::npos);
    EXPECT_EQ(text.find("bad header"), std::string::npos);
    // Every line of every built-in table passes the loader's checks.
    EXPECT_EQ(text.find("ERROR: "), std::string::npos) << text;
    EXPECT_EQ(text.find("WARNING: "), std::string::npos) << text;
    // The start of the message logged when a language has no table file, after which texts would
    // stay English.
    EXPECT_EQ(text.find("Could not find"), std::string::npos);
    LANG_reset();
}

// The texts the installer's alerts translate, the notice's third line with
// the host the program really uses.
TEST(Lang, EveryAlertTextIsTranslatedInEveryTable)
{
    // The error texts are taken from FILE_error_text rather than copied, so rewording one there
    // without updating the tables makes this test fail.
    const std::string texts[] = {
        "I am unable to install or update Volnair. An error occurred while creating new folders. Make sure "
        "you are installing to a directory that you have access to!",
        "Error: ", "Install Location: ", "Install Path:", "Server is not responding normally.",
        "The installer cannot extract a file.", "Compressed File: ", "Destination: ", "Error: %1:message%.",
        "Compressed File  %1:file%.", "Destination Path: %1:file%.",
        "There is a newer version of the Volnair web demo installer available.",
        "I will take you to the web page where you can downoad it.",
        "OK I am checking the Quennard Research servers and I am finding file formats that are newer than I "
        "can understand!",
        "In other words, you need to get a new installer!",
        std::string("No problem... grab it at the download section of ") + INST_list_host + ".",
        FILE_error_text(FILE_ERR_ZIP_TOO_BIG), FILE_error_text(FILE_ERR_BAD_SIGNATURE),
        FILE_error_text(FILE_ERR_ZIP_NO_FILE), FILE_error_text(FILE_ERR_ZIP_TWICE),
        FILE_error_text(FILE_ERR_NET_GIVEN_UP), FILE_error_text(FILE_ERR_ZIP_METHOD),
        FILE_error_text(FILE_ERR_ZIP_ENCRYPTED),
    };
    core_log_capture log;
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        LANG_load(lang);
        for (const std::string& text : texts) {
            std::string out = tr(text);
            EXPECT_NE(out, text) << lang << ": " << text;
            // Being different from the English is not enough for this text: a translation naming
            // another host would pass that check, so the host itself is looked for in the result.
            if (text.find("download section") != std::string::npos) {
                EXPECT_NE(out.find(INST_list_host), std::string::npos) << out;
            }
        }
    }
    LANG_reset();
}

TEST(Lang, WithoutATableEveryTextStaysEnglish)
{
    core_log_capture log;
    // Set before the reset and the loads to show that, with no table loaded, untranslated texts
    // are not reported as missing. The search for "STRING Welcome" at the end relies on this.
    CMD_options["--missing_strings"] = "";
    LANG_reset();
    EXPECT_EQ(tr("Welcome"), "Welcome");
    EXPECT_EQ(tr("Welcome", 1), "Welcome");
    // These two languages can be chosen but have no table file. The load logs that and falls back
    // to English, including the English plural rule, which is why 0 takes the plural form below.
    for (int lang : {LANG_italian, LANG_spanish}) {
        LANG_load(lang);
        EXPECT_EQ(tr("Welcome"), "Welcome");
        EXPECT_EQ(plural(0, "%1:s% second", "%1:s% seconds"), "%1:s% seconds");
    }
    CMD_options.clear();
    std::string text = log.text();
    EXPECT_NE(text.find(" ==== CHANGING LANGUAGE TO: Italiano. ====\n"
                        "Could not find translation file: RESOURCE:Italian.txt; using English.\n"),
              std::string::npos);
    EXPECT_NE(text.find("Could not find translation file: RESOURCE:Spanish.txt; using English.\n"), std::string::npos);
    EXPECT_EQ(text.find("STRING Welcome"), std::string::npos);
    LANG_reset();
}

TEST(Lang, PluralRules)
{
    const char* one = "%1:seconds% second";
    const char* many = "%1:seconds% seconds";
    // Drops any table, so the next three checks see the plain English rule: 1 takes the singular,
    // 0 and 2 the plural.
    LANG_reset();
    EXPECT_EQ(plural(0, one, many), many);
    EXPECT_EQ(plural(1, one, many), one);
    EXPECT_EQ(plural(2, one, many), many);
    core_log_capture log;
    LANG_load(LANG_french);
    // French takes the singular below 2, negative numbers included, so -3, 0 and 1 all give
    // "seconde" and 2 is the first to give "secondes".
    for (int n : {-3, 0, 1})
        EXPECT_EQ(plural(n, one, many), "%1:seconds% seconde") << n;
    EXPECT_EQ(plural(2, one, many), "%1:seconds% secondes");
    LANG_load(LANG_russian);
    EXPECT_EQ(plural(1, one, many), "%1:seconds% секунда");
    // Numbers ending in 2, 3 or 4 read the genitive table: 22 and 102 both end in 2. The list
    // below holds the exceptions, where the last two digits are in the teens, such as 12 and 112.
    for (int n : {2, 3, 4, 22, 23, 24, 102})
        EXPECT_EQ(plural(n, one, many), "%1:seconds% секунды") << n;
    // The ordinary plural from table 0. Besides the teens it covers 0, 5 and 30, and also 21 and
    // -2, so neither a final 1 nor a negative number selects another form.
    for (int n : {0, 5, 11, 12, 14, 20, 21, 25, 30, 111, 112, 114, -2})
        EXPECT_EQ(plural(n, one, many), "%1:seconds% секунд") << n;
    EXPECT_EQ(plural(3, "%1:rate% kilobyte/second", "%1:rate% kilobytes/second"), "%1:rate% килобайт/с")
        << "no second form: the ordinary plural";
    LANG_reset();
}

TEST(Lang, Substitution)
{
    struct Case {
        const char* templ;
        // The number of arguments decides which placeholders are filled. With the single argument
        // "one", "%2:x% and %1:y%" keeps its %2:x% as written and becomes "%2:x% and one".
        std::vector<std::string_view> args;
        const char* out;
    } cases[] = {
        {"%1:seconds% seconds", {"42"}, "42 seconds"},
        {"%2:x% and %1:y%", {"one"}, "%2:x% and one"},
        {"%1:a% then %1:a%", {"x"}, "x then x"},
        {"%2:b%-%1:a%", {"A", "B"}, "B-A"},
        {"%1:a%", {"%1:a%"}, "%1:a%"},  // inserted text is not scanned again
        {"100% sure: %1:x%", {"yes"}, "100% sure: yes"},
        {"%1:p%% done", {"50"}, "50% done"},
        {"no colon %1 here", {"x"}, "no colon %1 here"},
        {"%0:zero% %-1:neg%", {"x"}, "%0:zero% %-1:neg%"},
        {"% 1:spaced%", {"x"}, "x"},  // the number is read as atoi reads it
        {"%1:a% %2:b% %3:c% %4:d%", {"1", "2", "3", "4"}, "1 2 3 4"},
        {"%99999999999999999999:big%", {"x"}, "%99999999999999999999:big%"},
    };
    // A placeholder ends at the first percent sign after its colon, so in "%1:p%% done" the second
    // sign is plain text and 50 gives "50% done". A sign that starts no placeholder, as in "100%
    // sure: %1:x%", is kept and must not hide the real one behind it.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(LANG_subst(out, c.templ, static_cast<int>(c.args.size()), c.args.data()), c.out) << c.templ;
    }
    std::string out;
    // Arguments go by their number, not by their place in the text: %4 comes first and takes "d".
    EXPECT_EQ(LANG_subst_4(out, "%4:d%%3:c%%2:b%%1:a%", "a", "b", "c", "d"), "dcba");
    std::vector<int> nums;
    LANG_placeholder_numbers("%2:b% 5% %1:a% %1:a%", nums);
    // Numbers are listed in the order of the text with repeats kept, and the lone percent sign in
    // "5% " adds nothing.
    EXPECT_EQ(nums, (std::vector<int>{2, 1, 1}));
    // Only the space character counts, so the tab ends the run after two. A text made of spaces
    // alone counts in full from both ends, as the last two checks show.
    EXPECT_EQ(LANG_leading_spaces("  \tx "), 2);
    EXPECT_EQ(LANG_trailing_spaces("x\t  "), 2);
    EXPECT_EQ(LANG_leading_spaces("   "), 3);
    EXPECT_EQ(LANG_trailing_spaces("   "), 3);
}

TEST(Lang, LoaderChecksEveryLine)
{
    core_temp_dir tmp;
    // The header is three lines: "A", a line starting with 900, and "TRANSLATION"; words after the
    // number are allowed. Below it, most lines break one rule apiece, while the others test that
    // odd but valid layouts are read without complaint.
    std::string table = "A\n900 version\nTRANSLATION\n"
                        "# comment\n"
                        "STRING\n"
                        "STRINGS not====an entry\n"
                        "STRING\tTab====Onglet\n"
                        "STRING NoSplit\n"
                        "STRING Empty====\n"
                        "STRING %1:a% x====%2:a% y\n"
                        "STRING Dup====First\n"
                        "STRING Dup====Second\n"
                        "STRING Bad\xFF====x\n"
                        "STRING Surrogate\xED\xA0\x80====x\n"
                        "STRING  Lead====Lead\n"
                        "STRING Tail ====Tail\n"
                        "STRING Help{tip====Aide\n"
                        "STRING Line\\nTwo====Ligne\\nDeux\n"
                        "   STRING Indented====Décalé\n"
                        "GENITIVE Only genitive====gen\n"
                        "STRING Last====Dernier";
    ASSERT_TRUE(files_write(tmp.path + "t.txt", table));
    core_log_capture log;
    LANG_load_table(tmp.path + "t.txt", 2);
    EXPECT_EQ(tr("Tab"), "Onglet");
    // A line without a splitter, or with nothing to its right, adds no entry, so the text comes
    // back as it was asked for.
    EXPECT_EQ(tr("NoSplit"), "NoSplit");
    EXPECT_EQ(tr("Empty"), "Empty");
    // Mismatched placeholders are logged as an error, yet the entry is still stored and used. An
    // error line in the log therefore does not mean that the translation was dropped.
    EXPECT_EQ(tr("%1:a% x"), "%2:a% y");
    // For a repeated key the first entry stays and the later one is only reported.
    EXPECT_EQ(tr("Dup"), "First");
    // One space separates the keyword from the text and the second belongs to the key, which is
    // why the look-up asks for " Lead". The differing spaces are reported, but the entry is kept.
    EXPECT_EQ(tr(" Lead"), "Lead");
    EXPECT_EQ(tr("Line\nTwo"), "Ligne\nDeux");
    EXPECT_EQ(tr("Indented"), "Décalé");
    // The table's final line has no line feed after it and must still be read.
    EXPECT_EQ(tr("Last"), "Dernier");
    EXPECT_EQ(tr("STRINGS not"), "STRINGS not");
    // A genitive without an ordinary form is stored in table 1 and draws a warning, not an error,
    // so it stays out of the count of errors below.
    EXPECT_EQ(tr("Only genitive", 1), "gen");
    const char* lines[] = {
        "ERROR: language file line 'NoSplit' missing ==== splitter.\n",
        "ERROR: language file line 'Empty====' missing right side translation.\n",
        "ERROR: language file line '%1:a% x====%2:a% y' has incorrect translated parameters.\n",
        "ERROR: language file line 'Dup====Second' is a second translation of Dup====First\n",
        "ERROR: language file line 'Bad\\xff====x' contains invalid UTF8 characters.\n",   // as the log escapes it
        "ERROR: language file line 'Surrogate\\xed\\xa0\\x80====x' contains invalid UTF8 characters.\n",
        "ERROR: language file line ' Lead====Lead' does not have the same leading spaces.\n",
        "ERROR: language file line 'Tail ====Tail' does not have the same trailing spaces.\n",
        "ERROR: language file line 'Help{tip====Aide' does not have its help tips correctly formatted.\n",
        "WARNING: language file line Only genitive====gen is provided in genitive but not plural case.\n",
    };
    std::string text = log.text();
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Nine of the ten messages listed are errors. A tenth would mean that a line meant to pass,
    // such as the bare "STRING" or the one starting with "STRINGS", had been complained about.
    EXPECT_EQ(core_count(text, "ERROR: "), 9);
    LANG_reset();
}

TEST(Lang, BadHeaderAndMissingTextsWithMissingStrings)
{
    core_temp_dir tmp;
    // Differs from good.txt in the version number alone, so the refusal below can come from
    // nothing else.
    ASSERT_TRUE(files_write(tmp.path + "old.txt", "A\n800\nTRANSLATION\nSTRING Welcome====Bienvenue\n"));
    ASSERT_TRUE(files_write(tmp.path + "good.txt", "A\n900\nTRANSLATION\nSTRING Welcome====Bienvenue\n"));
    core_log_capture log;
    LANG_load_table(tmp.path + "old.txt", 0);
    // The refused file does hold a translation of this text; getting English back shows that none
    // of its entries were taken.
    EXPECT_EQ(tr("Welcome"), "Welcome");
    CMD_options["--missing_strings"] = "";
    LANG_load_table(tmp.path + "good.txt", 0);
    // Cleared before the look-ups, yet the missing text is still expected in the log: the option
    // is read when a table loads, not when a text is translated.
    CMD_options.clear();
    EXPECT_EQ(tr("Two\r\nlines"), "Two\r\nlines");
    // Asks for the same missing text from the other table; the count of 1 below shows that the
    // second request is not reported again.
    EXPECT_EQ(tr("Two\r\nlines", 1), "Two\r\nlines");
    for (const char* blank : {"", " ", "\n\n", " \r\n "})   // nothing to translate: never reported
        EXPECT_EQ(tr(blank), blank);
    std::string text = log.text();
    EXPECT_NE(text.find("Translation file " + tmp.path + "old.txt is not version 900 or has a bad header.\n"),
              std::string::npos);
    // The line's own "\r" and "\n", their backslashes doubled as the log writes a backslash.
    EXPECT_EQ(core_count(text, "STRING Two\\\\r\\\\nlines====Two\\\\r\\\\nlines\n"), 1) << text;
    // Counts reports of whatever text, so a blank string reported by the loop above would raise it
    // to 2 or more.
    EXPECT_EQ(core_count(text, "STRING "), 1) << text;
    LANG_reset();
}

// The rows fix the order of choice: "--lang", then LC_ALL, LC_MESSAGES and LANG. The option's code
// is matched by case, so "DE" is passed over and LANG's ru_RU decides. "C" and "POSIX" mean
// English, while pt_BR, a real language without a table number, gives LANG_none.
TEST(Lang, StartLanguage)
{
    struct Case {
        const char* lang_option;  // null: no "--lang"
        // In these three fields null removes the variable and "" sets it to nothing; the last row
        // expects empty variables to lead to English.
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        int expect;
    } cases[] = {
        {"de", "fr_FR.UTF-8", nullptr, nullptr, LANG_german},
        {"DE", nullptr, nullptr, "ru_RU.UTF-8", LANG_russian},
        {"xx", nullptr, nullptr, nullptr, LANG_english},
        {nullptr, nullptr, nullptr, "de_AT.UTF-8", LANG_german},
        {nullptr, nullptr, "es_ES", "de_DE", LANG_spanish},
        {nullptr, "it_IT@euro", "es_ES", "de_DE", LANG_italian},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", LANG_none},
        {nullptr, "C", nullptr, "fr_FR", LANG_english},
        {nullptr, nullptr, nullptr, "POSIX", LANG_english},
        {nullptr, nullptr, nullptr, "C.UTF-8", LANG_english},
        {nullptr, "", "", "", LANG_english},
    };
    for (const Case& c : cases) {
        // Removes the option left by the row before, which would otherwise win over this row's
        // variables.
        CMD_options.clear();
        if (c.lang_option)
            CMD_options["--lang"] = c.lang_option;
        const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {c.lc_all, c.lc_messages, c.lang};
        for (int i = 0; i < 3; i++) {
            // Both branches are needed: the variables last from row to row, so an old value must
            // be either overwritten, which the final 1 allows, or removed.
            if (values[i])
                setenv(vars[i], values[i], 1);
            else
                unsetenv(vars[i]);
        }
        EXPECT_EQ(LANG_choose_start(), c.expect) << (c.lang_option ? c.lang_option : "-") << " "
                                                 << (c.lang ? c.lang : "-");
    }
    CMD_options.clear();
    std::vector<int> all;
    LANG_available(all);
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    std::string name;
    EXPECT_EQ(LANG_display_name(name, LANG_french), "|Français");
    // Uses the string that still holds the French name; the exact match shows that the call
    // replaces the old content instead of adding to it. The folder comes with its closing slash.
    EXPECT_EQ(LANG_folder(name, LANG_russian), "Russian/");
}

}  // namespace
