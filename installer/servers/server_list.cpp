// Server list reader.
#include "installer/servers/server_list.h"

#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/http.h"
#include "files/vmap.h"
#include "installer/directory/text_scan.h"
#include "installer/servers/notices.h"

std::vector<INST_server_rec> INST_server_list;            // see server_list.h
std::string INST_release_folder = "Not Yet Scanned";      // see server_list.h
int32_t INST_beta_wanted = 0;                             // see server_list.h

// "SERVER": host, then the next two non-empty lines as path and third value.
static void list_server_block(TXT_cursor& t)
{
    INST_server_rec rec;
    rec.host.assign(TXT_rest_of_line(t));
    TXT_skip_line_ends(t);
    rec.path.assign(TXT_rest_of_line(t));
    TXT_skip_line_ends(t);
    rec.path.append(INST_release_folder).append("/");
    rec.third.assign(TXT_rest_of_line(t));
    TXT_skip_line_ends(t);
    INST_server_list_add(std::move(rec));
}

// "BETA" / "FINAL": the folder counts when the beta flag selects the line.
static void list_folder_line(TXT_cursor& t, bool selected)
{
    const std::string_view folder = TXT_rest_of_line(t);
    if (selected)
        INST_release_folder.assign(folder);
    TXT_skip_line_ends(t);
}

// "INS_VERSION": number, a word that is dropped, the page. True when newer.
static bool list_version_line(TXT_cursor& t, std::string& page)
{
    const int32_t version = TXT_integer(t);
    TXT_token(t);
    const std::string_view word = TXT_token(t);
    TXT_next_line(t);
    if (version <= INST_installer_version)
        return false;
    page.assign(word);
    return true;
}

bool INST_server_list_scan(TXT_cursor& t, std::string& page)
{
    TXT_skip_line_ends(t);
    while (t.cur < t.end) {
        if (TXT_match_keyword(t, "BETA", true))
            list_folder_line(t, INST_beta_wanted != 0);
        else if (TXT_match_keyword(t, "FINAL", true))
            list_folder_line(t, INST_beta_wanted == 0);
        else if (TXT_match_keyword(t, "INS_VERSION", false)) {
            if (list_version_line(t, page))
                return false;
        } else if (TXT_match_keyword(t, "ENDOFLIST", true))
            return true;
        else if (TXT_match_keyword(t, "SERVER", true))
            list_server_block(t);
        else
            TXT_next_line(t);
    }
    return true;
}

bool INST_server_list_read(VMAP_file& map)
{
    TXT_cursor t{map.cursor, map.end};
    std::string page;
    const bool ended = INST_server_list_scan(t, page);
    map.cursor = t.cur;
    if (!ended)
        INST_server_notice_newer_installer(page);
    return ended;
}

int INST_server_list_add(INST_server_rec&& rec)
{
    const std::string& host = rec.host;
    // The client sends a host as it stands: one it would refuse fails every
    // request, so such a record is useless.
    const bool host_ok = HTTP_server_name_ok(host) && host.back() != '/' && host.back() != '\\';
    const bool path_ok = !rec.path.empty() && rec.path.front() == '/';
    if (!host_ok || !path_ok) {
        HL_log << "SERVERS: dropped a server record the HTTP client cannot use: host '" << HL_outside(host)
               << "', path '" << HL_outside(rec.path) << "'\n";
        return 0;
    }
    INST_server_list.push_back(std::move(rec));
    return 1;
}
