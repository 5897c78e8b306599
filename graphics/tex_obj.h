// Texture objects: one texture of the texture manager, its name, where its
// pixels come from (a file found by name, or a block of pixels), its GL
// texture name and its load state, and the load itself (find the file,
// recognise DDS, BMP or PNG, decode, scale, check sizes, upload with or
// without mipmaps, act on a missing file). Also owns the queue of GL names
// released off the main thread. Loads run on the main thread in this
// program; the state words are atomic so that a worker's load could run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/thread_pool.h"
#include "graphics/tex_utils.h"

// The texture flags word.
enum TEX_flag : int32_t {
    TEX_colour_mask = 0x0000F,   // colour enum: the wanted format
    TEX_volume = 0x00010,
    TEX_mipmaps = 0x00020,
    TEX_nearest = 0x00040,   // with TEX_mipmaps: nearest at the layout's own size (TEX_obj::follow_layout_scale)
    TEX_no_dds = 0x00200,
    TEX_clamp = 0x00400,
    TEX_clamp_s = 0x00800,
    TEX_float = 0x01000,
    TEX_sized_8bit = 0x02000,
    TEX_no_pow2_warning_a = 0x04000,
    TEX_no_pow2_warning_b = 0x08000,
    TEX_res_up = 0x10000,
    TEX_res_down = 0x20000,
    TEX_res_full = 0x40000,
    TEX_no_gamma = 0x80000,
    TEX_normal_map = 0x100000,
    TEX_flags_limit = 0x200000,   // this value and above are invalid
};

// The maker's web site, named in the notice about a missing built-in file.
extern const char* const TEX_maker_site;

class TEX_obj : public UTL_pool_task {
public:
    // A file texture; nothing is read yet.
    TEX_obj(int ref, unsigned gl_name, const std::string& name, int flags, int missing_policy);
    // A buffer texture over `pixels` (rows bottom-up, packed). A side that is
    // not a power of two with flags 0 ends the program.
    TEX_obj(int ref, unsigned gl_name, int flags, unsigned char* pixels, int width, int height,
            const std::string& name);
    ~TEX_obj() override;

    int run(int worker) override;
    const char* name() const override { return name_.c_str(); }

    void set_file(const std::string& name, int missing_policy);
    void set_buffer(unsigned char* pixels, int width, int height, const std::string& name);
    // Decodes and uploads; 1 when an image was uploaded, 0 otherwise.
    int load();
    // Binds the texture (or the grey texture while it has no image).
    void bind(int unit, int mode);
    void add_ref();
    // A texture drawn one texel a pixel at the layout's own size (flags
    // TEX_nearest and TEX_mipmaps together) is minified nearest while the
    // layout stands at its own size and from its mipmaps, trilinearly,
    // while it is drawn scaled down: this sets the filter the layout's
    // scale asks for when GL holds another. The load sets it too.
    void follow_layout_scale();
    void queue_load(UTL_threadpool* pool);
    void unload_hook() {}
    // The load scale for an image of width x height; stores the scaled size
    // (at least a pixel a side).
    float compute_scale(float cap, int width, int height);
    std::string name_string() const { return name_; }

    std::string name_;                // the texture's name
    bool from_file;                   // file texture (else buffer)
    unsigned char* pixels = nullptr;  // the buffer texture's pixels
    int ref;                          // its TMAN_ref
    std::atomic<unsigned> gl_name;    // GL texture name; 0 = none yet
    int width = 0, height = 0;        // size after scaling (file) or as given (buffer)
    int upload_width = 0, upload_height = 0;   // size last uploaded
    int64_t byte_size = 0;            // estimated bytes uploaded; 0 = no image
    int format;                       // pixel format last uploaded
    int flags;                        // texture flags word
    int missing_policy;               // what a failed file load does
    int target;                       // GL_TEXTURE_2D, or GL_TEXTURE_3D
    int min_filter = 0;               // the minifying filter GL holds; 0 before an upload
    std::atomic<int> loaded{0};       // 1 once the first load attempt finished
    std::atomic<int> load_queued{0};  // 1 while waiting on the pool
    std::atomic<int> refcount{1};     // references of the manager and the pool
};

// What a file texture's load decodes before anything reaches GL, and the
// block the caller frees (MEM_malloc; null when the pixels are not its own).
struct TEX_decoded {
    TEX_image image;
    unsigned char* data = nullptr;   // pixels to upload
    unsigned char* owned = nullptr;  // block to free at the end
};

// The load's decode of a file texture, with no GL call: the first of the
// name's candidates that exists (".dds" first when compressed textures are
// available and preferred and the flags allow them, else ".png" first;
// ".bmp" last; a "RESOURCE:" name as it is), recognised by its first bytes
// as DDS, BMP or PNG in that order, decoded into the flags' format, scaled,
// and padded to sides that are powers of two. False when nothing usable is
// found. Files the readers end the program for end it here too.
bool TEX_decode_file(TEX_obj& t, TEX_decoded& d);

// Range checks; a value outside ends the program naming the texture.
void TEX_check_size(int value, const std::string& name);      // 1 to 2048
void TEX_check_hw_size(int value, const std::string& name);   // 1 to the hardware maximum
void TEX_check_filter(int value, const std::string& name);    // a valid flags word

// The queue of GL names released off the main thread.
void TEX_init_delete_queue();
// Main thread, once a frame: deletes every queued name.
void TEX_delete_queued();
