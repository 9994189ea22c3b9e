// The screens on their own: what each show creates and queues, free and
// slide-out, the main menu's slides and the options captions, with the real
// buttons, HUD callbacks and play-world images.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/entity.h"
#include "play/hud.h"
#include "play/player.h"
#include "screen_fixture.h"
#include "ui/screen_buttons.h"

using namespace screen_testing;

namespace {

// Counts BUTTON_EVENT_ARRIVED events seen by count_arrivals; it lives at namespace scope so the
// plain function-pointer callback can reach it, and SetUp zeroes it for each test.
int arrivals = 0;
int count_arrivals(Button*, App*, int event)
{
    // The comparison adds 1 only for an arrival; every other event passes without effect, and 0 is
    // returned for all of them.
    arrivals += event == BUTTON_EVENT_ARRIVED;
    return 0;
}

class ScreensTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Zeroed after the fixture's own setup, so a count left by an earlier test never carries
        // into this one.
        arrivals = 0;
    }

    // One update of the buttons with a show before it, as the screen logic
    // runs it; the queue is emptied as a redraw would.
    void updates(const std::function<void()>& show, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (show)
                show();
            buttons_update(count_arrivals, app);
            // Freeing the queue each round keeps a show that queues drawings on every call from
            // piling entries up across rounds; a null show gives bare updates.
            render_queue_free(render_queue_head());
        }
    }
};

// Each screen's buttons -----------------------------------------------------------

struct ExpectedButton {
    const char* name;
    const char* caption;
    float y;
    // rest_x is the slide target that show sets and the x reached once the slide ends; leave_x and
    // leave_mode are what slide_out sets.
    float rest_x;
    float leave_x;
    int leave_mode;
};

struct ScreenCase {
    // Also names each instantiated test through the printer lambda below, so each value must be
    // unique and a valid test-name identifier.
    const char* what;
    void (*show)();
    void (*free)();
    void (*slide_out)();
    std::vector<ExpectedButton> buttons;
};

// Wraps the lives argument so the pause screen fits the argument-free show pointer of ScreenCase.
void pause_show_three()
{
    pause_screen_show(3);
}

// Every button is expected to start at x -280 sliding right; only its rest target, leave target
// and leave mode differ per screen.
const ScreenCase SCREEN_CASES[] = {
    {"options",
     options_screen_show,
     options_screen_free,
     options_screen_slide_out,
     {{"FULLSCREEN", "FULLSCREEN", 150, 263, 805, SLIDE_RIGHT},
      {"FPS", "FPS COUNTER: ON", 250, 263, 805, SLIDE_RIGHT},
      {"BACK", "BACK", 500, 50, -600, SLIDE_LEFT}}},
    {"pause",
     pause_show_three,
     pause_screen_free,
     pause_screen_slide_out,
     {{"QUITTOMENU", "QUIT TO MENU", 150, 263, 805, SLIDE_RIGHT},
      {"EXITGAME", "EXIT GAME", 250, 263, 805, SLIDE_RIGHT},
      {"RESUME", "RESUME", 500, 50, -600, SLIDE_LEFT}}},
    {"game_over",
     game_over_screen_show,
     game_over_screen_free,
     game_over_screen_slide_out,
     {{"QUITTOMENUGO", "QUIT TO MENU", 500, 50, 805, SLIDE_RIGHT}}},
    {"how_to_play",
     how_to_play_screen_show,
     how_to_play_screen_free,
     how_to_play_screen_slide_out,
     {{"BACK", "BACK", 500, 50, -280, SLIDE_LEFT}}},
};

class ScreenButtons : public ScreensTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenButtons, ShowCreatesEachButtonOnceAndItSlidesInFromTheLeft)
{
    const ScreenCase& c = GetParam();
    c.show();
    std::vector<Button*> made;
    for (const ExpectedButton& e : c.buttons) {
        Button* b = button_named(e.name);
        ASSERT_NE(b, nullptr) << e.name;
        made.push_back(b);
        EXPECT_STREQ(b->caption, e.caption);
        // The start x is the same for all screens whatever the rest x, so only slide_target says
        // where a button stops.
        EXPECT_EQ(b->x, -280);
        EXPECT_EQ(b->y, e.y);
        EXPECT_EQ(b->slide_target, e.rest_x);
        EXPECT_EQ(b->slide_mode, SLIDE_RIGHT);
        EXPECT_EQ(b->flags, BUTTON_VISIBLE);
        EXPECT_EQ(b->font, app->button_font);
        EXPECT_EQ(b->base_alpha, 191);
        EXPECT_STREQ(b->image->name, "DEFAULT");
    }

    // Show runs again before each of the 120 updates, so the checks below also prove that a
    // repeated show reuses existing buttons instead of making more.
    updates(c.show, 120);
    for (size_t i = 0; i < c.buttons.size(); ++i) {
        const ExpectedButton& e = c.buttons[i];
        EXPECT_EQ(buttons_named(e.name), 1) << e.name;
        // Compares pointers: the same object as the first show made, not just a button with the
        // same name.
        EXPECT_EQ(button_named(e.name), made[i]) << e.name << " was made again";
        EXPECT_EQ(made[i]->x, e.rest_x) << e.name;
        EXPECT_EQ(made[i]->slide_mode, SLIDE_DONE) << e.name;
    }
    // One arrival per button in all: the callback fires when a button reaches its target, not on
    // each later update.
    EXPECT_EQ(arrivals, (int)c.buttons.size());
}

TEST_P(ScreenButtons, FreeTwiceIsHarmlessAndTheNextShowMakesNewButtons)
{
    const ScreenCase& c = GetParam();
    updates(c.show, 80);
    c.free();
    // The second free finds nothing left and must not fail or touch other state.
    c.free();
    for (const ExpectedButton& e : c.buttons)
        EXPECT_EQ(buttons_named(e.name), 0) << e.name;
    // The whole button list is empty, so the screen held no buttons beyond those expected.
    EXPECT_EQ(button_list_head(), nullptr);

    // After a free, show builds fresh buttons back at the start x.
    c.show();
    for (const ExpectedButton& e : c.buttons) {
        ASSERT_EQ(buttons_named(e.name), 1) << e.name;
        EXPECT_EQ(button_named(e.name)->x, -280) << e.name;
    }
}

TEST_P(ScreenButtons, SlideOutTurnsTheButtonsWhereTheyStandAndSendsThemOff)
{
    const ScreenCase& c = GetParam();
    updates(c.show, 20);  // still sliding in
    std::vector<float> before;
    for (const ExpectedButton& e : c.buttons)
        before.push_back(button_named(e.name)->x);

    c.slide_out();
    for (size_t i = 0; i < c.buttons.size(); ++i) {
        const ExpectedButton& e = c.buttons[i];
        Button* b = button_named(e.name);
        // slide_out only retargets; the button keeps its current x and the update loop moves it.
        EXPECT_EQ(b->x, before[i]) << e.name << " was moved by the slide-out itself";
        EXPECT_EQ(b->slide_target, e.leave_x) << e.name;
        EXPECT_EQ(b->slide_mode, e.leave_mode) << e.name;
    }
    // Reset so only arrivals at the leave target are counted.
    arrivals = 0;
    // Show still runs each round, yet the buttons must end at leave_x, so a show on existing
    // buttons does not restore their rest targets.
    updates(c.show, 150);
    for (const ExpectedButton& e : c.buttons)
        EXPECT_EQ(button_named(e.name)->x, e.leave_x) << e.name;
    EXPECT_EQ(arrivals, (int)c.buttons.size());
}

TEST_P(ScreenButtons, SlideOutWithoutItsButtonsLeavesOtherButtonsAlone)
{
    const ScreenCase& c = GetParam();
    ASSERT_TRUE(main_menu_buttons_create());
    std::vector<std::pair<float, int>> menu;
    // Both walks go through the list in the same order, so index i pairs each button with its own
    // snapshot.
    clist::for_each(button_list_head(), [&](Button* b) { menu.push_back({b->slide_target, b->slide_mode}); });

    c.slide_out();

    size_t i = 0;
    clist::for_each(button_list_head(), [&](Button* b) {
        EXPECT_EQ(b->slide_target, menu[i].first) << b->name;
        EXPECT_EQ(b->slide_mode, menu[i].second) << b->name;
        ++i;
    });
    // Five buttons, all from the main menu, and none added by the slide-out.
    EXPECT_EQ(i, 5u);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenButtons, ::testing::ValuesIn(SCREEN_CASES),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.what; });

TEST_F(ScreensTest, SlideOutSkipsAMissingButtonAndStillSendsTheOthers)
{
    Button* a = nullptr;
    Button* b = nullptr;
    Button* c = nullptr;
    // The last two columns are what slide_out sets, as the checks on a and c show: 805 to the
    // right, or -600 to the left for THREE.
    const ScreenButton table[] = {
        {&a, "ONE", "ONE", -280, 100, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
        {&b, "TWO", "TWO", -280, 200, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
        {&c, "THREE", "THREE", -280, 300, 50, SLIDE_RIGHT, -600, SLIDE_LEFT},
    };
    screen_buttons_show(table, 3);
    // Freeing only the middle row clears its slot, leaving a null in a table the next calls still
    // walk.
    screen_buttons_free(&table[1], 1);
    ASSERT_EQ(b, nullptr);

    // The null slot for TWO is skipped while ONE and THREE are still retargeted.
    screen_buttons_slide_out(table, 3);
    EXPECT_EQ(a->slide_target, 805);
    EXPECT_EQ(c->slide_target, -600);
    EXPECT_EQ(c->slide_mode, SLIDE_LEFT);
    EXPECT_EQ(buttons_named("TWO"), 0);
    screen_buttons_free(table, 3);
}

// The game-over screen's own button leaves; the pause screen's buttons, which
// share a caption with it, stay.
TEST_F(ScreensTest, GameOverSlideOutMovesItsOwnButtonOnly)
{
    pause_screen_show(3);
    game_over_screen_show();
    game_over_screen_slide_out();
    EXPECT_EQ(button_named("QUITTOMENUGO")->slide_target, 805);
    // 263 is the pause button's rest target from its show, so the pause button was not retargeted.
    EXPECT_EQ(button_named("QUITTOMENU")->slide_target, 263);
}

// What the screens queue --------------------------------------------------------

struct Queued {
    ALLEGRO_BITMAP* bitmap;
    float x;
    float y;
    DrawCallback draw;
    unsigned char r, g, b, a;
    int flags;
};

// Copies each request in queue order, unpacking the tint into 0..255 bytes for plain comparisons.
std::vector<Queued> queued()
{
    std::vector<Queued> out;
    for (RenderRequest* q = render_queue_head(); q != nullptr; q = q->next) {
        Queued e{q->bitmap, q->x, q->y, q->draw, 0, 0, 0, 0, q->draw_flags};
        al_unmap_rgba(q->tint, &e.r, &e.g, &e.b, &e.a);
        out.push_back(e);
    }
    return out;
}

void expect_text(const Queued& q, DrawCallback draw, float x, float y)
{
    EXPECT_EQ(q.bitmap, nullptr);
    EXPECT_EQ(q.draw, draw);
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, y);
    EXPECT_EQ(q.flags, 0);
    // The channels are unsigned, so a zero sum means each of r, g and b is zero: opaque black
    // text.
    EXPECT_EQ((int)q.r + q.g + q.b, 0);
    EXPECT_EQ(q.a, 255);
}

// Returns null when no STICKMAN entity exists or it has no STICKFIGURE_LIVES frame.
BitmapEntry* lives_icon()
{
    Entity* player = entity_find("STICKMAN");
    return player == nullptr ? nullptr : frame_list_find(&player->frames, "STICKFIGURE_LIVES");
}

class PauseQueue : public ScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(PauseQueue, ScoreTimeAndOneIconPerLifeFromX280OnEveryUpdate)
{
    int count = GetParam();
    ASSERT_TRUE(game_entities_create());
    BitmapEntry* icon = lives_icon();
    ASSERT_NE(icon, nullptr);
    // Negative lives draw no icons: -2 gives 0, the same as 0.
    int icons = count > 0 ? count : 0;

    for (int update = 0; update < 3; ++update) {
        pause_screen_show(count);
        std::vector<Queued> q = queued();
        // The two texts always come first, followed by one icon per life.
        ASSERT_EQ((int)q.size(), 2 + icons);
        expect_text(q[0], hud_draw_score, 280, 325);
        expect_text(q[1], hud_draw_time, 280, 375);
        int x = 280;
        for (int k = 0; k < icons; ++k) {
            const Queued& e = q[2 + k];
            EXPECT_EQ(e.bitmap, icon->bitmap);
            EXPECT_EQ(e.draw, nullptr);
            EXPECT_EQ(e.x, x) << "icon " << k;
            EXPECT_EQ(e.y, 425);
            // All four channels at 255, so the icons are drawn untinted.
            EXPECT_EQ((int)e.r + e.g + e.b + e.a, 4 * 255);
            // Each icon starts its width plus 10 after the last, truncated to int; with a 30-wide
            // icon x runs 280, 320, 360.
            x = (int)(x + icon->width + 10);
        }
        // Emptied so the next round's show is counted on its own.
        render_queue_free(render_queue_head());
    }
    // Three shows still leave a single RESUME button.
    EXPECT_EQ(buttons_named("RESUME"), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, PauseQueue, ::testing::Values(3, 1, 0, -2));

TEST_F(ScreensTest, PauseWithoutAFigureQueuesItsTextsOnly)
{
    pause_screen_show(3);
    // Without game_entities_create there is no STICKMAN, so only the score and time texts are
    // queued even with three lives.
    EXPECT_EQ(render_queue_length(), 2);
}

TEST_F(ScreensTest, GameOverQueuesScoreAndTimeOnEveryUpdate)
{
    for (int update = 0; update < 3; ++update) {
        game_over_screen_show();
        std::vector<Queued> q = queued();
        ASSERT_EQ(q.size(), 2u);
        // The game-over texts sit 75 px higher than the pause screen's, at 250 and 300.
        expect_text(q[0], hud_draw_score, 280, 250);
        expect_text(q[1], hud_draw_time, 280, 300);
        render_queue_free(render_queue_head());
    }
    EXPECT_EQ(buttons_named("QUITTOMENUGO"), 1);
}

TEST_F(ScreensTest, HowToPlayAndOptionsQueueNothing)
{
    how_to_play_screen_show();
    EXPECT_EQ(render_queue_length(), 0);
    // Freed first so the options show starts with no how-to-play buttons around.
    how_to_play_screen_free();
    options_screen_show();
    EXPECT_EQ(render_queue_length(), 0);
}

// The pause screen's texts come out of the HUD's callbacks: drawn black at
// their places, with the clock standing still while paused.
TEST_F(ScreensTest, PauseTextsAreDrawnAtTheirPlacesWithTheClockStopped)
{
    app->paused = true;
    time_seconds = 7;
    // With the app paused, drawing the time must format 7 seconds as "00:07" yet leave the frame
    // counter at 30.
    time_frame_counter = 30;
    pause_screen_show(0);
    al_set_target_backbuffer(app->display);
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    al_clear_to_color(al_map_rgb(255, 255, 255));
    // Each request is drawn through its own callback with the values it was queued with.
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next)
        r->draw(r->bitmap, r->x, r->y, r->draw_flags, r->tint);
    render_queue_free(render_queue_head());

    EXPECT_STREQ(time_text, "00:07");
    EXPECT_EQ(time_frame_counter, 30);
    // Some dark text pixels in each line, none in the blank line between.
    ALLEGRO_BITMAP* back = al_get_backbuffer(app->display);
    // Counts pixels whose red, green and blue are all under 100 inside a w by h box at (x0, y0).
    auto dark_in = [&](int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                unsigned char r, g, b;
                al_unmap_rgb(al_get_pixel(back, x, y), &r, &g, &b);
                n += r < 100 && g < 100 && b < 100;
            }
        return n;
    };
    EXPECT_GT(dark_in(280, 325, 150, 30), 20);
    EXPECT_GT(dark_in(280, 375, 200, 30), 20);
    // The 15-row strip between the score line (325) and the time line (375) must stay white.
    EXPECT_EQ(dark_in(280, 358, 200, 15), 0);
    // Nothing is drawn left of x 270, so both texts start near their queued x of 280.
    EXPECT_EQ(dark_in(0, 325, 270, 80), 0);
}

// The main menu -------------------------------------------------------------------

struct MenuRow {
    const char* name;
    const char* caption;
    // Each row starts 10 px further left than the one above, from -280 down to -320.
    float start_x;
    float y;
    float leave_x;
    // Slide-out places each row 10 px further right than the one above, 263 to 303, and aims it 10
    // px further, 805 to 845.
    float leave_target;
};
const MenuRow MENU[] = {
    {"STARTBUTTON", "NEW GAME", -280, 125, 263, 805},
    {"HOWTOPLAYBUTTON", "HOW TO PLAY", -290, 200, 273, 815},
    {"OPTIONSBUTTON", "OPTIONS", -300, 275, 283, 825},
    {"HIGHSCOREBUTTON", "HIGH SCORE", -310, 350, 293, 835},
    {"EXITBUTTON", "Exit", -320, 425, 303, 845},
};

TEST_F(ScreensTest, MainMenuCreateMakesFiveButtonsThatArriveTopFirstAtX263)
{
    // Set to a different style first so the check below proves main_menu_create chooses
    // HOVER_NUDGE_RIGHT.
    button_set_hover_style(HOVER_NONE);
    ASSERT_TRUE(main_menu_create());
    EXPECT_EQ(button_get_hover_style(), HOVER_NUDGE_RIGHT);

    Button* b = button_list_head();
    for (const MenuRow& m : MENU) {
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name, m.name);
        EXPECT_STREQ(b->caption, m.caption);
        EXPECT_EQ(b->x, m.start_x);
        EXPECT_EQ(b->y, m.y);
        EXPECT_EQ(b->slide_target, 263);
        EXPECT_EQ(b->slide_mode, SLIDE_RIGHT);
        EXPECT_EQ(b->flags, BUTTON_VISIBLE);
        b = b->next;
    }
    // The list is circular: after five steps next returns to the head.
    EXPECT_EQ(b, button_list_head()) << "more than five buttons";

    // One arrival per update from the 62nd to the 66th, top first.
    std::vector<int> arrived_at;
    for (int n = 1; n <= 70; ++n) {
        int before = arrivals;
        updates(nullptr, 1);
        if (arrivals > before)
            arrived_at.push_back(n);
    }
    // The 10 px stagger in start x delays each row by exactly one update.
    EXPECT_EQ(arrived_at, (std::vector<int>{62, 63, 64, 65, 66}));
    for (const MenuRow& m : MENU)
        EXPECT_EQ(button_named(m.name)->x, 263) << m.name;
}

TEST_F(ScreensTest, MainMenuSlidesOffFromAStaircaseAndComesBackShown)
{
    ASSERT_TRUE(main_menu_buttons_create());
    updates(nullptr, 70);
    // A hidden button comes back with the slide-in.
    button_clear_flags(button_named("EXITBUTTON"), BUTTON_VISIBLE);

    // Unlike the other screens' slide-outs, this one moves the buttons at once to the staircase x
    // before retargeting them.
    main_menu_slide_out();
    for (const MenuRow& m : MENU) {
        Button* b = button_named(m.name);
        EXPECT_EQ(b->x, m.leave_x) << m.name;
        EXPECT_EQ(b->slide_target, m.leave_target) << m.name;
        EXPECT_EQ(b->slide_mode, SLIDE_RIGHT) << m.name;
        EXPECT_EQ(b->y, m.y) << m.name;
    }
    // Slide-out leaves visibility as it is.
    EXPECT_FALSE(button_named("EXITBUTTON")->flags & BUTTON_VISIBLE);

    updates(nullptr, 30);
    // Called partway through the slide-out; slide_in resets x to the start staircase from wherever
    // the buttons stand and makes each one visible again.
    main_menu_slide_in();
    for (const MenuRow& m : MENU) {
        Button* b = button_named(m.name);
        EXPECT_EQ(b->x, m.start_x) << m.name;
        EXPECT_EQ(b->slide_target, 263) << m.name;
        EXPECT_EQ(b->slide_mode, SLIDE_RIGHT) << m.name;
        EXPECT_TRUE(b->flags & BUTTON_VISIBLE) << m.name;
    }
    arrivals = 0;
    updates(nullptr, 80);
    // Exactly one arrival per menu button at 263.
    EXPECT_EQ(arrivals, 5);
    for (const MenuRow& m : MENU)
        EXPECT_EQ(button_named(m.name)->x, 263) << m.name;
}

// The options captions are chosen when the buttons are made --------------------------

TEST_F(ScreensTest, OptionsCaptionsFollowTheCounterAndTheDisplayMode)
{
    fps_counter_set(false);
    options_screen_show();
    // The FPS caption is taken from the counter setting when the button is made.
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: OFF");
    EXPECT_STREQ(button_named("FULLSCREEN")->caption, "FULLSCREEN");

    // Buttons that exist keep their captions.
    fps_counter_set(true);
    // The buttons already exist, so this show keeps the old OFF caption.
    options_screen_show();
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: OFF");

    // Freed so the next show builds new buttons and reads both settings again.
    options_screen_free();
    ASSERT_TRUE(al_set_display_flag(app->display, ALLEGRO_FULLSCREEN_WINDOW, true));
    options_screen_show();
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: ON");
    // In a fullscreen window the same button offers to go back to windowed mode.
    EXPECT_STREQ(button_named("FULLSCREEN")->caption, "WINDOWED");
}

} // namespace
