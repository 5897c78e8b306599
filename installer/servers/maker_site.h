// The maker's web site: the list host, from which the server list is
// fetched, and every address on it that the installer shows or opens (the
// order page behind BUY ONLINE, the commercial-use page the License names,
// the demo page of the newer-formats notice). The host is the one setting;
// each address is derived from it here and nowhere else. No state.
#pragma once

#include <string>

// The maker's web host: a bare host name, no scheme and no "/" or "\" at its
// end. The translation tables hold the sentences that name it, so a new
// host needs their entries too.
inline constexpr const char* INST_list_host = "www.quennard-research.example";

// The path of the server list on the list host.
inline constexpr const char* INST_server_list_path = "/serverlist9.txt";

// A page of `host` as the user reads it: host + `path` (which starts with "/").
std::string INST_site_text(const std::string& host, const std::string& path);
// The web address of that page: "http://" + INST_site_text.
std::string INST_site_page(const std::string& host, const std::string& path);

std::string INST_order_page();           // BUY ONLINE: http://<list host>/order.html
std::string INST_commercial_use_text();  // the License's "See ..." line: <list host>/FTD.html
std::string INST_commercial_use_page();  // the same page as a web address
std::string INST_demo_page();            // the newer-formats notice: http://<list host>/demo.html
