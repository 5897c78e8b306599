// The clipboard's text over SDL2.
#include "platform/plat_clipboard.h"

#include "platform/plat_video_local.h"

// Each call checks plat_video_owned first and returns false without reaching SDL when the video
// system is not held.
bool PLAT_clipboard_has_text()
{
    return plat_video_owned() && SDL_HasClipboardText() == SDL_TRUE;
}

bool PLAT_clipboard_get_text(std::string& out)
{
    if (!plat_video_owned())
        return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return plat_video_fail("clipboard");
    out = text;
    // SDL allocated this text for the caller, so it is released once copied.
    SDL_free(text);
    return true;
}

bool PLAT_clipboard_set_text(const std::string& text)
{
    if (!plat_video_owned())
        return false;
    if (SDL_SetClipboardText(text.c_str()) != 0)
        return plat_video_fail("clipboard");
    return true;
}
