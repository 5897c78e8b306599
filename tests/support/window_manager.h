// A window manager on the test's X server, as a desktop has one: jwm with a
// panel of window_manager_panel_height rows along the top of the screen and
// its own title bars and borders, nothing else. It places, frames, focuses
// and raises the windows, and keeps a dialog over the window it belongs to.
#pragma once

#include <gtest/gtest.h>

#include <string>

constexpr int window_manager_panel_height = 30;

// Starts it on $DISPLAY with its configuration written into `dir`, and waits
// until it keeps its panel's rows from the windows; `pid` its process id
// (for mirror_stop), also when it failed.
::testing::AssertionResult window_manager_start(const std::string& dir, int& pid);
