// Preload library for tests that run a program of ours: the C library's
// rand returns VOL_RAND (a number from 0 to RAND_MAX; 0 when unset or out of
// range) at every call, so every random draw of the program is known in
// advance, whatever the seed. Loaded with LD_PRELOAD (install_run.h).
#include <stdlib.h>

int rand(void)
{
    const char* text = getenv("VOL_RAND");
    const long value = text ? strtol(text, NULL, 10) : 0;
    return value >= 0 && value <= RAND_MAX ? (int)value : 0;
}
