// Capability detection: fills OGL_caps and the limits and GL strings of
// OGL_state once, at start-up, with the main context current. Flags come
// from the GL version and extension string, are corrected for known
// drivers, lose features whose entry points or prerequisites are missing,
// take the command-line switches, and threaded GL always ends off. Then the
// capability log and the hardware checks. The detection itself (OGL_detect)
// is a function of the GL strings, a source of limits and entry points, and
// the options, so it runs without a context too. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "core/hl_options.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_state.h"

// The four GL strings; a null one reads as "" (no context, or a core profile).
struct OGL_gl_strings {
    const char* vendor = nullptr;
    const char* renderer = nullptr;
    const char* version = nullptr;
    const char* extensions = nullptr;
};

// What detection asks of GL besides its strings: the current context, or a
// test's table.
class OGL_gl_source {
public:
    virtual ~OGL_gl_source() = default;
    virtual void* proc(const char* name) = 0;                 // window-system lookup; null: none
    virtual int integer(unsigned pname) = 0;                  // glGetIntegerv; 0 when it gives nothing
    virtual float floating(unsigned pname, int index) = 0;    // element `index` of glGetFloatv
    virtual int program(unsigned target, unsigned pname) = 0; // glGetProgramivARB; 0 when none
    virtual const char* glsl_version() = 0;                   // the shading-language version; null: none
};

// A notice of the hardware checks, to be shown in order after the log.
struct OGL_notice {
    int kind = 0;              // HL_alert_kind
    int line = 0;              // the source line the alert names
    std::string lines[4];      // English; each non-empty line is translated when shown
};

struct OGL_detection {
    std::string log;                  // the capability log's lines and detection's own notes
    std::vector<OGL_notice> notices;  // in the order they are raised
};

// The whole detection and hardware check into `caps` and `state` (its
// strings and limits), with what it writes and raises in `out`.
void OGL_detect(const OGL_gl_strings& strings, OGL_gl_source& gl, const CMD_option_map& options,
                OGL_caps_rec& caps, OGL_state_rec& state, OGL_detection& out);

// 100 x major + 10 x minor of a GL version text ("2.1.2 ..." gives 210); 100
// for a text of neither form.
int OGL_version_number(const char* version);

// Detection on the current context into OGL_caps and OGL_state: writes the
// log to HL_log and raises the notices through the alert service.
void OGL_init_extensions();
// Each notice through the alert service in order, its non-empty lines
// translated (a t_quit notice ends the program).
void OGL_raise_notices(const std::vector<OGL_notice>& notices);

// Threaded GL off, with a notice, when it was on; nothing when it was off.
void OGL_disable_threaded_gl();
