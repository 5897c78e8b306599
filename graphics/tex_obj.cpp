// Texture objects and their loading.
#include "graphics/tex_obj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_memory.h"
#include "core/hl_thread.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "files/vmap.h"
#include "graphics/ogl_caps.h"
#include "graphics/ogl_frame.h"
#include "graphics/ogl_gl.h"
#include "graphics/ogl_screen.h"
#include "graphics/ogl_state.h"
#include "graphics/tex_bind.h"
#include "graphics/tex_bmp.h"
#include "graphics/tex_dds.h"
#include "graphics/tex_png.h"
#include "graphics/tex_utils.h"
#include "graphics/tman.h"

// Turns a file name or a caller's pixel block into a GL texture. load() is the hub: it obtains
// pixels from the block or from tex_decode_file, adjusts them, uploads them with any mipmaps, sets
// the filters and wrapping, and only then marks the object loaded. bind() relies on that mark and
// on byte_size to choose between the object's own texture and the grey one. Names given up off the
// main thread go into one shared queue, which must first be made by TEX_init_delete_queue and is
// emptied by TEX_delete_queued.
const char* const TEX_maker_site = "www.quennard-research.example";

// Null until TEX_init_delete_queue runs, so each use tests it first.
static UTL_queue* tex_delete_queue = nullptr;   // GL names left to the main thread

namespace {

// The format asked of a decoder, and the rule by which the PNG reader may depart from it to suit
// the file.
struct colour_enum {
    int format;
    int rule;
};

// Value 5 asks for RGB, yet a PNG with alpha comes out as RGBA; value 6 asks for RGBA, yet a PNG
// without alpha comes out as RGB. Values with no case, such as 0 or 11, fall back to RGB.
colour_enum tex_colour_enum(int e)
{
    switch (e) {
    case 1: return {TEX_fmt_rgb, 0};
    case 2: return {TEX_fmt_rgba, 0};
    case 3: return {TEX_fmt_alpha, 0};
    case 4: return {TEX_fmt_rgb, TEX_follow_file};
    case 5: return {TEX_fmt_rgb, TEX_follow_alpha};
    case 6: return {TEX_fmt_rgba, TEX_follow_alpha};
    case 7: return {TEX_fmt_depth, 0};
    case 8: return {TEX_fmt_bgra, 0};
    case 9: return {TEX_fmt_one_channel, 0};
    case 10: return {TEX_fmt_rg, 0};
    default: return {TEX_fmt_rgb, 0};
    }
}

// Relies on the DXT formats having consecutive values, with TEX_fmt_dxt1_rgb the lowest and
// TEX_fmt_dxt5 the highest.
bool tex_compressed(int format)
{
    return format >= TEX_fmt_dxt1_rgb && format <= TEX_fmt_dxt5;
}

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass that
// test, hence v > 0.
bool tex_pow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Until the thread layer is ready, whoever calls counts as the main thread.
bool tex_main_thread()
{
    return !THREAD_ready() || THREAD_is_main();
}

std::string tex_value(const char* format, double v)
{
    return HL_sprintf_floats(format, static_cast<float>(v), 0);
}

// With flags 0 a 256 x 100 block raises the alert, since 100 & 99 is 96. Any flag bit set turns
// the check off.
void tex_check_buffer_dims(int flags, int width, int height, const std::string& name)
{
    if (flags == 0 && (!tex_pow2(width) || !tex_pow2(height)))
        ZAZIZU_alert(0, "Error: texture buffer has non-power-of-2 dims", name, "", "", t_quit, "TEX_obj", __LINE__);
}

// The three candidate names: the name with ".dds", ".png" and ".bmp" in
// place of its extension (or appended when it has none).
std::string tex_candidate(const std::string& name, const char* ext)
{
    if (name.size() >= 500)
        ZAZIZU_alert(0, "String too long!", name, "", "", t_crash, "TEX_obj", __LINE__);
    // Only a dot followed by three characters counts as an extension: "sky.png" gives "sky.dds",
    // but "sky.jpeg" gives "sky.jpeg.dds".
    if (name.size() > 4 && name[name.size() - 4] == '.')
        return name.substr(0, name.size() - 4) + ext;
    return name + ext;
}

// A DDS chain: skips levels for the reduction r, copies and flips the rest.
bool tex_take_dds(TEX_obj& t, VMAP_file& file, const unsigned char* data, float r, TEX_decoded& d)
{
    // A DDS chain is not padded as BMP and PNG pictures are, so its sides must already be powers
    // of two.
    if (!tex_pow2(d.image.width) || !tex_pow2(d.image.height))
        ZAZIZU_alert(0, "Error: the texture", t.name_, "is DDS but its size is not power of 2.", "", t_quit,
                     "TEX_obj", __LINE__);
    // The size passed is what remains of the mapped file from data onwards. owned and data are the
    // same block, which load() frees after the upload.
    d.owned = d.data = TEX_take_dds_chain(data, file.end - reinterpret_cast<const char*>(data), r, d.image);
    if (d.data == nullptr)
        return false;
    // Replaces the size compute_scale stored with the one left in d.image once levels have been
    // skipped.
    t.width = d.image.width;
    t.height = d.image.height;
    return true;
}

// Step 3: find, map and decode a file texture.
bool tex_decode_file(TEX_obj& t, int wanted, int rule, TEX_decoded& d)
{
    std::string path = t.name_;
    if (path.compare(0, 9, "RESOURCE:") != 0) {
        const std::string dds = tex_candidate(path, ".dds"), png = tex_candidate(path, ".png"),
                          bmp = tex_candidate(path, ".bmp");
        const bool prefer_dds = OGL_caps.tex_comp_avail && !(t.flags & TEX_no_dds) && OGL_state.prefer_dds;
        const std::string order[3] = {prefer_dds ? dds : png, prefer_dds ? png : dds, bmp};
        // When no candidate exists, path keeps the name as given and that is tried as it stands.
        for (const std::string& c : order)
            if (FILE_exists(c)) {
                path = c;
                break;
            }
    }
    VMAP_file file(path);
    // Eight bytes is the length of a PNG signature, and it also keeps the shorter comparisons
    // below inside the file.
    if (file.begin == nullptr || file.end - file.begin < 8)
        return false;
    d.image = {wanted, 0, 0, 0, 0};
    const unsigned char* dds_data = nullptr;
    bool usable = false, is_dds = false;
    // The content decides, not the extension: DDS data in a file called ".png" is still read as
    // DDS.
    if (std::memcmp(file.begin, "DDS ", 4) == 0) {
        is_dds = TEX_read_dds_header(path, file, &dds_data, d.image) == 1;
        // Compressed blocks go to GL as they are, so they are usable only where the driver takes
        // them.
        usable = is_dds && (!tex_compressed(d.image.format) || OGL_caps.tex_comp_avail) &&
                 TEX_dds_usable(path, d.image, file.end - reinterpret_cast<const char*>(dds_data));
    }
    if (!usable && file.begin[0] == 'B' && file.begin[1] == 'M') {
        is_dds = false;
        usable = TEX_read_bmp(path, file, &d.owned, 0, wanted, 0, 1, d.image) == 1;
    }
    if (!usable && TEX_png_signature(file.begin, file.end - file.begin)) {
        is_dds = false;
        // TEX_read_png starts at the cursor and checks the signature there, so the cursor must
        // stand at the file's start.
        file.cursor = file.begin;
        // owned is null, so the reader allocates the block and the capacity of 0 is not consulted.
        // The 1 asks for a padded block: a 300 x 200 picture lies in one of 512 x 256.
        usable = TEX_read_png(path, file, &d.owned, 0, wanted, 0, 1, rule, !(t.flags & TEX_no_gamma), d.image) == 1;
    }
    if (!usable)
        return false;
    // Uses the picture's own size, before padding: 300 x 200 at a scale of 0.5 stores 150 x 100 in
    // the object, while the reduction r becomes 2.
    const float s = t.compute_scale(1.0f, d.image.width, d.image.height);
    const float r = 1.0f / s;
    if (is_dds)
        return tex_take_dds(t, file, dds_data, r, d);
    d.data = d.owned;
    // Must come before the padded sizes are set below, which would hide the odd size.
    if ((!tex_pow2(d.image.width) || !tex_pow2(d.image.height)) &&
        !(t.flags & (TEX_no_pow2_warning_a | TEX_no_pow2_warning_b)))
        HL_log << "WARNING: texture " << t.name_ << " has a size that is not a power of 2; it may not render correctly.\n";
    // The block is already padded; from here the padding counts as part of the image, so the
    // padded size is what gets reduced and uploaded.
    d.image.width = TEX_next_pow2(d.image.width);
    d.image.height = TEX_next_pow2(d.image.height);
    d.image.row_pad = 0;
    if (r != 1.0f) {
        const int f = static_cast<int>(r);
        // Each factor is held to its side, so a thin image keeps a pixel: 512 x 2 with a factor of
        // 4 is divided by 4 across and by 2 down.
        TEX_downsample(d.image, d.data, std::min(f, d.image.width), std::min(f, d.image.height));
    }
    return true;
}

// Policy 0 is silent, 1 to 3 log and notify TMAN by kind, and 4 also raises a quitting alert. Any
// other value only logs.
void tex_missing(TEX_obj& t)
{
    if (t.missing_policy == 0)
        return;
    HL_log << "WARNING: we are missing the texture: " << t.name_ << ".\n";
    switch (t.missing_policy) {
    case 1: TMAN_missing_scenery_raise(); break;
    case 2: TMAN_missing_aircraft_raise(); break;
    case 3: TMAN_missing_other_raise(); break;
    case 4:
        ZAZIZU_alert(0, "Trying to load a texture that you do not have!",
                     "This smacks of a mis-installed copy of Volnair!",
                     std::string("Get a new download from ") + TEX_maker_site + ". The missing file is:", t.name_,
                     t_quit, "TEX_obj", __LINE__);
        break;
    default: break;
    }
}

int tex_internal_format(int format, int flags)
{
    // BGRA and BGR describe the order of the incoming bytes, not a way of storing them, so GL is
    // asked for RGBA or RGB.
    int f = format == TEX_fmt_bgra ? TEX_fmt_rgba : format == TEX_fmt_bgr ? TEX_fmt_rgb : format;
    if (flags & TEX_float) {
        if (f == TEX_fmt_alpha) f = GL_ALPHA16F_ARB;
        else if (f == TEX_fmt_rgb) f = GL_RGB16F_ARB;
        else if (f == TEX_fmt_rgba) f = GL_RGBA16F_ARB;
        else if (f == TEX_fmt_one_channel) f = 0x822D;
        else if (f == TEX_fmt_rg) f = 0x822F;
    }
    if (f == TEX_fmt_depth)
        f = GL_DEPTH_COMPONENT24;
    // With TEX_float also set, f no longer equals the plain RGB or RGBA value, so the float format
    // stays.
    if (flags & TEX_sized_8bit) {
        if (f == TEX_fmt_rgb) f = GL_RGB8;
        else if (f == TEX_fmt_rgba) f = GL_RGBA8;
    }
    return f;
}

// The GL format of the pixel data; the one-channel enum travels as red.
GLenum tex_data_format(int format)
{
    return format == TEX_fmt_one_channel ? GL_RED : static_cast<GLenum>(format);
}

}  // namespace

// Makes no GL call but does change t, as compute_scale stores the scaled width and height in it. A
// colour value of 0, which load() refuses, is decoded as RGB here.
bool TEX_decode_file(TEX_obj& t, TEX_decoded& d)
{
    const colour_enum want = tex_colour_enum(t.flags & TEX_colour_mask);
    return tex_decode_file(t, want.format, want.rule, d);
}

// ---- Checks -----------------------------------------------------------

void TEX_check_size(int value, const std::string& name)
{
    if (value < 1 || value > TEX_max_side)
        ZAZIZU_alert(0, "Trying to create a texture either less than 1 or greater than 2048!", name, "value:",
                     tex_value("%1.0f", value), t_crash, "TEX_obj", __LINE__);
}

void TEX_check_hw_size(int value, const std::string& name)
{
    // Needs the driver's limits to be known: while max_tex_size is 0, every value fails.
    if (value < 1 || value > OGL_caps.max_tex_size)
        ZAZIZU_alert(0, "Trying to create a texture either less than 1 or greater than the hw size!", name, "value:",
                     tex_value("%1.0f", value), t_crash, "TEX_obj", __LINE__);
}

void TEX_check_filter(int value, const std::string& name)
{
    // The limit is one bit above the highest flag, so any mix of the defined flags passes and a
    // negative word does not.
    if (value < 0 || value >= TEX_flags_limit)
        ZAZIZU_alert(0, "Trying to bind an invalid filter type!", name, "value:", tex_value("%1.0f", value), t_crash,
                     "TEX_obj", __LINE__);
}

// ---- The object -------------------------------------------------------

TEX_obj::TEX_obj(int ref_, unsigned gl, const std::string& name, int flags_, int policy)
    : name_(name), from_file(true), ref(ref_), gl_name(gl), format(TEX_fmt_rgba), flags(flags_),
      missing_policy(policy), target((flags_ & TEX_volume) ? GL_TEXTURE_3D : GL_TEXTURE_2D) {}

// The block is kept, not copied, and the object frees it after the upload or in the destructor. It
// must therefore come from MEM_malloc, unless it is TMAN_scratch_pixels, which is never freed
// here.
TEX_obj::TEX_obj(int ref_, unsigned gl, int flags_, unsigned char* px, int w, int h, const std::string& name)
    : name_(name), from_file(false), pixels(px), ref(ref_), gl_name(gl), width(w), height(h), format(TEX_fmt_rgba),
      flags(flags_), missing_policy(4), target((flags_ & TEX_volume) ? GL_TEXTURE_3D : GL_TEXTURE_2D)
{
    tex_check_buffer_dims(flags, w, h, name_);
}

// The grey texture is shared and so never deleted here. Off the main thread the name is only
// queued, because the frame record and the bind cache are used on the main thread.
TEX_obj::~TEX_obj()
{
    const unsigned n = gl_name.load();
    if (n != 0 && n != TMAN_ref_grey) {
        if (tex_main_thread()) {
            const GLuint gn = n;
            OGL_frame_flush();   // the frame's record may draw with it
            glDeleteTextures(1, &gn);
            // GL may hand a deleted name out again, and the cache would then take the new texture
            // for one already bound.
            TEX_reset_bind_cache();
        } else if (tex_delete_queue != nullptr) {
            // The number itself travels as the pointer, so nothing is allocated. It is never 0,
            // which TEX_delete_queued needs, as a null item ends its loop.
            UTL_queue_push(tex_delete_queue, reinterpret_cast<void*>(static_cast<uintptr_t>(n)));
        }
    }
    if (pixels != nullptr && pixels != TMAN_scratch_pixels)
        MEM_free(pixels);
}

// The pool's entry point. The reference taken by queue_load is given back last, so the count
// covers the object for as long as the task uses it.
int TEX_obj::run(int)
{
    load();
    int one = 1;
    load_queued.compare_exchange_strong(one, 0);
    refcount.fetch_sub(1);
    return 0;
}

// Changes only the source; the texture already in GL stays in use until load() runs again.
void TEX_obj::set_file(const std::string& name, int policy)
{
    name_ = name;
    missing_policy = policy;
    from_file = true;
}

void TEX_obj::set_buffer(unsigned char* px, int w, int h, const std::string&)
{
    pixels = px;
    width = w;
    height = h;
    missing_policy = 4;
    tex_check_buffer_dims(flags, w, h, name_);
}

void TEX_obj::bind(int unit, int mode)
{
    // loaded alone is not enough: a failed load sets it to 1 as well, but leaves byte_size at 0.
    const unsigned name = loaded.load() == 1 && byte_size > 0 ? gl_name.load() : static_cast<unsigned>(TMAN_ref_grey);
    TEX_bind_cache(static_cast<int>(name), unit, mode, target);
}

// Nearest with mipmaps: nearest at the layout's own size, trilinear while
// it is scaled down.
static int tex_min_filter(int flags)
{
    // Shared by load() and follow_layout_scale, so both arrive at the same filter for the same
    // scale.
    const bool mipmaps = flags & TEX_mipmaps;
    if (flags & TEX_nearest)
        return mipmaps && OGL_screen.ui_scale < 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST;
    return mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
}

void TEX_obj::follow_layout_scale()
{
    const int wanted = tex_min_filter(flags);
    // Leaving early when nothing changed spares a flush of the frame on each call.
    if (min_filter == 0 || wanted == min_filter || byte_size == 0)
        return;
    OGL_frame_flush();   // the frame drawn so far keeps the filter it was drawn with
    // glTexParameteri acts on the bound texture, so this one must be bound first.
    TEX_bind_cache(static_cast<int>(gl_name.load()), 0, 0, target);
    glTexParameteri(static_cast<GLenum>(target), GL_TEXTURE_MIN_FILTER, wanted);
    min_filter = wanted;
}

void TEX_obj::add_ref()
{
    // fetch_add returns the old count, so the sum is the new one: from 0 it is 1 and passes, from
    // -1 it is 0 and raises the alert.
    if (refcount.fetch_add(1) + 1 < 1)
        ZAZIZU_alert(0, "Ref count never went positive", "", name_, "", t_crash, "TEX_obj", __LINE__);
}

void TEX_obj::queue_load(UTL_threadpool* pool)
{
    int zero = 0;
    // Only the caller that turns 0 into 1 goes on, so an object waits in the pool at most once.
    if (!load_queued.compare_exchange_strong(zero, 1))
        return;
    // Taken before the enqueue, since a worker may run the task and drop the reference at once.
    add_ref();
    pool->enqueue(this, false);
}

// The flags apply in turn: a factor of 0.5 becomes 1 with TEX_res_up and 0.25 with TEX_res_down,
// while TEX_res_full overrides both.
float TEX_obj::compute_scale(float cap, int w, int h)
{
    float s = TMAN_resolution_factor();
    if (flags & TEX_res_up) s = std::clamp(2 * s, 0.0f, 1.0f);
    if (flags & TEX_res_down) s = std::clamp(s / 2, 0.0f, 1.0f);
    if (flags & TEX_res_full) s = 1.0f;
    s = std::min(s, cap);
    // These two lines raise the scale until the thinner side keeps a pixel: 256 x 4 at 0.125 is
    // raised to 0.25, giving 64 x 1.
    s = std::max(s, 1.0f / static_cast<float>(std::max(w, 1)));
    s = std::max(s, 1.0f / static_cast<float>(std::max(h, 1)));
    // A limit of 0 means it is not known and is ignored. With a limit of 1024, 2048 x 1 is halved
    // to 1024 x 0.5, and the short side is then held at 1.
    while (OGL_caps.max_tex_size > 0 && (w * s > OGL_caps.max_tex_size || h * s > OGL_caps.max_tex_size))
        s /= 2;
    // A thin picture halved to fit the largest texture keeps a pixel across.
    width = std::max(1, static_cast<int>(w * s));
    height = std::max(1, static_cast<int>(h * s));
    // The picture's own sides are checked too, so one 4096 wide is refused even if it would be
    // scaled to 1024.
    TEX_check_size(w, name_);
    TEX_check_size(h, name_);
    TEX_check_size(width, name_);
    TEX_check_size(height, name_);
    return s;
}

// Works in a fixed order: get pixels, adjust them, decide how to upload, upload, set parameters,
// publish. Whether it succeeds or not, loaded ends up as 1; byte_size tells the two apart.
int TEX_obj::load()
{
    TEX_check_filter(flags, name_);
    if ((flags & TEX_colour_mask) == 0)
        ZAZIZU_alert(0, "BAD color enum for tman - see tman.h for valid colors!  We cannot pass 0.", "", "", "",
                     t_crash, "TEX_obj", __LINE__);
    const colour_enum want = tex_colour_enum(flags & TEX_colour_mask);
    TEX_decoded d;
    bool usable = true;
    if (!from_file) {
        TEX_check_hw_size(width, name_);
        TEX_check_hw_size(height, name_);
        d.image = {want.format, width, height, 0, 0};
        d.data = pixels;
        if (pixels != TMAN_scratch_pixels) {   // the load takes the block
            d.owned = pixels;
            // Keeps the destructor from freeing the block a second time. A further load() of this
            // buffer then has no pixels to send.
            pixels = nullptr;
        }
    } else {
        usable = tex_decode_file(*this, want.format, want.rule, d);
    }
    if (!usable) {
        width = height = upload_width = upload_height = 2;
        // Makes bind() use the grey texture.
        byte_size = 0;
        format = TEX_fmt_rgb;
        int zero = 0;
        loaded.compare_exchange_strong(zero, 1);
        tex_missing(*this);
        if (d.owned != nullptr)
            MEM_free(d.owned);
        return 0;
    }
    TEX_image& img = d.image;
    // Done before the upload loop, so smaller levels made from this image inherit the result.
    if (from_file && img.format == TEX_fmt_rgba && !img.has_mipmaps && d.data != nullptr)
        TEX_bleed_alpha(img, d.data);
    if ((flags & TEX_normal_map) && d.data != nullptr)
        TEX_make_normal_map(d.data, img, 1.0f);

    const int internal = tex_internal_format(img.format, flags);
    const bool compressed = tex_compressed(img.format);
    const bool main = tex_main_thread();
    if (main)
        OGL_frame_flush();   // an upload runs now and changes the picture
    // The driver builds the smaller levels itself when it can, except for compressed or
    // TEX_sized_8bit textures.
    const bool hw_mips = (flags & TEX_mipmaps) && OGL_caps.automini_avail && !compressed && !(flags & TEX_sized_8bit);
    // Existing storage is reused only if size and format match the last upload, so this must be
    // worked out before the lines below overwrite those fields. A worker never qualifies, because
    // the main thread may be drawing with the texture.
    const bool in_place = loaded.load() == 1 && main && format == img.format && upload_width == img.width &&
                          upload_height == img.height && (!(flags & TEX_mipmaps) || hw_mips) && OGL_caps.subtex_avail;
    const bool sw_mips = (flags & TEX_mipmaps) && !img.has_mipmaps && !hw_mips;
    upload_width = img.width;
    upload_height = img.height;
    format = img.format;
    // A copy, because the estimate needs the format GL stores while img.format must go on
    // describing the pixels sent.
    TEX_image sized = img;
    sized.format = internal;
    byte_size = TEX_image_byte_size(sized);

    GLuint name = gl_name.load();
    GLuint fresh = 0;
    if (name == 0) {
        glGenTextures(1, &name);
        gl_name.store(name);
    } else if (!main) {
        glGenTextures(1, &fresh);
        name = fresh;
    }
    // The cache records what the main thread has bound, so a worker binds directly and does not
    // touch it.
    if (main)
        TEX_bind_cache(static_cast<int>(name), 0, 0, target);
    else
        glBindTexture(static_cast<GLenum>(target), name);

    const GLenum type = (flags & TEX_float) ? GL_FLOAT : GL_UNSIGNED_BYTE;
    const GLenum data_format = tex_data_format(img.format);
    if (flags & TEX_volume) {
        // The size is fixed whatever width and height say, so the data must hold 128 x 32 x 16 =
        // 65536 texels.
        if (OGL_entry.glTexImage3D != nullptr)
            OGL_entry.glTexImage3D(GL_TEXTURE_3D, 0, internal, 128, 32, 16, 0, data_format, type, d.data);
    } else {
        TEX_image level = img;
        // Makes the byte size below that of one level, which is the step to the next level in a
        // stored chain.
        level.has_mipmaps = 0;
        unsigned char* px = d.data;
        for (int lv = 0;; ++lv) {
            // Must be set before level 0 is sent, since that upload is what triggers the
            // generation.
            if (hw_mips)
                glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
            const int64_t bytes = TEX_image_byte_size(level);
            if (compressed) {
                if (OGL_caps.glCompressedTexImage2DARB != nullptr)
                    OGL_caps.glCompressedTexImage2DARB(GL_TEXTURE_2D, lv, internal, level.width, level.height, 0,
                                                       static_cast<GLsizei>(bytes), px);
            } else if (in_place) {
                // Without pixels the picture already in GL is left as it is.
                if (px != nullptr)
                    glTexSubImage2D(GL_TEXTURE_2D, lv, 0, 0, level.width, level.height, data_format, type, px);
            } else {
                glTexImage2D(GL_TEXTURE_2D, lv, internal, level.width, level.height, 0, data_format, type, px);
            }
            // A chain runs down to 1 x 1, with a side that reaches 1 staying there: 8 x 2, 4 x 1,
            // 2 x 1, 1 x 1. Without one, only level 0 is sent.
            if ((level.width <= 1 && level.height <= 1) || !(img.has_mipmaps || sw_mips))
                break;
            if (img.has_mipmaps) {
                px += bytes;
                if (level.width > 1) level.width /= 2;
                if (level.height > 1) level.height /= 2;
            } else if (px != nullptr) {
                // Shrinks the block in place, so px does not move and the full-size pixels are
                // lost once level 0 is sent.
                TEX_downsample(level, px, level.width > 1 ? 2 : 1, level.height > 1 ? 2 : 1);
            } else {
                // With no pixels, only the sizes are stepped, so that storage is still set up for
                // each level.
                if (level.width > 1) level.width /= 2;
                if (level.height > 1) level.height /= 2;
            }
        }
    }
    if (compressed) {
        GLint is_compressed = 0, size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &is_compressed);
        if (is_compressed) {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            // The driver reports level 0 alone. Each further level is a quarter of the one before,
            // so a chain adds about a third: 65536 bytes count as 87162.
            byte_size = static_cast<int64_t>(size * ((flags & TEX_mipmaps) ? 1.33 : 1.0));
        }
    }
    const GLenum clamp = OGL_caps.tex_clamp_avail ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    const GLenum t = static_cast<GLenum>(target);
    // TEX_clamp_s clamps across only and still repeats vertically; TEX_clamp clamps both ways.
    glTexParameteri(t, GL_TEXTURE_WRAP_S, (flags & (TEX_clamp | TEX_clamp_s)) ? clamp : GL_REPEAT);
    glTexParameteri(t, GL_TEXTURE_WRAP_T, (flags & TEX_clamp) ? clamp : GL_REPEAT);
    if (OGL_caps.aniso_avail)
        glTexParameterf(t, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    // Remembered so that follow_layout_scale can tell whether GL already holds the filter it
    // wants.
    min_filter = tex_min_filter(flags);
    glTexParameteri(t, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(t, GL_TEXTURE_MAG_FILTER, (flags & TEX_nearest) ? GL_NEAREST : GL_LINEAR);
    if (img.format == TEX_fmt_depth) {
        // Makes a lookup return the result of comparing against the stored depth, as shadow
        // mapping needs, instead of the depth itself.
        glTexParameteri(t, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(t, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (!main)
        glBindTexture(t, 0);
    // Submits the upload before the name is published, so another context does not wait on
    // commands still held back here.
    glFlush();
    if (fresh != 0) {   // a worker's load: the new name replaces the old one
        const unsigned old = gl_name.exchange(fresh);
        // The old name is queued, not deleted, because the main thread may still be drawing with
        // it.
        if (old != 0 && old != TMAN_ref_grey && tex_delete_queue != nullptr)
            UTL_queue_push(tex_delete_queue, reinterpret_cast<void*>(static_cast<uintptr_t>(old)));
    }
    int zero = 0;
    // Comes after the upload and the swap, so bind() does not pick up a half-made texture on the
    // first load.
    loaded.compare_exchange_strong(zero, 1);
    // GL has copied the pixels by the time the upload calls return, so the block can go.
    if (d.owned != nullptr)
        MEM_free(d.owned);
    return 1;
}

void TEX_init_delete_queue()
{
    // Further calls keep the existing queue and the names waiting in it.
    if (tex_delete_queue == nullptr)
        tex_delete_queue = UTL_queue_create();
}

void TEX_delete_queued()
{
    if (tex_delete_queue == nullptr)
        return;
    bool any = false;
    // Empties the queue in one go; a null item means that nothing is left.
    while (void* item = UTL_queue_pop(tex_delete_queue, 0)) {
        const GLuint n = static_cast<GLuint>(reinterpret_cast<uintptr_t>(item));
        // The recorded frame may still draw with this name, so it is played out before the
        // deletion.
        OGL_frame_flush();
        glDeleteTextures(1, &n);
        any = true;
    }
    // One reset after the whole batch is enough, as nothing is bound in between.
    if (any)
        TEX_reset_bind_cache();
}
