// Server options of the command line.
#include "installer/servers/server_options.h"

#include <string_view>

#include "core/hl_log.h"
#include "core/hl_options.h"
#include "core/hl_utils.h"

// The release folder is joined on as it stands, so "example.org/files/" with folder "v2" gives
// host "example.org" and path "/files/v2/".
INST_server_rec INST_server_from_option(const std::string& value)
{
    const size_t slash = value.find('/');
    const bool split = slash != std::string::npos;
    INST_server_rec rec;
    rec.host.assign(value, 0, split ? slash : value.size());
    rec.path.assign(split ? std::string_view(value).substr(slash) : std::string_view("/"));
    rec.path.append(INST_release_folder);
    rec.path.push_back('/');
    rec.third = value;
    return rec;
}

int32_t INST_server_clone_count(const std::string& value)
{
    return HL_text_to_int(value);
}

static void options_clone_first(int32_t count)
{
    // Zero or a negative count leaves the list as it is, without a log line.
    if (count <= 0)
        return;
    if (INST_server_list.empty()) {
        HL_log << "SERVERS: --server_clone ignored: there is no server to copy\n";
        return;
    }
    if (count > INST_server_clone_max) {
        HL_log << "SERVERS: --server_clone=" << count << " limited to " << INST_server_clone_max << " copies\n";
        count = INST_server_clone_max;
    }
    // Held by value: the reserve below may move the list's storage, which would leave a reference
    // to the front record dangling.
    const INST_server_rec first = INST_server_list.front();
    INST_server_list.reserve(INST_server_list.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        INST_server_list.push_back(first);
}

void INST_apply_server_options()
{
    // Comes first because INST_server_from_option builds the folder into the paths below; records
    // already in the list keep their old path.
    if (CMD_has_option("--install_name"))
        INST_release_folder = CMD_option_value("--install_name");
    if (CMD_has_option("--server")) {
        // The old list goes before the new record is judged, so a value with an empty host, such
        // as "/x", leaves no server.
        INST_server_list.clear();
        INST_server_list_add(INST_server_from_option(CMD_option_value("--server")));
    }
    if (CMD_has_option("--add_server"))
        INST_server_list_add(INST_server_from_option(CMD_option_value("--add_server")));
    // Runs last, so the copies are of the server that "--server" put first.
    if (CMD_has_option("--server_clone"))
        options_clone_first(INST_server_clone_count(CMD_option_value("--server_clone")));
}
