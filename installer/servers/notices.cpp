// Installer notices.
#include "installer/servers/notices.h"

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "files/lang.h"
#include "installer/servers/maker_site.h"

// The notices' state.
static struct {
    bool open_pages = true;   // see INST_notices_open_pages
    std::string page;         // see INST_notice_page
} notice_state;

// Opens `page`, or with pages off keeps it for the caller; either way it is
// the last notice's page when the opener would take it.
static void notice_open(const std::string& page)
{
    // Recorded before the switch is tested, so the page is known with opening off too; a refused
    // page stores "", which also drops an earlier notice's page.
    notice_state.page = HL_shell_target_ok(page) ? page : std::string();
    if (notice_state.open_pages)
        HL_shell_open(page);
}

// Only the letters of `text` are lowered, so `prefix` must be given in lower case or it can't
// match.
static bool notice_starts_with_nocase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        // Text shorter than the prefix fails here: "http:/" runs out at i = 6, before the second
        // slash.
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool INST_is_web_address(const std::string& text)
{
    // Neither test covers the other: the prefixes part at index 4, ":" against "s".
    return notice_starts_with_nocase(text, "http://") || notice_starts_with_nocase(text, "https://");
}

void INST_server_notice_newer_installer(const std::string& page)
{
    std::string l1, l2;
    LANG_translate(l1, "There is a newer version of the Volnair web demo installer available.", 0);
    LANG_translate(l2, "I will take you to the web page where you can downoad it.", 0);
    ZAZIZU_alert(0, l1, l2, "", "", t_info, "utils", 80);
    // The page is a word from the downloaded server list, so anything without a web scheme is kept
    // from the shell opener.
    if (INST_is_web_address(page))
        notice_open(page);
    else
        notice_state.page.clear();
    HL_quit_flag = 1;
}

void INST_server_notice_newer_formats(const std::string& file_path)
{
    std::string l1, l2, l3;
    LANG_translate(l1,
                   "OK I am checking the Quennard Research servers and I am finding file formats that are newer "
                   "than I can understand!",
                   0);
    LANG_translate(l2, "In other words, you need to get a new installer!", 0);
    // The host is joined in before the lookup, so the translation key is the whole sentence with
    // the host name in it.
    LANG_translate(l3, std::string("No problem... grab it at the download section of ") + INST_list_host + ".", 0);
    ZAZIZU_alert(0, l1, l2, l3, file_path, t_info, "utils", 89);
    notice_open(INST_demo_page());
    HL_quit_flag = 1;
}

void INST_notices_open_pages(bool open)
{
    notice_state.open_pages = open;
}

const std::string& INST_notice_page()
{
    // Refers to the live state: the next notice changes the string, so copy it to keep it.
    return notice_state.page;
}
