// HL_apply_language: switches the translation tables to the current language.
// Kept apart from the alerts so that only a program that switches languages
// needs the current-language global of the translation module.
#include "core/hl_alert.h"

#include "files/lang.h"

void HL_apply_language()
{
    if (LANG_current == LANG_english)
        LANG_reset();
    else
        LANG_load(LANG_current);
}
