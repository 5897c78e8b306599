// The texture binding cache: every texture bind of the program goes through
// TEX_bind_cache, which binds a GL texture name on one of 8 texture units
// and sets that unit's texture environment, remembering per unit what it set
// last and skipping the GL calls when a bind repeats them. Owns the two
// 8-entry memories and "perf/kill_tex". Main thread, main context only;
// whoever deletes texture names or makes the context calls
// TEX_reset_bind_cache.
#pragma once

constexpr int TEX_bind_units = 8;

// Environment modes besides the GL ones: 0 is GL_MODULATE, 33 leaves the
// environment as it is, 1-6 and 14-32 are the combine presets.
enum TEX_env_mode : int { TEX_env_modulate = 0, TEX_env_keep = 33 };

extern int TEX_bound_names[TEX_bind_units];   // name last bound per unit; -1 unknown
extern int TEX_bound_modes[TEX_bind_units];   // mode last set per unit; -1 unknown

// Binds `name` on `unit` (0 to 7) for `target` and sets the environment `mode`.
void TEX_bind_cache(int name, int unit, int mode, int target);

// Forgets every unit's name and mode.
void TEX_reset_bind_cache();
