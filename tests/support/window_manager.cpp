// jwm or openbox started and waited for.
#include "tests/support/window_manager.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/mirror.h"

// The tray's height must stay equal to window_manager_panel_height: window_manager_start takes jwm
// as running only when the work area begins at that row.
static constexpr const char* jwm_config = R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="0" height="30" autohide="off"><Spacer/></Tray>
</JWM>
)";

static std::string openbox_config(const std::string& rules)
{
    return R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name></theme>
  <desktops><number>1</number></desktops>
  <applications>)" +
           rules + R"(</applications>
</openbox_config>
)";
}

// Polls every 50 ms, 20 s at most, until `done` holds.
template <typename Done>
static bool wm_poll(Done done)
{
    // 20000 / 50 gives 400 tries, the first of them without a wait.
    for (int waited = 0; waited < 20000; waited += 50) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

::testing::AssertionResult window_manager_start(const std::string& dir, int& pid, window_manager_kind kind,
                                                const std::string& openbox_rules)
{
    const bool jwm = kind == window_manager_kind::jwm;
    const std::string config = dir + (jwm ? "/jwmrc" : "/openbox-rc.xml");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the window manager is spawned and reads it.
    std::ofstream(config) << (jwm ? std::string(jwm_config) : openbox_config(openbox_rules));
    pid = jwm ? mirror_spawn({"jwm", "-f", config}, nullptr, nullptr)
              : mirror_spawn({"openbox", "--config-file", config}, nullptr, nullptr);
    const char* name = jwm ? "jwm" : "openbox";
    if (pid <= 0)
        return ::testing::AssertionFailure() << name << " did not start (is the " << name << " package installed?)";
    x_rect all, work_area;
    // A started process is not enough: the test's windows would be placed before the tray has
    // reserved its rows. A work area starting at row 30 shows that it has.
    if (jwm && wm_poll([&] { return x_screen_area(all, work_area) && work_area.y == window_manager_panel_height; }))
        return ::testing::AssertionSuccess();
    // Openbox reserves no rows, so the work area tells nothing here. This property is the one a
    // running window manager sets by the desktop conventions.
    if (!jwm && wm_poll([] { return !x_window_property(0, "_NET_SUPPORTING_WM_CHECK").empty(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " never ran: the free part is " << x_rect_text(work_area);
}

::testing::AssertionResult window_manager_wait_work_area(const x_rect& work)
{
    x_rect all, now;
    // The last area read stays in now, so the failure can say what the screen had instead.
    if (wm_poll([&] {
            return x_screen_area(all, now) && now.x == work.x && now.y == work.y && now.width == work.width &&
                   now.height == work.height;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the free part stayed " << x_rect_text(now) << ", not "
                                         << x_rect_text(work);
}
