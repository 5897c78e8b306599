// The real program under Xvfb in a window a desktop resizes, as a tiling
// window manager or a user dragging a border does (xdotool windowsize; with
// no window manager the window takes the size at once): to a sliver, a
// pixel, smaller than the wizard, larger than the screen and back, on the
// idle Welcome, while Check Servers fetches and while Install downloads.
// The program lives through it, the install finishes whole, and back at
// 800 x 600 the window shows what it shows drawn whole. In a larger window
// the wizard stands centred at its own size, the rest filled, and answers
// clicks where it is drawn; in a smaller one it stands scaled down to fit,
// centred, and answers at its scaled places.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/box_filter.h"
#include "tests/support/install_run.h"
#include "tests/support/mirror.h"
#include "tests/support/wizard_program.h"
#include "tests/support/x_client.h"

namespace fs = std::filesystem;

namespace {

using namespace wizard_window;

struct size {
    int width, height;
};

// Every size a desktop may give, ending at the wizard's own.
const size sizes[] = {{10, 10}, {1, 1}, {300, 200}, {1600, 1200}, {1000, 750}, {800, 600}};

// Where the program centres its 800 x 600 layout in a window of `s`: the
// layout's top-left corner in window pixels.
place layout_corner(size s)
{
    const int x = (s.width - 800) / 2, y_up = (s.height - 600) / 2;
    return {x, s.height - 600 - y_up};
}

place in_layout(place p, place corner)
{
    return {p.x + corner.x, p.row + corner.row};
}

// The 800 x 600 picture of the layout at `corner` of the window; false
// when the window cannot be read there.
bool layout_shot(unsigned long window, place corner, shot& s)
{
    s.width = 800;
    s.height = 600;
    return x_window_rect(window, corner.x, corner.row, 800, 600, s.rgb);
}

// The window outside the `w` x `h` layout at `corner`, of one colour throughout.
bool margins_filled(unsigned long window, size sz, place corner, int w = 800, int h = 600)
{
    std::vector<unsigned char> all;
    if (!x_window_rect(window, 0, 0, sz.width, sz.height, all))
        return false;
    const unsigned char* first = all.data();
    for (int row = 0; row < sz.height; ++row)
        for (int x = 0; x < sz.width; ++x) {
            const bool inside = x >= corner.x && x < corner.x + w && row >= corner.row && row < corner.row + h;
            const unsigned char* p = &all[(size_t(row) * size_t(sz.width) + size_t(x)) * 3];
            if (!inside && (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]))
                return false;
        }
    return true;
}

// The whole window of size `s`.
bool picture_of(unsigned long window, size s, shot& p)
{
    p.width = s.width;
    p.height = s.height;
    return x_window_rect(window, 0, 0, s.width, s.height, p.rgb);
}

// The longest run of `row` between columns `left` and `right` whose pixels
// are darker than the panel: its first and last column.
std::pair<int, int> dark_run(const shot& p, int row, int left, int right)
{
    std::pair<int, int> best{0, -1};
    for (int x = left, start = left; x <= right; ++x) {
        if (p.at(x, row)[0] >= 225)
            start = x + 1;
        else if (x - start > best.second - best.first)
            best = {start, x};
    }
    return best;
}

// The columns where the Install Name field's bottom border is not drawn as
// it is along the rest of the field (all of them when the field is not
// found). The field's frame lies in layout rows 378 to 416, right of x 400.
// Its top border is the longest run there darker than the panel; its
// bottom border the darkest row, on average over that run less its end
// caps, in the frame's lower half. A column of that row far from the row's
// middle value is a gap.
std::vector<int> field_border_gaps(const shot& p, const layout_view& v)
{
    const int first = in_window({400, 378}, v).row, last = in_window({400, 416}, v).row;
    const int left = in_window({400, 0}, v).x, right = in_window({799, 0}, v).x;
    int top = first;
    std::pair<int, int> run = dark_run(p, top, left, right);
    for (int row = first; row <= last; ++row)
        if (const auto r = dark_run(p, row, left, right); r.second - r.first > run.second - run.first)
            top = row, run = r;
    const int cap = int(std::ceil(12 * v.scale)), x0 = run.first + cap, x1 = run.second - cap;
    if (x1 <= x0)
        return std::vector<int>(size_t(right - left + 1));
    std::vector<int> along;
    long darkest = -1;
    for (int row = top + int(10 * v.scale); row <= last; ++row) {
        std::vector<int> values;
        long sum = 0;
        for (int x = x0; x <= x1; ++x)
            sum += values.emplace_back(p.at(x, row)[0]);
        if (darkest < 0 || sum < darkest)
            darkest = sum, along = values;
    }
    std::vector<int> sorted = along;
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(sorted.size() / 2), sorted.end());
    std::vector<int> gaps;
    for (size_t i = 0; i < along.size(); ++i)
        if (std::abs(along[i] - sorted[sorted.size() / 2]) > 40)
            gaps.push_back(x0 + int(i));
    return gaps;
}

// The 800 x 600 picture `big` shrunk by `scale` as a box filter does.
struct box_filter {
    const shot& big;
    float scale;

    // Channel `c` of the small pixel (x, row) of the layout.
    float at(int x, int row, int c) const
    {
        const auto channel = [&](int i, int j) { return float(big.at(i, j)[c]); };
        return box_filter_at(channel, big.width, big.height, scale, x, row);
    }
};

// A text field's frame in the 800 x 600 picture `big`, found in the
// layout's rectangle `from` to `to`: its top border the longest run of a
// row there darker than the panel, its bottom border the darkest row of
// its lower half along that run, its sides the darkest columns about the
// run's ends over its middle rows. Layout pixels; false when none is found.
struct frame_lines {
    int left = 0, right = 0, top = 0, bottom = 0;
};

bool find_field_frame(const shot& big, place from, place to, frame_lines& f)
{
    std::pair<int, int> run{0, -1};
    for (int row = from.row; row <= to.row; ++row)
        if (const auto r = dark_run(big, row, from.x, to.x); r.second - r.first > run.second - run.first)
            f.top = row, run = r;
    if (run.second - run.first < 40)
        return false;
    // The sum of red along row (or column) `at` from `a` to `b`, and the
    // darkest row (column) from `a` to `b` over `span0` to `span1`.
    const auto darkness = [&](bool row, int at, int a, int b) {
        long sum = 0;
        for (int i = a; i <= b; ++i)
            sum += row ? big.at(i, at)[0] : big.at(at, i)[0];
        return sum;
    };
    const auto darkest = [&](bool row, int a, int b, int span0, int span1) {
        int best = a;
        for (int i = a; i <= b; ++i)
            if (darkness(row, i, span0, span1) < darkness(row, best, span0, span1))
                best = i;
        return best;
    };
    f.bottom = darkest(true, f.top + 12, std::min(to.row + 12, big.height - 1), run.first + 12, run.second - 12);
    const int mid0 = f.top + 6, mid1 = f.bottom - 6;
    f.left = darkest(false, std::max(0, run.first - 8), run.first + 2, mid0, mid1);
    f.right = darkest(false, run.second - 2, std::min(big.width - 1, run.second + 8), mid0, mid1);
    return f.bottom > f.top + 12 && mid1 > mid0;
}

// How many places along the four sides of the frame `f` (layout pixels of
// `big`) the window picture `p` drawn at view `v` is lighter than `big`
// shrunk by a box filter, by more than 20 red steps: at each place the
// darkest pixel across a band of three about the side, 8 layout pixels
// short of the corners. `first` says where the first is.
int sides_lighter(const shot& p, const layout_view& v, const shot& big, const frame_lines& f, std::string& first)
{
    const box_filter shrunk{big, v.scale};
    const auto px = [&](int layout) { return int(std::floor((float(layout) + 0.5f) * v.scale)); };
    const struct {
        const char* name;
        bool vertical;
        int at, from, to;   // small pixels: the side's column or row, and its run along
    } sides[] = {
        {"left", true, px(f.left), int(std::ceil(float(f.top + 8) * v.scale)), px(f.bottom - 8)},
        {"right", true, px(f.right), int(std::ceil(float(f.top + 8) * v.scale)), px(f.bottom - 8)},
        {"top", false, px(f.top), int(std::ceil(float(f.left + 8) * v.scale)), px(f.right - 8)},
        {"bottom", false, px(f.bottom), int(std::ceil(float(f.left + 8) * v.scale)), px(f.right - 8)},
    };
    int light = 0;
    for (const auto& s : sides)
        for (int along = s.from; along <= s.to; ++along) {
            float drawn = 255, want = 255;
            for (int k = s.at - 1; k <= s.at + 1; ++k) {
                const int x = s.vertical ? k : along, row = s.vertical ? along : k;
                drawn = std::min(drawn, float(p.at(x + v.x, row + v.row)[0]));
                want = std::min(want, shrunk.at(x, row, 0));
            }
            if (drawn > want + 20 && light++ == 0)
                first = std::string(s.name) + " side " + std::to_string(int(drawn)) + " against " +
                        std::to_string(int(want));
        }
    return light;
}

// How many rows of ink the text in the layout's rows `top` to `bottom`
// (above its baseline) and columns `left` to `right` holds above its
// x-height, in the picture whose red `at(x, row)` gives (small pixels): a pixel is ink a quarter of the way or more from the panel
// (235) to the text (24) or darker; the x-height's row the highest whose
// ink is half as wide as the widest row's or more, as where every letter
// has ink; the rows above it with ink hold only capitals and tall letters.
int rows_above_x_height(const std::function<float(int, int)>& at, float scale, int left, int right, int top,
                        int bottom)
{
    std::vector<int> widths;
    for (int row = int(std::floor(float(top) * scale)); row < int(std::floor(float(bottom) * scale)); ++row) {
        int ink = 0;
        for (int x = int(std::ceil(float(left) * scale)); x <= int(std::floor(float(right) * scale)); ++x)
            ink += at(x, row) <= 235 - (235 - 24) / 4.0f;
        widths.push_back(ink);
    }
    const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    int above = 0;
    for (const int w : widths)
        if (2 * w >= widest)
            break;
        else
            above += w > 0;
    return above;
}

// How far a bottom-bar word drawn in the scaled window `p` is from its
// 800 x 600 picture `big` shrunk to the window's scale: the mean difference
// in channel steps over the word image's box (its letters: layout rows 568 to 584),
// each pixel taken as the mean of its 3 x 3 neighbourhood, so that a
// stroke counts, not how sharp its edges are.
float word_difference(const shot& p, const layout_view& v, const shot& big, const bar_button& b)
{
    const box_filter small{big, v.scale};
    const int x0 = int(std::ceil(b.left * v.scale)), x1 = int(std::floor(b.right * v.scale));
    const int r0 = int(std::ceil(568 * v.scale)), r1 = int(std::floor(585 * v.scale));
    const auto around = [&](int x, int row, int c, bool drawn) {
        float sum = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                sum += drawn ? float(p.at(x + i + v.x, row + j + v.row)[c]) : small.at(x + i, row + j, c);
        return sum / 9;
    };
    float sum = 0;
    int n = 0;
    for (int row = r0; row < r1; ++row)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::abs(around(x, row, c, true) - around(x, row, c, false));
    return sum / float(n);
}

// The rows of the window picture `p` that hold ink of the text in the
// layout's rectangle from `from` to `to` (its top-left and bottom-right
// pixels), in runs of rows next to each other: each run's top and bottom
// edge in layout rows. A row holds ink where a pixel is more than half the
// way from the panel (235 in red) to the text (24): a row the edges of two
// lines only graze, scaled down, does not join them.
std::vector<std::pair<float, float>> text_runs(const shot& p, const layout_view& v, place from, place to)
{
    const place first = in_window(from, v), last = in_window(to, v);
    std::vector<std::pair<int, int>> rows;
    for (int row = first.row; row <= last.row; ++row) {
        bool ink = false;
        for (int x = first.x; x <= last.x && !ink; ++x)
            ink = p.at(x, row)[0] < 130;
        if (ink && !rows.empty() && rows.back().second == row)
            rows.back().second = row + 1;
        else if (ink)
            rows.push_back({row, row + 1});
    }
    std::vector<std::pair<float, float>> runs;
    for (const auto& [top, bottom] : rows)
        runs.push_back({float(top - v.row) / v.scale, float(bottom - v.row) / v.scale});
    return runs;
}

// How many of the gaps between the runs `lines` one of `runs` reaches over,
// `margin` rows past either side: lines apart in `lines` that run together
// in `runs` (whose edges stand within a margin of where they belong).
int lines_joined(const std::vector<std::pair<float, float>>& lines, const std::vector<std::pair<float, float>>& runs,
                 float margin)
{
    int joined = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        joined += std::any_of(runs.begin(), runs.end(), [&](const std::pair<float, float>& r) {
            return r.first <= lines[i].second - margin && r.second >= lines[i + 1].first + margin;
        });
    return joined;
}

// The alert pop-up drawn where the window's size puts it: the layout's
// rows just above and below its frame dark, those just inside it light.
bool alert_drawn(const shot& s)
{
    return shows_popup(s) && s.at(400, 160)[0] < 90 && s.at(400, 170)[0] > 180 && s.at(400, 436)[0] > 180 &&
           s.at(400, 450)[0] < 90;
}

// A new folder "/tmp/volnair-wrap-XXXXXX", removed with its contents.
struct fixed_length_folder {
    std::string path;
    fixed_length_folder()
    {
        std::string templ = "/tmp/volnair-wrap-XXXXXX";
        if (::mkdtemp(templ.data()) != nullptr)
            path = templ;
    }
    ~fixed_length_folder()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

// The window widths (3 : 4 high) the text is read at, from the wizard's
// own down to 0.45 of it: every 40 pixels, and every 8 between 0.8 and 0.55
// of the wizard, where rounding the glyphs' rows joined lines at scales the
// coarse steps pass over (the Russian disk-space lines at 504 x 378).
std::vector<int> text_widths()
{
    std::vector<int> widths;
    for (int width = 800; width >= 360; width -= width > 640 || width <= 440 ? 40 : 8)
        widths.push_back(width);
    return widths;
}

struct WindowSizeProgram : WizardProgram {
    // Polls `holds` every 20 ms until it is true, the program ends or
    // `timeout_ms` passes.
    ::testing::AssertionResult until(const std::function<bool()>& holds, const std::string& what,
                                     int timeout_ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (prog.ended(nullptr))
                return ::testing::AssertionFailure() << "the program ended before " << what << "\n"
                                                     << prog.read("err.txt");
            if (holds())
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "never " << what << program_window_saved(window);
    }

    // The program still runs `ms` milliseconds on.
    ::testing::AssertionResult lives(int ms, const std::string& what)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (prog.ended(nullptr))
                return ::testing::AssertionFailure() << "the program ended " << what << "\n"
                                                     << prog.read("err.txt");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionSuccess();
    }

    void resize(size s)
    {
        ASSERT_EQ(mirror_run({"xdotool", "windowsize", std::to_string(window), std::to_string(s.width),
                              std::to_string(s.height)}),
                  0);
    }

    // The window made `s`, every read and click of the wizard at the
    // layout's place there.
    void resize_and_follow(size s)
    {
        resize(s);
        view = layout_view_of(s.width, s.height);
    }

    // Every size in turn, each kept for some frames.
    ::testing::AssertionResult through_every_size(const std::string& when)
    {
        for (const size s : sizes) {
            resize(s);
            if (auto r = lives(300, when + " at " + std::to_string(s.width) + "x" + std::to_string(s.height)); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }

    // The idle Welcome of a start with `env`, the pointer aside.
    ::testing::AssertionResult idle_welcome(const std::vector<std::string>& env, shot& s)
    {
        if (auto r = start(proxy_args(), env); !r)
            return r;
        pointer_aside();
        return stays([&](const shot& now) { return on_step(now, welcome) && (s = now, true); }, "Welcome", 300);
    }

    // A server whose directory archive is damaged (the release's, cut to
    // half its length): the option that makes it the only one.
    std::string damaged_directory_server()
    {
        const std::string folder = root + "/damaged.example/mirror/Volnair9Demo/";
        const std::string whole = install_release_folder(root, INSTALL_HOSTS[0]) + "directory.txt.zip";
        fs::create_directories(folder);
        fs::copy_file(whole, folder + "directory.txt.zip", fs::copy_options::overwrite_existing);
        fs::resize_file(folder + "directory.txt.zip", fs::file_size(whole) / 2);
        return "--server=damaged.example/mirror/";
    }

    // The directory file comes slowly, in three seconds or so, so that
    // Check Servers lasts through every size.
    void slow_directory_file()
    {
        for (const char* host : INSTALL_HOSTS) {
            const auto bytes = fs::file_size(install_release_folder(root, host) + "directory.txt.zip");
            mirror->fault(host, "/mirror/Volnair9Demo/directory.txt.zip", "rate", -1, int(bytes / 3) + 1);
        }
    }

    // Welcome in every language, read whole at 800 x 600 (`big`), then shown
    // at each of `sizes` for `check`; the program closed after each language.
    void welcome_in_every_language(const std::vector<size>& sizes,
                                   const std::function<void(const shot& big, size s)>& check)
    {
        for (lang = 0; lang < 6; ++lang) {
            shot big;
            ASSERT_TRUE(idle_welcome({}, big)) << LANG_code(lang);
            for (const size s : sizes) {
                resize_and_follow(s);
                pointer_aside();
                ASSERT_TRUE(wait_step(welcome)) << LANG_code(lang);
                check(big, s);
            }
            resize_and_follow({800, 600});
            x_send_close_request(window);
            ASSERT_EQ(prog.wait_exit(20000), 0);
        }
    }
};

TEST_F(WindowSizeProgram, LivesThroughEverySizeAndInstallsWhole)
{
    shot whole;   // Welcome drawn whole, every frame presented
    ASSERT_TRUE(idle_welcome({"VOLNAIR_FRAME_SKIP=0"}, whole));
    x_send_close_request(window);
    ASSERT_EQ(prog.wait_exit(20000), 0);

    slow_directory_file();
    slow_archives();
    shot before;
    ASSERT_TRUE(idle_welcome({}, before));
    ASSERT_TRUE(through_every_size("on the idle Welcome"));
    EXPECT_TRUE(wait_for([&](const shot& s) { return s.rgb == whole.rgb; }, "Welcome as drawn whole", 3000));

    click(bar.next);
    ASSERT_TRUE(wait_step(license));
    ASSERT_TRUE(agree_and_continue());
    ASSERT_TRUE(wait_step(check_servers));
    ASSERT_TRUE(through_every_size("during Check Servers"));
    ASSERT_TRUE(wait_step(pick_destination));

    click(bar.next);
    ASSERT_TRUE(wait_step(install));
    ASSERT_TRUE(wait_for([&](const shot&) { return fs::is_directory(dest); }, "the install folder made"));
    ASSERT_TRUE(through_every_size("during Install"));
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    EXPECT_EQ(install_tree_md5(dest), wanted());
    EXPECT_FALSE(data_file("Volnair Installer.prf").empty()) << "the preferences written at the quit";
    EXPECT_TRUE(fs::is_empty(prog.dir() + "/tmp"));
}

// A window made larger (a tiling window manager's tile, 1000 x 750): the
// wizard centred, pixel for pixel as at its own size, the rest of one
// colour; a click on the centred CONTINUE acts; back at 800 x 600 the
// window shows the next step as it was drawn centred.
TEST_F(WindowSizeProgram, LargerWindowShowsTheWizardCentred)
{
    shot welcome_shot;
    ASSERT_TRUE(idle_welcome({}, welcome_shot));
    const size large{1000, 750};
    const place corner = layout_corner(large);
    resize(large);
    const place aside = in_layout({100, 300}, corner);
    xdotool("mousemove", {std::to_string(aside.x), std::to_string(aside.row)});
    shot s;
    ASSERT_TRUE(until([&] { return layout_shot(window, corner, s) && s.rgb == welcome_shot.rgb; },
                      "Welcome centred in the larger window"));
    EXPECT_TRUE(margins_filled(window, large, corner)) << program_window_saved(window);

    const place next = in_layout(bar.next, corner);
    xdotool("mousemove", {std::to_string(next.x), std::to_string(next.row), "click", "1"});
    xdotool("mousemove", {std::to_string(aside.x), std::to_string(aside.row)});
    ASSERT_TRUE(until([&] { return layout_shot(window, corner, s) && on_step(s, license); },
                      "License after the click on the centred CONTINUE"));
    shot centred;   // License centred, the same in two reads running
    ASSERT_TRUE(until(
        [&] {
            shot now;
            const bool steady = layout_shot(window, corner, now) && on_step(now, license) && now.rgb == centred.rgb;
            centred = now;
            return steady;
        },
        "License steady"));

    resize({800, 600});
    pointer_aside();
    EXPECT_TRUE(wait_for([&](const shot& now) { return now.rgb == centred.rgb; }, "License back at 800 x 600", 3000));
    x_send_close_request(window);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// A window smaller than the wizard (a small screen, or a tile of a tiling
// window manager) from Welcome on: 640 x 480 shows the wizard at 0.8 of
// its size, and the user clicks through to Finish at the scaled places of
// the controls; the release installs whole.
TEST_F(WindowSizeProgram, SmallerWindowShowsTheWizardScaledAndInstallsWhole)
{
    ASSERT_TRUE(start(proxy_args()));
    resize_and_follow({640, 480});
    ASSERT_EQ(view.scale, 0.8f);
    pointer_aside();
    ASSERT_TRUE(wait_step(welcome, 5000)) << "Welcome scaled to the window";
    ASSERT_TRUE(walk_to_pick_destination());
    click(bar.next);
    ASSERT_TRUE(wait_step(finish, 40000));
    click(bar.finish_quit);
    ASSERT_EQ(prog.wait_exit(20000), 0) << prog.read("err.txt");
    EXPECT_EQ(install_tree_md5(dest), wanted());
}

// 1000 x 450, as a wide tile: the wizard at 0.75 of its size (600 x 450)
// centred, the rest of one colour; back at 800 x 600 the window shows
// Welcome as before; made small again, QUIT answers at its scaled and
// centred place and the program ends.
TEST_F(WindowSizeProgram, QuitAnswersAtItsScaledPlace)
{
    shot welcome_shot;
    ASSERT_TRUE(idle_welcome({}, welcome_shot));
    const size wide{1000, 450};
    resize_and_follow(wide);
    ASSERT_EQ(view.scale, 0.75f);
    ASSERT_EQ(view.x, 200);
    ASSERT_EQ(view.row, 0);
    pointer_aside();
    ASSERT_TRUE(wait_step(welcome, 5000)) << "Welcome scaled to the window";
    EXPECT_TRUE(until([&] { return margins_filled(window, wide, {200, 0}, 600, 450); }, "the margins filled"));

    resize_and_follow({800, 600});
    pointer_aside();
    EXPECT_TRUE(wait_for([&](const shot& now) { return now.rgb == welcome_shot.rgb; }, "Welcome back at 800 x 600",
                         3000));

    resize_and_follow(wide);
    pointer_aside();
    ASSERT_TRUE(wait_step(welcome, 5000));
    click(bar.quit);
    EXPECT_EQ(prog.wait_exit(20000), 0) << "QUIT at its scaled place ends the program";
}

// Pick Destination with the caret blinking in the install name, so that
// frames redraw a part of the window: a larger window for a few blinks and
// back. The driver takes the new size at the first drawing after a swap,
// and placed that frame's first drawing (the background) by the old
// height: the header stood 150 rows lower under a black band, the panels in
// place, until the next size change.
TEST_F(WindowSizeProgram, BackFromALargerWindowWhilePartsRedrawShowsTheHeader)
{
    constexpr int header_rows = 96;   // above the panels
    const auto header = [](const shot& s) {
        return std::vector<unsigned char>(s.rgb.begin(), s.rgb.begin() + ptrdiff_t(header_rows) * s.width * 3);
    };
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    pointer_aside();
    shot before;
    ASSERT_TRUE(stays([&](const shot& now) { return on_step(now, pick_destination) && (before = now, true); },
                      "Pick Destination", 300));
    click({740, 397});   // the caret into the install name
    pointer_aside();

    const size large{1000, 750};
    const place corner = layout_corner(large);
    for (int round = 0; round < 3; ++round) {
        resize(large);
        shot first, now;
        ASSERT_TRUE(until([&] { return layout_shot(window, corner, first) && header(first) == header(before); },
                          "the header centred in the larger window"));
        ASSERT_TRUE(until([&] { return layout_shot(window, corner, now) && now.rgb != first.rgb; },
                          "the caret blinking in the larger window"));
        resize({800, 600});
        const auto header_kept = [&](const shot& s) { return header(s) == header(before); };
        ASSERT_TRUE(wait_for(header_kept, "the header in place back at 800 x 600", 3000)) << "round " << round;
        ASSERT_TRUE(stays(header_kept, "the header in place", 600)) << "round " << round;
    }
    x_send_close_request(window);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// Pick Destination in windows smaller than the wizard. The Install Name
// field's frame is cut from atlas pieces; at 0.75 its bottom edge ran
// through the centres of a pixel row, and one piece took that row from
// below its cell: a gap of 23 pixels in the lower border (x 446 to 468).
// At every scale the border is whole.
TEST_F(WindowSizeProgram, InstallNameBorderWholeAtEveryScale)
{
    ASSERT_TRUE(start(proxy_args()));
    ASSERT_TRUE(walk_to_pick_destination());
    for (const size s : {size{640, 480}, size{600, 450}, size{1000, 450}, size{488, 366}, size{400, 300},
                         size{360, 270}, size{320, 240}}) {
        resize_and_follow(s);
        pointer_aside();
        ASSERT_TRUE(wait_step(pick_destination));
        std::vector<int> gaps;
        const auto whole = [&] {
            shot p;
            return picture_of(window, s, p) && (gaps = field_border_gaps(p, view)).empty();
        };
        EXPECT_TRUE(until(whole, "the border whole")) << "at " << s.width << "x" << s.height << ": "
                                                     << gaps.size() << " columns from x " << (gaps.empty() ? 0 : gaps.front());
    }
    x_send_close_request(window);
    EXPECT_EQ(prog.wait_exit(20000), 0);
}

// The bottom bar's words in windows of 0.5 and 0.45 of the wizard's size,
// in every language, read as their 800 x 600 pictures shrunk. The images
// were minified from their nearest texels, so that whole rows and columns
// of them were left out: QUIT read "QUII", CONTINUE "CONTINUL".
TEST_F(WindowSizeProgram, BarWordsReadAsTheirPicturesShrunk)
{
    welcome_in_every_language({{400, 300}, {360, 270}}, [&](const shot& big, size s) {
        std::string differences;
        const auto near = [&] {
            shot p;
            if (!picture_of(window, s, p))
                return false;
            bool all = true;
            differences.clear();
            for (const bar_button& b : {bar.quit, bar.options, bar.buy_online, bar.go_back, bar.next}) {
                const float d = word_difference(p, view, big, b);
                differences += " " + std::to_string(d);
                all = all && d < 5;
            }
            return all;
        };
        EXPECT_TRUE(until(near, "the words near their pictures shrunk"))
            << LANG_code(lang) << " at " << s.width << "x" << s.height << ":" << differences;
    });
}

// Text whose lines stand 10 layout rows apart and leave a row or more
// between their ink at 800 x 600 keeps its lines apart in windows smaller
// than the wizard, down to 0.45 of its size: Welcome's beta text (two
// lines) in English, Spanish and Italian, the disk-space lines of Pick
// Destination in English and Russian, and in French the alert Check
// Servers raises over a damaged directory archive, its paths wrapped under
// their labels. Glyphs drawn larger than their share of the scale ran the
// beta text's lines together at 0.75, and the alert's destination label
// into its path.
TEST_F(WindowSizeProgram, TextLinesStayApartAtEveryScale)
{
    // The alert's paths are in a temporary folder whose name has the same
    // length in every checkout, so that they wrap near the same places
    // wherever the tests run; the random letters of the folders' names
    // still move the wraps, and with them the glyphs that meet across them.
    const fixed_length_folder alert_tmp;
    const struct {
        int lang, step;
        place from, to;   // the text's rectangle in the layout
    } texts[] = {
        {LANG_english, welcome, {262, 306}, {780, 346}},
        {LANG_spanish, welcome, {262, 306}, {780, 346}},
        {LANG_italian, welcome, {262, 306}, {780, 346}},
        {LANG_english, pick_destination, {220, 455}, {780, 520}},
        {LANG_russian, pick_destination, {220, 455}, {780, 520}},
        {LANG_french, check_servers, {200, 200}, {600, 350}},   // its alert's four lines
    };
    for (const auto& t : texts) {
        lang = t.lang;
        std::vector<std::string> args = proxy_args(), env;
        if (t.step == check_servers) {
            args.push_back(damaged_directory_server());
            env.push_back("TMPDIR=" + alert_tmp.path);
        }
        ASSERT_TRUE(start(args, env)) << LANG_code(lang);
        if (t.step == pick_destination) {
            ASSERT_TRUE(walk_to_pick_destination()) << LANG_code(lang);
        }
        if (t.step == check_servers) {
            click(bar.next);
            ASSERT_TRUE(wait_step(license));
            ASSERT_TRUE(agree_and_continue());
        }
        std::vector<std::pair<float, float>> own;   // the lines apart at 800 x 600
        for (const int width : text_widths()) {
            const size s{width, width * 3 / 4};
            const std::string at = std::string(LANG_code(lang)) + " step " + std::to_string(t.step) + " at " +
                                   std::to_string(s.width) + "x" + std::to_string(s.height);
            resize_and_follow(s);
            pointer_aside();
            const auto drawn = [&](const shot& now) {   // the bottom bar or the alert where this size puts it
                if (t.step == check_servers)
                    return alert_drawn(now);
                return on_step(now, t.step) && pill_enabled(now, bar.buy_online);
            };
            ASSERT_TRUE(wait_for(drawn, "the step drawn at this size")) << at;
            std::vector<std::pair<float, float>> runs;
            const auto read = [&] {   // as many runs in two pictures running
                shot p;
                const size_t before = runs.size();
                runs = picture_of(window, s, p) ? text_runs(p, view, t.from, t.to) : runs;
                return !runs.empty() && runs.size() == before;
            };
            ASSERT_TRUE(until(read, "the text read")) << at;
            if (own.empty())
                own = runs;
            EXPECT_GE(runs.size(), own.size()) << at << program_window_saved(window);
            EXPECT_EQ(lines_joined(own, runs, 1 / view.scale), 0) << at << program_window_saved(window);
        }
        EXPECT_GE(own.size(), 2u) << LANG_code(lang) << " step " << t.step;
        resize_and_follow({800, 600});
        x_send_close_request(window);
        ASSERT_EQ(prog.wait_exit(20000), 0);
    }
}

// Pick Destination's Install Name field and the program's own folder
// chooser's path field (Change Destination where the desktop has no
// chooser) in windows of 0.5, 0.45 and 0.4 of the wizard's size, in every
// language: along each side of each field's frame the border is as dark as
// in the 800 x 600 picture shrunk as a box filter does. A frame drawn where
// the layout puts it, through the middle of a pixel, lost a side: the
// chooser field's right side read 220 at 0.5 where the shrunk picture has
// 174.
TEST_F(WindowSizeProgram, FieldSidesAsDarkAsTheWizardShrunk)
{
    constexpr place change_destination{290, 397};
    const std::string no_chooser = work.path() + "/no-chooser";   // PATH without a desktop chooser
    fs::create_directories(no_chooser);
    const struct {
        const char* what;
        place from, to;   // where the field's top border lies, in the layout
    } fields[] = {{"the install name", {400, 378}, {799, 400}}, {"the chooser's path", {150, 270}, {650, 300}}};
    for (lang = 0; lang < 6; ++lang) {
        ASSERT_TRUE(start(proxy_args(), {"PATH=" + no_chooser})) << LANG_code(lang);
        ASSERT_TRUE(walk_to_pick_destination()) << LANG_code(lang);
        shot big[2];
        // Each field shown at the window's size: Pick Destination, then the
        // chooser over it (shut again with Escape).
        const auto pictures = [&](size s, shot (&p)[2]) -> ::testing::AssertionResult {
            pointer_aside();
            if (auto r = wait_step(pick_destination); !r)
                return r;
            if (auto r = stays([&](const shot& now) { return on_step(now, pick_destination); }, "Pick Destination",
                               300);
                !r)
                return r;
            if (!picture_of(window, s, p[0]))
                return ::testing::AssertionFailure() << "no picture";
            click(change_destination);
            pointer_aside();
            if (auto r = wait_for(shows_popup, "the folder chooser"); !r)
                return r;
            if (auto r = stays(shows_popup, "the folder chooser", 300); !r)
                return r;
            if (!picture_of(window, s, p[1]))
                return ::testing::AssertionFailure() << "no picture";
            key("Escape");
            return wait_step(pick_destination);
        };
        ASSERT_TRUE(pictures({800, 600}, big)) << LANG_code(lang);
        frame_lines frames[2];
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(find_field_frame(big[i], fields[i].from, fields[i].to, frames[i]))
                << LANG_code(lang) << ": " << fields[i].what << "'s frame" << program_window_saved(window);
        for (const size s : {size{400, 300}, size{360, 270}, size{320, 240}}) {
            resize_and_follow(s);
            shot small[2];
            ASSERT_TRUE(pictures(s, small)) << LANG_code(lang) << " at " << s.width << "x" << s.height;
            for (int i = 0; i < 2; ++i) {
                std::string first;
                EXPECT_EQ(sides_lighter(small[i], view, big[i], frames[i], first), 0)
                    << LANG_code(lang) << ", " << fields[i].what << " at " << view.scale << ": first " << first;
            }
        }
        resize_and_follow({800, 600});
        x_send_close_request(window);
        ASSERT_EQ(prog.wait_exit(20000), 0);
    }
}

// Welcome's first line of text in windows of 0.45 and 0.4 of the wizard's
// size, in every language: where its 800 x 600 picture shrunk as a box
// filter does has a row of capitals and tall letters above the x-height,
// the window has one too. Drawn with the x-height a quarter of a pixel
// into the capitals' top row, the line was 4 rows with none above the
// x-height, where the shrunk picture has 5 with one.
TEST_F(WindowSizeProgram, TallLettersStandAboveTheXHeightAsInTheWizardShrunk)
{
    constexpr int left = 230, right = 770, top = 145, baseline = 160;   // the first line, in the layout
    welcome_in_every_language({{360, 270}, {320, 240}}, [&](const shot& big, size s) {
        const box_filter shrunk{big, view.scale};
        const int want = rows_above_x_height([&](int x, int row) { return shrunk.at(x, row, 0); }, view.scale, left,
                                             right, top, baseline);
        int got = -1;
        const auto read = [&] {
            shot p;
            if (!picture_of(window, s, p))
                return false;
            const auto red = [&](int x, int row) { return float(p.at(x + view.x, row + view.row)[0]); };
            got = rows_above_x_height(red, view.scale, left, right, top, baseline);
            return got >= std::min(want, 1);
        };
        EXPECT_TRUE(until(read, "the tall letters a row above the rest"))
            << LANG_code(lang) << " at " << view.scale << ": " << got << " rows above the x-height against " << want
            << " in the picture shrunk" << program_window_saved(window);
    });
}

}   // namespace
