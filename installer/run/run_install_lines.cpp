// The Install screen's action line, time-left line and server lines.
#include "installer/run/run_install_lines.h"

#include <algorithm>

#include "files/lang.h"
#include "graphics/frame_clock.h"
#include "installer/planning/plan_totals.h"
#include "installer/servers/server_list.h"
#include "installer/transfers/xfer_loop.h"
#include "installer/wizard/wiz_format.h"

// The action templates by INST_action; they are the tables' keys.
static const char* const LINES_ACTION[] = {
    "Deleting %1:file% because that file is no longer needed!",
    "Downloading and installing %1:file%, currently %2:progress%% done with that file.",
    "Skipping %1:file% because it is already installed.",
    "Skipping %1:file% because you don't need it.",
};

// `kb` over `elapsed` seconds, the elapsed time taken as at least 1 s.
static float lines_rate(float kb, float elapsed)
{
    // With 300 kB after 0.5 s this gives 300, not 600; a zero or negative time also divides by 1.
    return kb / (elapsed > INST_LINES_MIN_ELAPSED ? elapsed : INST_LINES_MIN_ELAPSED);
}

std::string INST_action_line(int32_t code, std::string_view file, std::string_view percent)
{
    // The code indexes LINES_ACTION directly, so the table must keep the order of the INST_action
    // values.
    if (code < INST_ACTION_DELETE || code > INST_ACTION_NOT_NEEDED)
        return "";
    std::string templ, out;
    LANG_translate(templ, LINES_ACTION[code]);
    if (code == INST_ACTION_DOWNLOAD)
        return LANG_subst_2(out, templ, file, percent);
    return LANG_subst_1(out, templ, file);
}

std::string INST_time_left_line(float kb_to_download, float kb_done, float elapsed, uint32_t servers)
{
    const float left = kb_to_download - kb_done > 0.0f ? kb_to_download - kb_done : 0.0f;
    const float rate = lines_rate(kb_done, elapsed);
    // A zero rate would make the division below meaningless, and the negated test also catches a
    // rate that is not a number.
    if (!(rate > 0.0f) && left > 0.0f)
        return "";
    // 1000 kB planned and 400 done after 20 s give a rate of 20 and 600 / 20 = 30 s left.
    const float time_left = left > 0.0f ? left / rate : 0.0f;
    // Capped before the cast, so that a huge count cannot turn negative.
    const int count = int(std::min<uint32_t>(servers, INT32_MAX));
    std::string templ, out;
    LANG_plural(templ, count,
                "About %1:time% left in the install, downloading at %2:rate% with %3:number% download stream.",
                "About %1:time% left in the install, downloading at %2:rate% with %3:number% simultaneous "
                "servers.");
    return LANG_subst_3(out, templ, INST_fmt_duration(time_left), INST_fmt_rate(rate), INST_fmt_int(count));
}

// The line of a server whose slot rests until `retry_time`.
static std::string lines_waiting(uint32_t i, float retry_time, float now)
{
    const float left = retry_time - now > 0.0f ? retry_time - now : 0.0f;
    // The cap is the largest float below 2^31; converting a larger one to int would be undefined.
    const int seconds = int(std::min(left, 2147483520.0f));   // truncated: 29.9 s reads 29
    std::string templ, out;
    LANG_plural(templ, seconds, "\n\n%1:server%: %2:errormessage%.  Will retry in %3:seconds% second.",
                "\n\n%1:server%: %2:errormessage%.  Will retry in %3:seconds% seconds.");
    return LANG_subst_3(out, templ, INST_server_list[i].host, INST_xfer_slot_message(i), INST_fmt_int(seconds));
}

std::string INST_server_line(uint32_t i, float now)
{
    const auto& slots = INST_xfer_state.slots;
    // The index is checked before the slot is read, since nothing here ties the number of slots to
    // the number of servers.
    if (i < slots.size() && slots[i].retry_time > now)
        return lines_waiting(i, slots[i].retry_time, now);
    const float kb = i < slots.size() ? slots[i].kb_done + slots[i].kb_in_flight : 0.0f;
    // Resting time counts too, since the average runs from the start of the transfers: 600 kB
    // after 60 s reads 10 even if the slot fetched for only 20 s.
    const float rate = lines_rate(kb, now - INST_xfer_state.start_time);
    std::string templ, out;
    LANG_translate(templ, "\n\nDownloading at %1:rate% from %2:server%.");
    return LANG_subst_2(out, templ, INST_fmt_rate(rate), INST_server_list[i].host);
}

std::string INST_install_body(float progress)
{
    // The float nearest 0.01 lies just below the double 0.01, so it still gives an empty body, as
    // does a progress that is not a number.
    if (!(progress > INST_LINES_PROGRESS))
        return "";
    // One clock reading serves all lines, so their times and rates agree.
    const float now = FRAME_now();
    const auto& x = INST_xfer_state;
    std::string body = INST_time_left_line(INST_totals.kb_to_download, x.kb_downloaded + x.kb_in_flight,
                                           now - x.start_time, uint32_t(INST_server_list.size()));
    for (uint32_t i = 0; i < INST_server_list.size(); ++i)
        body += INST_server_line(i, now);
    return body;
}
