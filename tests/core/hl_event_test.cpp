// The frame as the lower layers run it: the program's frame when one is
// set, nothing without one; the pump's wait for input, what is left of 16 ms
// since the pump before; and the rule by which waiting input is split into
// frames.
#include "core/hl_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/app/app_startup.h"

namespace {

constexpr int empty_queue = 64;   // the fields' key queue, empty

int frames = 0;

TEST(HlEvent, RunFrameRunsTheProgramsFrame)
{
    HL_set_frame([] { ++frames; });
    HL_run_frame();
    HL_run_frame();
    EXPECT_EQ(frames, 2);
    HL_set_frame(nullptr);
    HL_run_frame();
    EXPECT_EQ(frames, 2) << "no frame set: nothing runs";
    APP_connect_layers();
}

TEST(HlEvent, PumpWaitsForWhatIsLeftOfSixteenMs)
{
    const struct {
        uint64_t since_us;
        int wait_ms;
    } cases[] = {{0, 16}, {1, 16}, {999, 16}, {1000, 15}, {15000, 1}, {15999, 1},
                 {16000, 0}, {16001, 0}, {10'000'000'000ull, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HL_input_wait_ms(c.since_us), c.wait_ms) << c.since_us << " us since the last pump";
}

// One waiting event, written as a letter: m a move, p a press, r a
// release, k and K a letter's key going down and up, t and T Tab, e and E
// Return, x and X Escape, s a key typing a character beyond U+FFFF (two
// messages), w the wheel.
std::vector<PLAT_message> event_of(char c)
{
    PLAT_message m;
    switch (c) {
    case 'm': m.kind = PLAT_msg_mouse_move; break;
    case 'p': m.kind = PLAT_msg_button_down; break;
    case 'r': m.kind = PLAT_msg_button_up; break;
    case 'w': m.kind = PLAT_msg_wheel; break;
    case 'k': case 'K': m.key = 'A'; m.character = 'a'; break;
    case 't': case 'T': m.key = 0x09; m.character = 9; break;
    case 'e': case 'E': m.key = 0x0D; m.character = 13; break;
    case 'x': case 'X': m.key = 0x1B; m.character = 27; break;
    case 's': m.key = 'B'; m.character = 0xD83D; break;
    }
    if (m.key != 0)
        m.kind = c >= 'a' ? PLAT_msg_key_down : PLAT_msg_key_up;
    if (c != 's')
        return {m};
    PLAT_message low = m;
    low.key = 0;
    low.character = 0xDE00;
    return {m, low};
}

// The frames the rule splits `events` into, each as the letters of the
// events it takes; the key queue has `room` entries free at each frame's
// start but the first, which has `first_room`.
std::vector<std::string> frames_of(const std::string& events, int room, int first_room)
{
    std::vector<std::string> frames;
    HL_input_taken taken;
    size_t next = 0;
    for (int i = 0; next < events.size() && i < 1000; ++i) {
        HL_input_new_frame(taken, i == 0 ? first_room : room);
        std::string frame;
        for (; next < events.size(); ++next) {
            const std::vector<PLAT_message> msgs = event_of(events[next]);
            if (!HL_input_takes(taken, msgs.data(), int(msgs.size())))
                break;
            frame += events[next];
        }
        frames.push_back(frame);
    }
    return frames;
}

std::string letters(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "kK";
    return s;
}

TEST(HlEvent, WaitingInputIsSplitIntoFramesAsItCame)
{
    const struct {
        const char* what;
        std::string events;
        std::vector<std::string> frames;
        int first_room = empty_queue;
    } cases[] = {
        {"a click: the press, then the release", "mpr", {"mp", "r"}},
        {"moves with the button held come before the release", "mpmmrm", {"mp", "mm", "r", "m"}},
        {"a release with no move between", "pr", {"p", "r"}},
        {"moves after the release go with the next press's", "prmmp", {"p", "r", "mmp"}},
        {"keys before a press: the keys first", "kKmp", {"kKm", "p"}},
        {"text then Return", "kKkKeE", {"kKkK", "e", "E"}},
        {"text then Escape, then more text", "kKxXkK", {"kK", "x", "XkK"}},
        {"Tab Tab text", "tTtTkK", {"t", "T", "t", "TkK"}},
        {"Return alone, and a key's release after it", "eEm", {"e", "Em"}},
        {"moves and the wheel go with the text", "kKmwkK", {"kKmwkK"}},
        {"100 letters, 64 keys a frame", letters(100), {letters(32), letters(32), letters(32), letters(4)}},
        {"a full queue takes no key until it has room", "kKkK", {"", "kKkK"}, 0},
        {"a two-unit character needs room for both", "kKs", {"kK", "s"}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frames_of(c.events, empty_queue, c.first_room), c.frames) << c.what;
}

}  // namespace
