// The maker's web site: each address is the list host followed by its
// page's path, shown bare or opened as an http:// address that the opener
// accepts.
#include "installer/servers/maker_site.h"

#include <gtest/gtest.h>

#include "core/hl_alert.h"
#include "installer/servers/notices.h"

namespace {

TEST(MakerSite, AddressesFollowTheHost)
{
    const struct {
        const char* host;
        const char* path;
        const char* text;
        const char* page;
    } cases[] = {
        {"www.maker.example", "/FTD.html", "www.maker.example/FTD.html", "http://www.maker.example/FTD.html"},
        {"127.0.0.1:8080", "/order.html", "127.0.0.1:8080/order.html", "http://127.0.0.1:8080/order.html"},
        {"host", "/", "host/", "http://host/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(INST_site_text(c.host, c.path), c.text);
        EXPECT_EQ(INST_site_page(c.host, c.path), c.page);
    }
}

// The pages the installer opens are all on the list host, each a web
// address the opener hands on; the License shows the commercial-use page
// without its scheme.
TEST(MakerSite, EveryPageIsOnTheListHostAndCanBeOpened)
{
    const std::string host = INST_list_host;
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.find("://"), std::string::npos);
    EXPECT_EQ(host.find_first_of("/\\ "), std::string::npos);
    const std::string pages[] = {INST_order_page(), INST_commercial_use_page(), INST_demo_page()};
    for (const std::string& page : pages) {
        EXPECT_EQ(page.rfind("http://" + host + "/", 0), 0u) << page;
        EXPECT_TRUE(INST_is_web_address(page)) << page;
        EXPECT_TRUE(HL_shell_target_ok(page)) << page;
    }
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    EXPECT_EQ("http://" + INST_commercial_use_text(), INST_commercial_use_page());
    EXPECT_EQ(INST_commercial_use_text(), host + "/FTD.html");
    EXPECT_EQ(std::string(INST_server_list_path).rfind('/'), 0u);
}

}  // namespace
