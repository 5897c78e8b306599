// http_lookup: the download client's host names. A request goes to the name
// HTTP_peer_name gives (the proxy's when one is set, else the server's);
// that name is looked up beside the main thread (plat_lookup), once for all
// the indices that ask for it while the lookup runs, so a proxy's name is
// looked up once for every server; address text needs no lookup. Addresses
// found are kept for the run. A lookup that finds none is logged once, with
// the system's reason, and fails the tries that waited on it; the next try
// looks the name up again. Works on HTTP_client's lookup fields; main
// thread only.
#pragma once

#include <string>
#include <vector>

#include "files/http.h"

// Where the name a request of index k goes to stands.
enum HTTP_lookup_state : uint8_t {
    HTTP_lookup_running = 0,   // being looked up; ask again
    HTTP_lookup_found = 1,     // *addresses: every address, in the system's order
    HTTP_lookup_failed = 2,    // nothing found: *failure says why, for HTTP_failure_text
};

// For a request of index k to `server`: starts the lookup of its name, or
// joins the one under way, and tells how it stands. *addresses stays valid
// until the client is reset. A failure is reported once to each index that
// waited on that lookup. Allocates nothing once the name is known.
HTTP_lookup_state HTTP_lookup_for(HTTP_connection_index k, const std::string& server,
                                  const std::vector<PLAT_sock_address>** addresses, std::string* failure);

// Starts looking up the name requests to `server` go to, unless it is known
// or already being looked up: so the lookups of many servers run together.
void HTTP_look_up(const std::string& server);

// The name requests to `server` go to: the proxy host when one is set.
const std::string& HTTP_peer_name(const std::string& server);
