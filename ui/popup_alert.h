// The program's own modal pop-ups that the framework opens: the alert
// "BE ADVISED" (type 994) with its one button, which for `t_language` is the
// language chooser, and the folder chooser's path field (type 998) for
// systems without a desktop chooser. Each runs frames of the main loop
// until answered, or until the quit flag is set. Main thread only.
#pragma once

#include <string>

// Shows an alert in pop-up 994 until the button, Enter or (but for the
// language chooser) Escape acknowledges it. `t_info` and `t_language` then
// switch to `return_popup`; `t_quit` and `t_crash` leave the pop-up up.
void POPUP_show_alert(int return_popup, const std::string& line1, const std::string& line2,
                      const std::string& line3, const std::string& line4, int kind,
                      const std::string& location);

// Asks for a folder path in pop-up 998, starting with `initial`. True with
// `answer` on OK or Enter; false on Cancel, Escape or a quit request.
bool POPUP_ask_folder(const std::string& title, const std::string& initial, std::string& answer);
