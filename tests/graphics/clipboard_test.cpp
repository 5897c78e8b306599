// The clipboard against another program on the same X server: text the
// program puts there is what xclip reads, and text xclip puts there is what
// the program reads, byte for byte.
#include "graphics/clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/plat_clipboard.h"
#include "platform/plat_input.h"
#include "tests/support/gl_window.h"
#include "tests/support/mirror.h"
#include "tests/support/x_client.h"

namespace {

void ignore_message(const PLAT_message&) {}

// What `xclip -o` prints of the clipboard; the program serves the selection
// (its event pump runs) while xclip asks.
std::string xclip_read()
{
    int out = -1;
    const int pid = mirror_spawn({"xclip", "-o", "-selection", "clipboard"}, nullptr, &out);
    if (pid < 0)
        return "<xclip did not start>";
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        PLAT_pump_messages(ignore_message);
        char buf[256];
        ssize_t n;
        while ((n = ::read(out, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        done = ::waitpid(pid, &status, WNOHANG) == pid;
        ::usleep(5000);
    }
    char buf[256];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    ::close(out);
    if (!done)
        mirror_stop(pid, 1000);
    return text;
}

// Puts `text` on the clipboard through xclip, which stays as its owner.
void xclip_write(const std::string& text)
{
    ASSERT_TRUE(x_clipboard_put(text));
    std::string now;
    for (int i = 0; i < 500 && !(PLAT_clipboard_get_text(now) && now == text); ++i)
        ::usleep(10000);
}

TEST(Clipboard, ProgramTextReachesOtherPrograms)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    for (const std::string text : {"C:/Volnair 9 Demo/", "Grüße, Привет"}) {
        CLIP_set_text(text);
        EXPECT_EQ(xclip_read(), text);
        std::string back;
        EXPECT_TRUE(CLIP_get_text(back));
        EXPECT_EQ(back, text);
    }
    ASSERT_EQ(CLIP_formats.names.size(), 1u);
    EXPECT_EQ(CLIP_formats.names[0], "text");
}

TEST(Clipboard, OtherProgramsTextReachesTheProgram)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    std::string text = "unchanged";
    EXPECT_FALSE(CLIP_get_text(text)) << "a fresh X server's clipboard holds nothing";
    EXPECT_EQ(text, "unchanged");

    xclip_write("abc");   // three letters with no terminating zero
    EXPECT_EQ(CLIP_data_size(0), 4);
    EXPECT_TRUE(CLIP_get_text(text));
    EXPECT_EQ(text, "abc");

    char block[8] = "xxxxxxx";
    EXPECT_FALSE(CLIP_get_data(0, 3, block)) << "one byte short";
    EXPECT_FALSE(CLIP_get_data(0, 5, block)) << "one byte over";
    EXPECT_STREQ(block, "xxxxxxx");
    EXPECT_TRUE(CLIP_get_data(0, 4, block));
    EXPECT_STREQ(block, "abc");

    xclip_write("Grüße\nПривет");
    EXPECT_TRUE(CLIP_get_text(text));
    EXPECT_EQ(text, "Grüße\nПривет");

    // A long paste comes whole (the fields cut it to their length).
    const std::string long_text(100000, 'n');
    xclip_write(long_text);
    EXPECT_TRUE(CLIP_get_text(text));
    EXPECT_EQ(text.size(), long_text.size());
    EXPECT_TRUE(text == long_text);
}

TEST(Clipboard, BlocksOfUnknownFormatsAreRefused)
{
    GlTestWindow window;
    ASSERT_TRUE(window.ok()) << window.why();
    CLIP_set_text("kept");
    const int index = 1, size = 4;
    const void* data = "abc";
    EXPECT_FALSE(CLIP_set_data(1, &index, &size, &data));
    EXPECT_EQ(CLIP_data_size(1), 0);
    std::string text;
    EXPECT_TRUE(CLIP_get_text(text));
    EXPECT_EQ(text, "kept");
}

}  // namespace
