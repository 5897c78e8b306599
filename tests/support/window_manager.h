// A window manager on the test's X server, as a desktop has one: jwm with a
// panel of window_manager_panel_height rows along the top of the screen
// (its tray), or openbox, which keeps no panel of its own (a test gives it
// one, x_panel); each with its own title bars and borders, nothing else.
// It places, frames, focuses and raises the windows, and keeps a dialog over
// the window it belongs to.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/x_client.h"

constexpr int window_manager_panel_height = 30;

enum class window_manager_kind { jwm, openbox };

// Starts it on $DISPLAY with its configuration written into `dir`, and waits
// until it runs (jwm: until it keeps its panel's rows from the windows);
// `pid` its process id (for mirror_stop), also when it failed. For openbox,
// `openbox_rules` is put into its configuration's <applications> block.
::testing::AssertionResult window_manager_start(const std::string& dir, int& pid,
                                                window_manager_kind kind = window_manager_kind::jwm,
                                                const std::string& openbox_rules = "");

// Waits until the window manager says the free part of the screen is `work`.
::testing::AssertionResult window_manager_wait_work_area(const x_rect& work);
