// The main loop against the real timer: updates or drawings slower than the
// ticks must not freeze the picture, and the frame-rate text shows the
// frames drawn per second.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "support/test_support.h"

// A text that the game printed with al_draw_textf, and when.
struct PrintedText {
    double at;
    float x, y;
    int flags;
    ALLEGRO_COLOR color;
    std::string text;
};

// Where the texts go while a test reads them; null for nowhere.
static std::vector<PrintedText>* printed = nullptr;

// Every text that the game prints with al_draw_textf in this test program
// passes here, is noted and drawn as the font addon would draw it.
void al_draw_textf(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags, const char* format,
                   ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    std::string text((size_t)std::vsnprintf(nullptr, 0, format, args), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    if (printed != nullptr)
        printed->push_back({al_get_time(), x, y, flags, color, text});
    al_draw_text(font, color, x, y, flags, text.c_str());
}

namespace {

int updates = 0;
int frames = 0;
int updates_since_frame = 0;
int most_updates_between_frames = 0;
int updates_to_run = 0;
double update_seconds = 0;
// The update with this number (from 1; 0 for none) takes stall_seconds more.
int stall_at = 0;
double stall_seconds = 0;
// Whether the frame-rate text is on.
bool frame_text = false;

void no_buttons(App*) {}
int no_input(const void*, App*)
{
    return 0;
}
void no_drawing() {}
void nothing_to_free() {}
bool no_step()
{
    return true;
}

// Each update takes update_seconds and queues a drawing that takes
// draw_seconds; the last one asks the loop to end.
double draw_seconds = 0;

void slow_drawing(ALLEGRO_BITMAP*, float, float, int, ALLEGRO_COLOR)
{
    al_rest(draw_seconds);
}

void slow_update()
{
    al_rest(update_seconds + (updates + 1 == stall_at ? stall_seconds : 0));
    if (draw_seconds > 0)
        render_queue_push(nullptr, 0, 0, 0, opaque_white(), slow_drawing);
    ++updates_since_frame;
    if (updates_since_frame > most_updates_between_frames)
        most_updates_between_frames = updates_since_frame;
    if (++updates >= updates_to_run)
        app_get()->quit = true;
}

// Asked once per frame drawn.
bool count_frame()
{
    ++frames;
    updates_since_frame = 0;
    return frame_text;
}

const AppHooks counting_hooks = {no_step,    no_step,     no_step,    no_buttons,      no_input,
                                 no_input,   slow_update, no_drawing, count_frame, nothing_to_free,
                                 nothing_to_free};

// Runs the real loop on the real timer for `count` updates of the given
// costs; returns how long it took, in seconds.
double run_loop(App* a, int count, double update_cost, double draw_cost)
{
    al_set_target_backbuffer(a->display);
    app_hooks_install(&counting_hooks);
    updates = frames = updates_since_frame = most_updates_between_frames = 0;
    updates_to_run = count;
    update_seconds = update_cost;
    draw_seconds = draw_cost;

    al_flush_event_queue(a->timer_queue);
    const double start = al_get_time();
    al_start_timer(a->timer);
    app_main_loop();
    al_stop_timer(a->timer);
    const double took = al_get_time() - start;
    al_flush_event_queue(a->timer_queue);
    render_queue_free(render_queue_head());
    a->quit = false;
    app_hooks_install(&game_hooks);
    stall_at = 0;
    stall_seconds = 0;
    frame_text = false;
    return took;
}

} // namespace

TEST(MainLoop, UpdatesSlowerThanTheTicksStillShowFramesAndSkipNoUpdate)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    // Each update takes a tick and a half: the loop falls further behind
    // with every tick and never finds the timer queue empty again.
    const double tick = al_get_timer_speed(a->timer);
    const double took = run_loop(a, 60, tick * 1.5, 0);

    EXPECT_EQ(updates, 60);
    // Without the bound the loop draws one frame before the first tick and
    // none after. With it, no more updates run between two frames than fit
    // in LONGEST_WITHOUT_FRAME, and one more that was under way; a busier
    // machine makes the updates longer, and so fewer.
    const int most = (int)(LONGEST_WITHOUT_FRAME / update_seconds) + 1;
    EXPECT_LE(most_updates_between_frames, most) << frames << " frames in " << took << " s";
    EXPECT_GE(frames, 3) << "in " << took << " s";
}

TEST(MainLoop, DrawingSlowerThanTheTicksDoesNotLengthenEveryFrame)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    // Updates cost nothing, but each one's drawing takes a tick and a half.
    // A frame after n updates then takes 1.5 n ticks, during which more
    // ticks pile up than it drew; catching up on them costs nothing, so
    // without a bound in updates every frame drew more than the last
    // (1, 2, 3, 5, 7, 11, 16, 24, ... updates) and the game slowed to a halt.
    const double tick = al_get_timer_speed(a->timer);
    const double took = run_loop(a, 120, 0, tick * 1.5);

    EXPECT_EQ(updates, 120);
    const int most = (int)(LONGEST_WITHOUT_FRAME / tick + 0.5);
    EXPECT_LE(most_updates_between_frames, most) << frames << " frames in " << took << " s";
    EXPECT_GE(frames, 120 / most) << "in " << took << " s";
}

namespace {

// The frames printed in the window up to frame i: those less than a window
// before it, i itself among them.
int frames_in_window(const std::vector<PrintedText>& texts, size_t i)
{
    int n = 0;
    for (size_t j = 0; j <= i; ++j)
        n += texts[i].at - texts[j].at < FRAME_RATE_WINDOW_SECONDS;
    return n;
}

// The longest time between two frames in the window up to frame i, the one
// into the window included.
double longest_gap_in_window(const std::vector<PrintedText>& texts, size_t i)
{
    double gap = 0;
    for (size_t j = 1; j <= i; ++j)
        if (texts[i].at - texts[j].at < FRAME_RATE_WINDOW_SECONDS)
            gap = std::max(gap, texts[j].at - texts[j - 1].at);
    return gap;
}

} // namespace

TEST(MainLoop, TheFrameRateTextShowsTheFramesDrawnPerSecondAtStartAtRestAndAfterAStall)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    const double timer_rate = 1.0 / al_get_timer_speed(a->timer);
    const int ticks = (int)(timer_rate + 0.5); // a second's worth
    // A second and a half at rest; an update that stalls the loop for a
    // second, after which the ticks that piled up during it are worked off
    // back to back; a second and a half at rest again.
    const double stall = 1.0;
    std::vector<PrintedText> texts;
    printed = &texts;
    frame_text = true;
    stall_at = ticks * 3 / 2;
    stall_seconds = stall;
    run_loop(a, stall_at + ticks + ticks * 3 / 2, 0, 0);
    printed = nullptr;
    ASSERT_GE(texts.size(), 3u);

    // Where and how it has always been printed (white), and never anything but a
    // number with two decimals (no inf, nan or minus sign) up to the bound.
    const std::regex format("fps: [0-9]+\\.[0-9]{2}");
    std::vector<double> shown;
    for (const PrintedText& t : texts) {
        EXPECT_TRUE(std::regex_match(t.text, format)) << t.text;
        EXPECT_EQ(t.x, 0);
        EXPECT_EQ(t.y, 570);
        EXPECT_EQ(t.flags, 0);
        EXPECT_TRUE(t.color.r == 1 && t.color.g == 1 && t.color.b == 1 && t.color.a == 1) << "not white";
        shown.push_back(std::stod(t.text.substr(5)));
        EXPECT_LE(shown.back(), FRAME_RATE_MOST) << t.text;
    }

    // At start, before anything is measured: the timer's rate.
    char expected[32];
    std::snprintf(expected, sizeof expected, "fps: %.2f", timer_rate);
    EXPECT_EQ(texts[0].text, expected) << "the first frame";

    // Never more than the frames drawn: within the first window the timer's
    // rate or the frames drawn since the first per second, later the frames
    // of the last window.
    size_t after_stall = 0;
    for (size_t i = 1; i < texts.size(); ++i) {
        if (texts[i].at - texts[i - 1].at >= stall)
            after_stall = i;
        const double since_first = texts[i].at - texts[0].at;
        if (since_first < FRAME_RATE_WINDOW_SECONDS)
            EXPECT_LE(shown[i], std::max(timer_rate, (double)i / since_first) + 1)
                << "frame " << i << " at start: " << texts[i].text;
        else
            EXPECT_LE(shown[i], frames_in_window(texts, i) + 1)
                << "frame " << i << ", " << texts[i].at - texts[0].at << " s in: " << texts[i].text;
    }
    ASSERT_GT(after_stall, 0u) << "no stall seen";

    // At rest, before the stall and at the end: the frames of the last
    // window over at most that window and the longest time between two of
    // them (about 60.00 with the timer at 60 Hz).
    for (size_t i : {after_stall - 1, texts.size() - 1}) {
        const int n = frames_in_window(texts, i);
        const double at_least = n / (FRAME_RATE_WINDOW_SECONDS + longest_gap_in_window(texts, i)) - 1;
        EXPECT_GE(shown[i], at_least) << "frame " << i << ": " << texts[i].text << ", " << n << " frames in the window";
    }
    std::printf("frame-rate text: first %s, before the stall %s, after it %s, at the end %s\n", texts[0].text.c_str(),
                texts[after_stall - 1].text.c_str(), texts[after_stall].text.c_str(), texts.back().text.c_str());
}
