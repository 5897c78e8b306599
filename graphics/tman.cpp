// The texture manager.
#include "graphics/tman.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/hl_alert.h"
#include "core/hl_init.h"
#include "core/hl_progress.h"
#include "core/hl_utils.h"
#include "graphics/frame_clock.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_obj.h"

// Keeps a table of owned texture objects whose index is the ref, and sends each load to one of
// three helpers: scratch pixels, manual ref or automatic ref. The helper finds or fills the slot
// under the lock, releases it, and then calls load() on the object. Binding and the loaded test go
// through TMAN_lookup, which hands out a plain pointer that is good until the object is deleted.
// TMAN_init runs first, because it makes the deletion queue and the grey texture.
unsigned char*& TMAN_scratch_pixels = HL_scratch_pixels;
int& TMAN_scratch_width = HL_scratch_width;
int& TMAN_scratch_height = HL_scratch_height;
double TMAN_last_load_time = 0.0;

namespace {

// One missing-texture flag pair.
struct missing_flag {
    std::atomic<int> raised{0};
    std::atomic<int> acknowledged{0};
};

// Module state. At the process's end it frees every texture object still
// held; their GL textures are only forgotten, since the context that owned
// them is gone by then (or goes with the process).
struct tman_state {
    std::mutex lock;                                   // guards refs and names
    std::vector<TEX_obj*> refs;                        // owning; indexed by ref, null when empty
    std::unordered_map<std::string, TMAN_ref> names;   // automatic refs by tidied name
    missing_flag scenery, aircraft, other;
    ~tman_state()
    {
        for (TEX_obj* obj : refs)
            if (obj != nullptr) {
                obj->gl_name = 0;
                delete obj;
            }
    }
} tman;

// The slot of `ref` (grows the table); caller holds the lock.
TEX_obj*& tman_slot(TMAN_ref ref)
{
    // `ref` must not be negative, since the cast would turn it into a huge index. Ref 934 on an
    // empty table grows it to 935 slots. Growing may move the table, so a returned reference must
    // not be kept past the lock.
    if (static_cast<size_t>(ref) >= tman.refs.size())
        tman.refs.resize(static_cast<size_t>(ref) + 1, nullptr);
    return tman.refs[static_cast<size_t>(ref)];
}

unsigned tman_gl_name(TMAN_ref ref)
{
    // The grey texture's GL name is fixed to its ref, 934; other objects start with 0, meaning no
    // GL texture yet.
    return ref == TMAN_ref_grey ? TMAN_ref_grey : 0;
}

std::string tman_value(const char* format, double v)
{
    return HL_sprintf_floats(format, static_cast<float>(v), 0);
}

// Removes parent steps: "/../" inside the name and a final "/..", each
// with the component before it. Other names holding ".." stay as they are.
std::string tman_tidy(std::string name)
{
    // Traced: in "a/b/../c" the parent step is at 3 and the slash before it at 1, so five
    // characters go and "a/c" is left.
    size_t from = 1;
    for (;;) {
        size_t at = name.find("/..", from);
        // Passes over components that merely begin with two dots, such as "/..x".
        while (at != std::string::npos && !(at + 3 == name.size() || name[at + 3] == '/'))
            at = name.find("/..", at + 1);
        // At 0 there is no component left to remove, and `at - 1` below would wrap around.
        if (at == std::string::npos || at == 0)
            return name;
        const size_t slash = name.rfind('/', at - 1);
        if (slash == std::string::npos)
            return name;
        name.erase(slash, at + 3 - slash);
        // The search resumes at the cut, because the removal can bring another parent step there:
        // "a/b/c/../../d" becomes "a/b/../d", then "a/d".
        from = slash;
    }
}

TEX_obj* tman_load_auto(int policy, int flags, const std::string& raw)
{
    if (raw.empty())
        return nullptr;
    const std::string name = tman_tidy(raw);
    TEX_obj* obj = nullptr;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        const auto it = tman.names.find(name);
        if (it != tman.names.end()) {
            // A known name shares its object and gains a reference; it is not loaded again, even
            // if its first load failed.
            TEX_obj* found = tman.refs[static_cast<size_t>(it->second)];
            found->add_ref();
            return found;
        }
        // Takes the first empty slot from 1243 up, so freed refs are used again. If the table is
        // shorter than that, the loop ends at once and tman_slot grows it.
        size_t index = TMAN_first_auto_ref;
        while (index < tman.refs.size() && tman.refs[index] != nullptr)
            ++index;
        const auto ref = static_cast<TMAN_ref>(index);
        tman.names[name] = ref;
        obj = tman_slot(ref) = new TEX_obj(ref, tman_gl_name(ref), name, flags, policy);
    }
    obj->load();
    return obj;
}

TMAN_ref tman_load_manual(int policy, TMAN_ref ref, int flags, const std::string& name)
{
    if (name.empty())
        return 0;
    TEX_obj* obj = nullptr;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        // An occupied slot keeps its object and only gets a new source, so pointers to it stay
        // good; `flags` counts only when the object is first made.
        TEX_obj*& slot = tman_slot(ref);
        if (slot == nullptr)
            slot = new TEX_obj(ref, tman_gl_name(ref), name, flags, policy);
        else
            slot->set_file(name, policy);
        obj = slot;
    }
    return obj->load() ? ref : 0;
}

TMAN_ref tman_load_scratch(TMAN_ref ref, int flags, unsigned char* pixels, int width, int height,
                           const std::string& name)
{
    TEX_obj* obj = nullptr;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        TEX_obj*& slot = tman_slot(ref);
        if (slot == nullptr)
            slot = new TEX_obj(ref, tman_gl_name(ref), flags, pixels, width, height, name);
        else
            slot->set_buffer(pixels, width, height, name);
        obj = slot;
    }
    return obj->load() ? ref : 0;
}

bool tman_progress_exempt(TMAN_ref ref)
{
    // Ref 0 is in the list, so automatic loads draw no progress message.
    return ref == 0 || ref == 277 || ref == TMAN_ref_interface || (ref >= 397 && ref <= 412) || ref == TMAN_ref_grey;
}

void tman_raise(missing_flag& f)
{
    int zero = 0;
    // Only the change from 0 to 1 succeeds, so raising again does nothing. Just TMAN_reset sets
    // the pair back to 0, hence a flag once acknowledged stays quiet until then.
    f.raised.compare_exchange_strong(zero, 1);
}

bool tman_pending(const missing_flag& f)
{
    return f.raised.load() == 1 && f.acknowledged.load() == 0;
}

int tman_ack(missing_flag& f)
{
    int zero = 0;
    // Gives 0 to the first caller and 1 to later ones; the exchange lets just one caller be first.
    return f.acknowledged.compare_exchange_strong(zero, 1) ? 0 : 1;
}

}  // namespace

void TMAN_init()
{
    TEX_init_delete_queue();
    // Four pixels of three equal bytes make the 12 bytes of a 2 x 2 grey image.
    std::memset(TMAN_scratch_pixels, 130, 12);
    TMAN_scratch_width = TMAN_scratch_height = 2;
    TMAN_load(0, TMAN_ref_grey, 0x201, 2, "scratch_array-blank_gray");
}

TMAN_ref TMAN_load(int missing_policy, TMAN_ref manual_ref, int flags, int load_time, const std::string& name)
{
    if (name.empty())
        return 0;
    const bool scratch = name.compare(0, 13, "scratch_array") == 0;
    const double now = HL_seconds();
    // A message needs more than a second since the previous load, so a quick run of loads does not
    // redraw the screen for each texture.
    if (now > TMAN_last_load_time + 1.0 && load_time == 2 && !scratch && !tman_progress_exempt(manual_ref))
        HL_draw_progress("Loading bitmap " + name + ".", nullptr);
    // Read again rather than taken from `now`, so time spent drawing the message is not counted as
    // a gap between loads.
    TMAN_last_load_time = HL_seconds();
    // The cast also catches small negative values: -1 becomes 255.
    if (static_cast<unsigned char>(load_time) >= 3)
        ZAZIZU_alert(0, "Trying to create an invalid texture load_time!", name, "value:", tman_value("%1.0f", load_time),
                     t_crash, "tman", __LINE__);
    if (manual_ref < 0 || manual_ref >= TMAN_first_auto_ref)
        ZAZIZU_alert(0, "Trying to bind too low or high a manual_ref!", name, "value:", tman_value("%1.0f", manual_ref),
                     t_crash, "tman", __LINE__);
    if (scratch)
        return tman_load_scratch(manual_ref, flags, TMAN_scratch_pixels, TMAN_scratch_width, TMAN_scratch_height, name);
    if (manual_ref == 0) {
        TEX_obj* obj = tman_load_auto(missing_policy, flags, name);
        return obj != nullptr ? obj->ref : 0;
    }
    return tman_load_manual(missing_policy, manual_ref, flags, name);
}

void TMAN_bind(TMAN_ref ref, int unit, int mode)
{
    TEX_obj* obj = TMAN_lookup(ref);
    if (obj == nullptr)
        ZAZIZU_alert(0, "Null texture - how?", "", tman_value("ref=%6.0f", ref), "", t_crash, "tman", __LINE__);
    obj->bind(unit, mode);
}

void TMAN_unload(TMAN_ref ref)
{
    if (ref >= TMAN_first_auto_ref) {
        TEX_obj* obj = TMAN_lookup(ref);
        ZAZIZU_alert(0, "Error: dynamic textures should be released, not unloaded.",
                     obj != nullptr ? obj->name_string() : "", tman_value("%f", ref), "", t_crash, "tman", __LINE__);
    }
    TEX_obj* obj = nullptr;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        if (ref < 0 || static_cast<size_t>(ref) >= tman.refs.size() || tman.refs[static_cast<size_t>(ref)] == nullptr)
            return;
        obj = tman.refs[static_cast<size_t>(ref)];
        // The hook runs while the slot is still filled. The slot is then emptied under the lock,
        // so no later lookup can find the object about to be deleted.
        obj->unload_hook();
        tman.refs[static_cast<size_t>(ref)] = nullptr;
    }
    delete obj;
}

TEX_obj* TMAN_lookup(TMAN_ref ref)
{
    std::lock_guard<std::mutex> g(tman.lock);
    if (ref < 0 || static_cast<size_t>(ref) >= tman.refs.size())
        return nullptr;
    return tman.refs[static_cast<size_t>(ref)];
}

void TMAN_follow_layout_scale()
{
    std::vector<TEX_obj*> objs;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        // Works on a copy so the lock is free during the calls; std::mutex is not recursive, and a
        // call back into TMAN_lookup would otherwise block.
        objs = tman.refs;
    }
    for (TEX_obj* obj : objs)
        if (obj != nullptr)
            obj->follow_layout_scale();
}

TEX_obj* TMAN_get_obj(TMAN_ref ref)
{
    return TMAN_lookup(ref);
}

bool TMAN_is_loaded(TMAN_ref ref)
{
    TEX_obj* obj = TMAN_lookup(ref);
    // A filled slot is not enough: objects enter the table before their image loads and stay there
    // if it fails.
    return obj != nullptr && obj->loaded.load() == 1;
}

void TMAN_missing_scenery_raise() { tman_raise(tman.scenery); }
void TMAN_missing_aircraft_raise() { tman_raise(tman.aircraft); }
void TMAN_missing_other_raise() { tman_raise(tman.other); }
bool TMAN_missing_scenery_pending() { return tman_pending(tman.scenery); }
bool TMAN_missing_aircraft_pending() { return tman_pending(tman.aircraft); }
bool TMAN_missing_other_pending() { return tman_pending(tman.other); }
int TMAN_missing_scenery_ack() { return tman_ack(tman.scenery); }
int TMAN_missing_aircraft_ack() { return tman_ack(tman.aircraft); }
int TMAN_missing_other_ack() { return tman_ack(tman.other); }

float TMAN_resolution_factor()
{
    // Each step doubles the factor, from 1/32 at setting 0 to 1/2 at 4; a setting outside 0 to 4
    // gives 1.0.
    static const float factors[5] = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f};
    const int r = OGL_state.tex_res;
    return r >= 0 && r <= 4 ? factors[r] : 1.0f;
}

void TMAN_reset()
{
    std::vector<TEX_obj*> old;
    {
        std::lock_guard<std::mutex> g(tman.lock);
        // The swap empties the table in one step, so the objects can be deleted after the lock is
        // released. The grey texture goes too.
        old.swap(tman.refs);
        tman.names.clear();
        for (missing_flag* f : {&tman.scenery, &tman.aircraft, &tman.other}) {
            f->raised = 0;
            f->acknowledged = 0;
        }
    }
    for (TEX_obj* obj : old)
        delete obj;
    TMAN_last_load_time = 0.0;
}
