// jwm started and waited for.
#include "tests/support/window_manager.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/mirror.h"
#include "tests/support/x_client.h"

static constexpr const char* jwm_config = R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="0" height="30" autohide="off"><Spacer/></Tray>
</JWM>
)";

::testing::AssertionResult window_manager_start(const std::string& dir, int& pid)
{
    const std::string config = dir + "/jwmrc";
    std::ofstream(config) << jwm_config;
    pid = mirror_spawn({"jwm", "-f", config}, nullptr, nullptr);
    if (pid <= 0)
        return ::testing::AssertionFailure() << "jwm did not start (is the jwm package installed?)";
    x_rect all, work_area;
    for (int waited = 0; waited < 20000; waited += 50) {
        if (x_screen_area(all, work_area) && work_area.y == window_manager_panel_height)
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "jwm never kept its panel's rows: the free part starts at row "
                                         << work_area.y;
}
