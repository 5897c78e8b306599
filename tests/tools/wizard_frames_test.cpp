// tools/wizard-frames: a frame in the form the swap-capture library saves
// becomes a PNG of the same pixels, top row first; and, asked of the real
// program through the library's request file, frames tell which wizard step
// shows, or that it never came, or that the program ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "files/vmap.h"
#include "graphics/tex_png.h"
#include "tests/support/mirror.h"
#include "tests/support/preload_env.h"
#include "tests/support/program_run.h"
#include "tests/support/x_client.h"
#include "tests/support/xvfb.h"

namespace {

struct tool_result {
    int status = -1;
    std::string out;   // standard output and error together
};

// Runs the tool with `args` (none may hold a single quote).
tool_result run_tool(const std::vector<std::string>& args)
{
    std::string cmd = "python3 '" VOL_SOURCE_DIR "/tools/wizard-frames/wizard_frames.py'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " 2>&1";
    tool_result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A frame file's bytes: the two sizes, then `rgba` (rows bottom-up).
std::string frame_bytes(int32_t width, int32_t height, const std::vector<unsigned char>& rgba)
{
    std::string bytes(sizeof width + sizeof height, '\0');
    std::memcpy(bytes.data(), &width, sizeof width);
    std::memcpy(bytes.data() + sizeof width, &height, sizeof height);
    return bytes + std::string(rgba.begin(), rgba.end());
}

// A PNG decoded as RGBA, rows bottom-up; empty when it does not decode.
std::vector<unsigned char> decode_png(const std::string& path, TEX_image& image)
{
    std::vector<unsigned char> px(1024 * 1024 * 4);
    VMAP_file file(path);
    unsigned char* block = px.data();
    if (!TEX_read_png(path, file, &block, int64_t(px.size()), TEX_fmt_rgba, 0, 0, TEX_keep_format, 0, image))
        return {};
    px.resize(size_t(image.width) * size_t(image.height) * 4);
    return px;
}

// Sizes of one pixel, an odd width and the wizard's window; each pixel
// differs from its neighbours in every channel, so a row flipped or a
// channel moved shows.
TEST(WizardFrames, FramesBecomePngsOfTheSamePixels)
{
    MirrorTempDir work;
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {7, 3}, {800, 600}};
    for (const auto& s : sizes) {
        std::vector<unsigned char> rgba(size_t(s.width) * size_t(s.height) * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<unsigned char>(i % 4 == 3 ? 0 : i * 7 + i / 4 * 13 + i / 4 / size_t(s.width) * 29);
        work.write("frame.rgba", frame_bytes(s.width, s.height, rgba));
        const tool_result r = run_tool({"png", work.path() + "/frame.rgba", work.path() + "/frame.png"});
        ASSERT_EQ(r.status, 0) << r.out;
        TEX_image image;
        const std::vector<unsigned char> got = decode_png(work.path() + "/frame.png", image);
        ASSERT_EQ(image.width, s.width);
        ASSERT_EQ(image.height, s.height);
        ASSERT_EQ(got.size(), rgba.size());
        int differ = 0;
        for (size_t i = 0; i < rgba.size(); ++i)
            differ += got[i] != (i % 4 == 3 ? 255 : rgba[i]);
        EXPECT_EQ(differ, 0) << s.width << " x " << s.height;
    }
    // A frame cut short is refused and writes nothing.
    work.write("short.rgba", frame_bytes(4, 4, std::vector<unsigned char>(4 * 3 * 4)));
    EXPECT_NE(run_tool({"png", work.path() + "/short.rgba", work.path() + "/short.png"}).status, 0);
    EXPECT_FALSE(work.exists("short.png"));
}

// The real program with the library preloaded: its Welcome and, after a
// click on CONTINUE, its License are told apart; a step that never comes
// runs out the time; once the program has ended (a zombie not yet waited
// for), the wait says so at once.
TEST(WizardFrames, AskedFramesTellTheStep)
{
    ASSERT_TRUE(xvfb_shared().ok()) << xvfb_shared().why();
    MirrorTempDir work;
    ProgramRun prog;
    ASSERT_TRUE(prog.ok());
    const std::string ask = work.path() + "/ask";
    ASSERT_TRUE(prog.start({"--os=LIN", "--lang=en"}, {preload_env(VOL_SWAP_CAPTURE_LIB), "SWAP_CAPTURE_ASK=" + ask}));
    const unsigned long window = prog.wait_window(30000);
    ASSERT_NE(window, 0u) << prog.read("err.txt");
    const std::string pid = std::to_string(prog.pid()), shot = work.path() + "/welcome.png";
    auto wait = [&](const std::string& steps, const std::string& timeout) {
        return run_tool({"wait", "--ask", ask, "--pid", pid, "--step", steps, "--timeout", timeout, "--png", shot});
    };

    tool_result r = wait("license,welcome", "30");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "welcome\n");
    TEX_image image;
    EXPECT_FALSE(decode_png(shot, image).empty());
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.height, 600);

    ASSERT_EQ(mirror_run({"xdotool", "mousemove", "--window", std::to_string(window), "720", "577", "click", "1"}),
              0);
    r = wait("license", "30");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "license\n");

    r = wait("finish", "1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("never saw finish: time ran out"), std::string::npos) << r.out;

    ASSERT_TRUE(x_send_close_request(window));
    r = wait("finish", "30");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the program ended"), std::string::npos) << r.out;
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

}  // namespace
