// The Install screen's action line, time-left line, server lines and body
// in English, French, German and Russian; the tables hold every text the
// lines look up.
#include "installer/run/run_install_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/hl_options.h"
#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "tests/support/core_runtime.h"

namespace {

// Checks the functions that build the Install screen's texts, comparing whole lines so that
// numbers, plural forms and word order are covered together. The action and time-left lines get
// their values as arguments, while the server lines and the body read the global transfer state,
// the totals, the server list and the frame clock. A test therefore fills those globals, picks a
// language with use() and then calls the function. The last test turns the method round and reads
// the log for texts that a language table lacks.
const std::string not_responding = "Server is not responding normally.";

// Starts with two servers and no slots, so a test adds just the slots it needs. A slot belongs to
// the server with the same index.
struct RunInstallLines : ::testing::Test {
    void SetUp() override
    {
        INST_xfer_reset();
        INST_totals = INST_totals_rec{};
        INST_server_list = {{"a.mirror.example", "/rel/Volnair9Demo_2/", "x"},
                            {"b.mirror.example", "/other/Volnair9Demo_2/", "y"}};
    }
    void TearDown() override
    {
        INST_server_list.clear();
        INST_xfer_reset();
        INST_totals = INST_totals_rec{};
        FRAME_clear();
        // Drops the --missing_strings option that one test sets, so the report does not stay on
        // for the tests after it.
        CMD_options.clear();
        LANG_current = LANG_english;
        LANG_reset();
    }
    // Makes lang the current language and loads its table. Both are needed, and English is the
    // reset state and not a loaded file.
    static void use(int lang)
    {
        LANG_current = lang;
        lang == LANG_english ? LANG_reset() : LANG_load(lang);
    }
    // Builds a slot from the four fields the lines depend on; the others keep the defaults of
    // INST_xfer_slot.
    static INST_xfer_slot slot(float retry_time, float kb_done, float kb_in_flight, const std::string& status)
    {
        INST_xfer_slot s;
        s.retry_time = retry_time;
        s.kb_done = kb_done;
        s.kb_in_flight = kb_in_flight;
        s.status = status;
        return s;
    }
};

// Codes 0 to 3 each have a sentence; 4, 7 and -1 give an empty line. The percentage appears in the
// sentence for code 1 only.
TEST_F(RunInstallLines, ActionLineExamples)
{
    // A file name that looks like the placeholders of the text around it. If the name were put in
    // first and the result scanned for the percentage, %2:progress% inside the name would be
    // replaced as well.
    const std::string odd = "100%_%2:progress%_%1:file%:x.zip";   // never expanded
    const struct {
        int lang, code;
        std::string file, percent, line;
    } rows[] = {
        {LANG_english, 0, "Sounds.zip", "", "Deleting Sounds.zip because that file is no longer needed!"},
        {LANG_english, 1, "Aircraft.zip", "45",
         "Downloading and installing Aircraft.zip, currently 45% done with that file."},
        {LANG_english, 1, odd, "7", "Downloading and installing " + odd + ", currently 7% done with that file."},
        {LANG_english, 2, "Earth.zip", "", "Skipping Earth.zip because it is already installed."},
        {LANG_english, 3, odd, "", "Skipping " + odd + " because you don't need it."},
        {LANG_english, 4, "a.zip", "45", ""},
        {LANG_english, -1, "a.zip", "45", ""},
        {LANG_french, 0, "a.zip", "", "Suppression de a.zip parce que ce fichier n'est plus utile!"},
        {LANG_french, 1, odd, "45",
         "Téléchargement et installation de " + odd + ", 45% effectués pour ce fichier."},
        {LANG_french, 2, "a.zip", "", "J'ignore le fichier a.zip car il est déjà installé."},
        {LANG_french, 3, "a.zip", "", "J'ignore le fichier a.zip parce que vous n'en avez pas besoin."},
        {LANG_french, 7, "a.zip", "", ""},
        {LANG_german, 0, "a.zip", "", "Lösche  a.zip, da die Datei nicht mehr benötigt wird!"},
        {LANG_german, 1, "a.zip", "0", "Lade herunter und installiere a.zip, derzeit 0% von dieser Datei fertig."},
        {LANG_german, 2, "a.zip", "", "Überspringe a.zip, da sie bereits installiert ist."},
        {LANG_german, 3, odd, "", "Überspringe " + odd + ", da sie nicht benötigt wird."},
        {LANG_russian, 0, "a.zip", "", "Удаление файла a.zip, так как он больше не требуется!"},
        {LANG_russian, 1, "a.zip", "100", "Загрузка и установка файла a.zip, 100% завершено."},
        {LANG_russian, 2, "a.zip", "", "Пропуск файла a.zip, так как этот файл уже установлен."},
        {LANG_russian, 3, "a.zip", "", "Пропуск файла a.zip, так как этот файл вам не понадобится."},
    };
    for (const auto& r : rows) {
        use(r.lang);
        EXPECT_EQ(INST_action_line(r.code, r.file, r.percent), r.line) << LANG_code(r.lang) << " " << r.code;
    }
}

// The rate is done / elapsed and the time is what remains / rate, both cut to whole numbers. With
// 3500 of 10000 KB in 70 s that is 50 KB/s, and 6500 / 50 = 130 s reads as 2 minutes. In 0.4 s the
// rate counts as 3500 KB/s, and 6500 / 3500 = 1.86 reads as 1 second. For 1e6 KB at 10 KB/s, 99990
// s reads as 27 hours.
TEST_F(RunInstallLines, TimeLeftLineExamples)
{
    // One server is worded as a download stream and more as simultaneous servers, so the two
    // endings differ in more than a plural.
    const std::string en2 = " simultaneous servers.", en1 = " download stream.";
    const std::string fr = "Il reste environ ", de = "Noch etwa ", ru = "Примерное время до конца установки: ";
    const struct {
        int lang;
        float to_download, done, elapsed;
        uint32_t servers;
        std::string line;
    } rows[] = {
        {LANG_english, 10000, 3500, 70, 2,
         "About 2 minutes left in the install, downloading at 50 kilobytes/second with 2" + en2},
        {LANG_english, 10000, 3500, 70, 1,
         "About 2 minutes left in the install, downloading at 50 kilobytes/second with 1" + en1},
        {LANG_english, 10000, 3500, 0.4f, 2,   // the rate is taken over 1 s at least
         "About 1 second left in the install, downloading at 3500 kilobytes/second with 2" + en2},
        {LANG_english, 10000, 3500, -5, 3,
         "About 1 second left in the install, downloading at 3500 kilobytes/second with 3" + en2},
        {LANG_english, 3500, 3500, 70, 2,
         "About 0 seconds left in the install, downloading at 50 kilobytes/second with 2" + en2},
        {LANG_english, 3500, 4000, 80, 2,   // more than planned: nothing left
         "About 0 seconds left in the install, downloading at 50 kilobytes/second with 2" + en2},
        {LANG_english, 0, 0, 10, 2,
         "About 0 seconds left in the install, downloading at 0 kilobytes/second with 2" + en2},
        {LANG_english, 100, 0, 10, 2, ""},   // no rate to estimate from
        {LANG_english, 1e6f, 100, 10, 2,
         "About 27 hours left in the install, downloading at 10 kilobytes/second with 2" + en2},
        {LANG_french, 10000, 3500, 70, 2,
         fr + "2 minutes d'installation, téléchargement à 50 kilo-octets/seconde depuis 2 serveurs simultanés."},
        {LANG_french, 10000, 3500, 70, 1,
         fr + "2 minutes d'installation, téléchargement à 50 kilo-octets/seconde avec 1 flux de téléchargement."},
        {LANG_french, 3500, 3500, 70, 2,
         fr + "0 seconde d'installation, téléchargement à 50 kilo-octets/seconde depuis 2 serveurs simultanés."},
        {LANG_german, 10000, 3500, 70, 2,
         de + "2 Minuten bis zum Ende der Installation, Download mit 50 Kilobyte/Sekunde von 2 Servern gleichzeitig."},
        {LANG_german, 10000, 3500, 70, 1,
         de + "2 Minuten bis zum Ende der Installation, Download mit 50 Kilobyte/Sekunde über 1 Download-Verbindung."},
        {LANG_russian, 10000, 3500, 70, 2,
         ru + "2 минуты, загрузка со скоростью 50 килобайт/с с 2 серверов одновременно."},
        {LANG_russian, 10000, 3500, 70, 1, ru + "2 минуты, загрузка со скоростью 50 килобайт/с в 1 поток."},
        {LANG_russian, 3500, 3500, 70, 5, ru + "0 секунд, загрузка со скоростью 50 килобайт/с с 5 серверов одновременно."},
    };
    for (const auto& r : rows) {
        use(r.lang);
        EXPECT_EQ(INST_time_left_line(r.to_download, r.done, r.elapsed, r.servers), r.line)
            << LANG_code(r.lang) << " " << r.done << "/" << r.to_download << " in " << r.elapsed << " s";
    }
}

// Slot 0 of server a.mirror.example, the transfers begun at 100 s.
TEST_F(RunInstallLines, ServerLineExamples)
{
    // The line brings its own two line breaks in front, so the body can append server lines
    // without adding separators.
    const std::string ready = "\n\nDownloading at ", from = " from a.mirror.example.";
    // The rows expect this sentence in English in each language; only the rate's unit is
    // translated. The choice between second and seconds still varies: 0 takes the singular in the
    // French row and the plural in the English one.
    const std::string waiting = "\n\na.mirror.example: " + not_responding + ".  Will retry in ";
    const struct {
        int lang;
        float retry_time, kb_done, kb_in_flight, now;
        std::string line;
    } rows[] = {
        {LANG_english, 104, 100, 20, 104, ready + "30 kilobytes/second" + from},   // due now: ready
        {LANG_english, 0, 100, 20, 100.5f, ready + "120 kilobytes/second" + from},  // counted over 1 s
        {LANG_english, 0, 0, 0, 500, ready + "0 kilobytes/second" + from},          // no file left
        {LANG_english, 0, 1, 0, 101, ready + "1 kilobyte/second" + from},
        {LANG_english, 129.9f, 100, 20, 100, waiting + "29 seconds."},
        {LANG_english, 101.5f, 100, 20, 100, waiting + "1 second."},
        {LANG_english, 100.4f, 100, 20, 100, waiting + "0 seconds."},
        {LANG_french, 104, 100, 20, 104, ready + "30 kilo-octets/seconde" + from},
        {LANG_french, 100.4f, 100, 20, 100, waiting + "0 second."},
        {LANG_french, 102.5f, 100, 20, 100, waiting + "2 seconds."},
        {LANG_german, 104, 100, 20, 104, ready + "30 Kilobyte/Sekunde" + from},
        {LANG_german, 101.5f, 100, 20, 100, waiting + "1 second."},
        {LANG_german, 102.5f, 100, 20, 100, waiting + "2 seconds."},
        {LANG_russian, 104, 100, 20, 104, ready + "30 килобайт/с" + from},
        {LANG_russian, 101.5f, 100, 20, 100, waiting + "1 second."},
        {LANG_russian, 103.5f, 100, 20, 100, waiting + "3 seconds."},
        {LANG_russian, 121.5f, 100, 20, 100, waiting + "21 seconds."},
    };
    for (const auto& r : rows) {
        use(r.lang);
        INST_xfer_state.start_time = 100;
        // Replaces the whole list with one slot, which leaves the second server without one for
        // the check after the loop.
        INST_xfer_state.slots = {slot(r.retry_time, r.kb_done, r.kb_in_flight, not_responding)};
        EXPECT_EQ(INST_server_line(0, r.now), r.line) << LANG_code(r.lang) << " at " << r.now;
    }
    use(LANG_english);
    EXPECT_EQ(INST_server_line(1, 500), "\n\nDownloading at 0 kilobytes/second from b.mirror.example.")
        << "a server without a slot counts as ready";
}

// An index past the slots gives an empty text. UINT32_MAX is included because a bound check that
// adds 1 to the index would wrap to 0 and let it through.
TEST_F(RunInstallLines, SlotMessageCopiesTheStatus)
{
    INST_xfer_state.slots = {slot(0, 0, 0, ""), slot(50, 0, 0, not_responding)};
    EXPECT_EQ(INST_xfer_slot_message(0), "");
    EXPECT_EQ(INST_xfer_slot_message(1), not_responding);
    EXPECT_EQ(INST_xfer_slot_message(2), "");
    EXPECT_EQ(INST_xfer_slot_message(UINT32_MAX), "");
}

// Two servers 70 s into the transfers: 3000 KB downloaded and half of a
// 1000 KB archive in flight, server a fetching, server b resting.
TEST_F(RunInstallLines, BodyHasItsLinesOnlyAboveOnePercent)
{
    FRAME_set_now(70);
    INST_totals.kb_to_download = 10000;
    INST_xfer_state.start_time = 0;
    INST_xfer_state.kb_downloaded = 3000;
    INST_xfer_state.kb_in_flight = 500;
    INST_xfer_state.slots = {slot(0, 2000, 500, ""), slot(99.9f, 1000, 0, not_responding)};
    const std::string lines =
        "About 2 minutes left in the install, downloading at 50 kilobytes/second with 2 simultaneous servers."
        "\n\nDownloading at 35 kilobytes/second from a.mirror.example."
        "\n\nb.mirror.example: " + not_responding + ".  Will retry in 29 seconds.";
    const struct {
        float progress;
        std::string body;
    } rows[] = {
        {0.0f, ""}, {-1.0f, ""}, {0.01f, ""}, {std::nanf(""), ""}, {0.0101f, lines}, {1.0f, lines},
    };
    for (const auto& r : rows)
        EXPECT_EQ(INST_install_body(r.progress), r.body) << r.progress;
}

// Every line in every state, with the missing-text report on: the tables
// name them all, and none of their entries is refused when read.
TEST_F(RunInstallLines, TablesHoldEveryLine)
{
    // Set up before the tables are loaded, so that complaints about their entries are captured
    // too.
    core_log_capture log;
    CMD_options["--missing_strings"] = "";
    for (int lang : {LANG_french, LANG_german, LANG_russian}) {
        use(lang);
        for (int code = 0; code < 4; ++code)
            INST_action_line(code, "a.zip", "5");
        // The counts cover the Russian plural forms: 1 and 21 take the first, 2 and 3 the second,
        // 5 the third.
        for (uint32_t servers : {1u, 2u, 3u, 5u, 21u})
            INST_time_left_line(1000, 10, 5, servers);
        // At time 0 the first value is already due and gives the downloading line; the others wait
        // 1, 2, 5 and 21 whole seconds and so reach the plural forms again.
        for (float retry : {0.0f, 1.5f, 2.5f, 5.5f, 21.5f}) {
            INST_xfer_state.slots = {slot(retry, 1, 0, not_responding)};
            INST_server_line(0, 0);
        }
    }
    const std::string text = log.text();
    size_t a = 0;
    for (size_t b; a < text.size(); a = b + 1) {
        // Without a final line break find returns npos, which min turns into the end of the text;
        // a then moves past the end and the loop stops.
        b = std::min(text.find('\n', a), text.size());
        const std::string line = text.substr(a, b - a);
        // rfind with position 0 looks at the start of the line only, so this asks whether the line
        // begins with the report of a missing text.
        EXPECT_NE(line.rfind("STRING ", 0), 0u) << "missing: " << line;
        if (line.rfind("ERROR: language file line", 0) != 0)
            continue;
        // Refused entries elsewhere in a table are tolerated. A refusal counts here only if the
        // logged line names one of the placeholders that these lines use.
        for (const char* own : {"%1:file%", "%1:time%", "%2:server%", "%2:errormessage%"})
            EXPECT_EQ(line.find(own), std::string::npos) << line;
    }
}

}  // namespace
