// The maker's web site and its addresses (see maker_site.h).
#include "installer/servers/maker_site.h"

static const char* const site_order_path = "/order.html";
static const char* const site_commercial_use_path = "/FTD.html";
static const char* const site_demo_path = "/demo.html";

std::string INST_site_text(const std::string& host, const std::string& path)
{
    // Joins without adding a separator, so a path lacking its leading "/" would run into the host
    // name.
    return host + path;
}

std::string INST_site_page(const std::string& host, const std::string& path)
{
    return "http://" + INST_site_text(host, path);
}

std::string INST_order_page()
{
    return INST_site_page(INST_list_host, site_order_path);
}

std::string INST_commercial_use_text()
{
    return INST_site_text(INST_list_host, site_commercial_use_path);
}

std::string INST_commercial_use_page()
{
    return INST_site_page(INST_list_host, site_commercial_use_path);
}

std::string INST_demo_page()
{
    return INST_site_page(INST_list_host, site_demo_path);
}
