// Moving between screens through real updates of the main loop: the buttons'
// update with the button handler, the keyboard and mouse handlers fed with
// input events, the screen logic, and a redraw after each update.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/entity.h"
#include "play/obstacles.h"
#include "scores/score_files.h"
#include "screen_fixture.h"

using namespace screen_testing;

namespace {

// Where the player is, as the flags and the two navigation variables say.
enum Screen {
    MAIN_MENU,
    MENU_LEAVING,  // the menu slides off after a choice
    OPTIONS,
    OPTIONS_LEAVING,
    HOW_TO_PLAY,
    HOW_TO_PLAY_LEAVING,
    HIGH_SCORE,
    HIGH_SCORE_LEAVING,
    PLAY,
    PAUSE,
    PAUSE_LEAVING,
    GAME_OVER,
    ENDED,  // the main loop ends
};

const char* const SCREEN_NAMES[] = {"MAIN_MENU", "MENU_LEAVING", "OPTIONS", "OPTIONS_LEAVING", "HOW_TO_PLAY",
                                    "HOW_TO_PLAY_LEAVING", "HIGH_SCORE", "HIGH_SCORE_LEAVING", "PLAY", "PAUSE",
                                    "PAUSE_LEAVING", "GAME_OVER", "ENDED"};

using Names = std::set<std::string>;
const Names MENU_BUTTONS = {"STARTBUTTON", "HOWTOPLAYBUTTON", "OPTIONSBUTTON", "HIGHSCOREBUTTON", "EXITBUTTON"};
const Names OPTIONS_BUTTONS = {"FULLSCREEN", "FPS", "BACK"};
const Names PAUSE_BUTTONS = {"QUITTOMENU", "EXITGAME", "RESUME"};

// The buttons that are visible on each screen.
Names screen_buttons(Screen s)
{
    switch (s) {
    case MAIN_MENU:
    case MENU_LEAVING:
        return MENU_BUTTONS;
    case OPTIONS:
    case OPTIONS_LEAVING:
        return OPTIONS_BUTTONS;
    case HOW_TO_PLAY:
    case HOW_TO_PLAY_LEAVING:
        return {"BACK"};
    case HIGH_SCORE:
    case HIGH_SCORE_LEAVING:
        return {"BACK", "CLEAR"};
    case PAUSE:
    case PAUSE_LEAVING:
        return PAUSE_BUTTONS;
    case GAME_OVER:
        return {"QUITTOMENUGO"};
    default:
        return {};
    }
}

std::string names_text(const Names& names)
{
    std::string s;
    for (const std::string& n : names)
        s += n + " ";
    return s;
}

class NavigationTest : public ScreenFixture {
protected:
    bool last_update_ran_screen_logic = true;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(main_menu_buttons_create());
    }

    Screen current() const
    {
        if (app->quit)
            return ENDED;
        if (pending_screen != PENDING_NONE)
            return MENU_LEAVING;
        if (app->playing && app->paused)
            return return_pending ? PAUSE_LEAVING : PAUSE;
        if (app->playing)
            return lives <= 0 ? GAME_OVER : PLAY;
        if (app->in_options)
            return return_pending ? OPTIONS_LEAVING : OPTIONS;
        if (app->in_how_to_play)
            return return_pending ? HOW_TO_PLAY_LEAVING : HOW_TO_PLAY;
        if (app->in_high_score)
            return return_pending ? HIGH_SCORE_LEAVING : HIGH_SCORE;
        return MAIN_MENU;
    }

    // The flags say `s`, and exactly that screen's buttons are visible.
    void expect_screen(Screen s)
    {
        EXPECT_EQ(SCREEN_NAMES[current()], std::string(SCREEN_NAMES[s]));
        if (s == ENDED)
            return;
        EXPECT_EQ(names_text(visible_buttons()), names_text(screen_buttons(s)));
        if (s == MAIN_MENU)
            EXPECT_FALSE(return_pending);
    }

    // One update of the main loop. The queued drawing is dropped; a redraw,
    // which clears the buttons' bits of the update, follows only the updates
    // of a click (the pointer is away from the buttons otherwise).
    void tick(bool with_redraw = false)
    {
        last_update_ran_screen_logic = app_update();
        if (with_redraw)
            redraw();
        else
            render_queue_free(render_queue_head());
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }

    // Updates until no visible button slides any more (at least one).
    void settle()
    {
        for (int i = 0; i < 300; ++i) {
            tick();
            bool sliding = false;
            clist::for_each(button_list_head(), [&](Button* b) {
                sliding = sliding || ((b->flags & BUTTON_VISIBLE) && b->slide_mode != SLIDE_DONE);
            });
            if (!sliding)
                return;
        }
        ADD_FAILURE() << "the buttons never came to rest";
    }

    // Updates until the screen changes.
    void until_screen_changes()
    {
        Screen before = current();
        for (int i = 0; i < 300 && current() == before; ++i)
            tick();
    }

    static void key_event(int type, int keycode, bool repeat = false)
    {
        ALLEGRO_EVENT event{};
        event.type = type;
        event.keyboard.keycode = keycode;
        event.keyboard.repeat = repeat;
        app_handle_input_event(&event);
    }

    static void key_down(int keycode)
    {
        key_event(ALLEGRO_EVENT_KEY_DOWN, keycode);
        key_event(ALLEGRO_EVENT_KEY_CHAR, keycode);
    }

    static void key_up(int keycode)
    {
        key_event(ALLEGRO_EVENT_KEY_UP, keycode);
    }

    // Pressed before an update, released after it.
    void press(int keycode)
    {
        key_down(keycode);
        tick();
        key_up(keycode);
    }

    // Press and release of the left button on a resting button, an update
    // each; the pointer then leaves.
    void click(const char* name)
    {
        Button* b = button_named(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->flags & BUTTON_VISIBLE) << name;
        ASSERT_EQ(b->slide_mode, SLIDE_DONE) << name << " is not resting";
        int x = (int)b->x + 30;
        int y = (int)b->y + 30;
        scripted_pointer = ButtonPointer{x, y, true};
        tick(true);
        scripted_pointer = ButtonPointer{x, y, false};
        tick(true);
        scripted_pointer = ButtonPointer{-1000, -1000, false};
    }

    // From the main menu coming in at start, the shortest way to a screen.
    void reach(Screen s)
    {
        switch (s) {
        case MAIN_MENU:
            settle();
            break;
        case MENU_LEAVING:
            reach(MAIN_MENU);
            click("STARTBUTTON");
            break;
        case OPTIONS:
            reach(MAIN_MENU);
            click("OPTIONSBUTTON");
            settle();
            break;
        case HOW_TO_PLAY:
            reach(MAIN_MENU);
            click("HOWTOPLAYBUTTON");
            settle();
            break;
        case HIGH_SCORE:
            reach(MAIN_MENU);
            click("HIGHSCOREBUTTON");
            settle();
            break;
        case OPTIONS_LEAVING:
            reach(OPTIONS);
            press(ALLEGRO_KEY_M);
            break;
        case HOW_TO_PLAY_LEAVING:
            reach(HOW_TO_PLAY);
            press(ALLEGRO_KEY_M);
            break;
        case HIGH_SCORE_LEAVING:
            reach(HIGH_SCORE);
            press(ALLEGRO_KEY_M);
            break;
        case PLAY:
            reach(MAIN_MENU);
            click("STARTBUTTON");
            settle();
            break;
        case PAUSE:
            reach(PLAY);
            press(ALLEGRO_KEY_P);
            settle();
            break;
        case PAUSE_LEAVING:
            reach(PAUSE);
            press(ALLEGRO_KEY_P);
            break;
        case GAME_OVER:
            reach(PLAY);
            lives = 0;
            settle();
            break;
        default:
            break;
        }
        ASSERT_EQ(SCREEN_NAMES[current()], std::string(SCREEN_NAMES[s])) << "could not reach it";
    }
};

// The navigation table ----------------------------------------------------------------

struct Row {
    Screen from;
    const char* event;  // "click NAME", "key NAME" or "arrival"
    Screen to;
    // Reaches `from` another way than the shortest (empty: the shortest).
    const char* via;
};

const Row ROWS[] = {
    {MAIN_MENU, "click STARTBUTTON", MENU_LEAVING, ""},
    {MAIN_MENU, "click HOWTOPLAYBUTTON", MENU_LEAVING, ""},
    {MAIN_MENU, "click OPTIONSBUTTON", MENU_LEAVING, ""},
    {MAIN_MENU, "click HIGHSCOREBUTTON", MENU_LEAVING, ""},
    {MAIN_MENU, "click EXITBUTTON", MENU_LEAVING, ""},
    {MAIN_MENU, "key M", MAIN_MENU, ""},
    {MAIN_MENU, "key P", MAIN_MENU, ""},
    {MENU_LEAVING, "arrival", PLAY, "STARTBUTTON"},
    {MENU_LEAVING, "arrival", HOW_TO_PLAY, "HOWTOPLAYBUTTON"},
    {MENU_LEAVING, "arrival", OPTIONS, "OPTIONSBUTTON"},
    {MENU_LEAVING, "arrival", HIGH_SCORE, "HIGHSCOREBUTTON"},
    {MENU_LEAVING, "arrival", ENDED, "EXITBUTTON"},
    {MENU_LEAVING, "key M", MENU_LEAVING, ""},
    {MENU_LEAVING, "key P", MENU_LEAVING, ""},
    {OPTIONS, "click BACK", OPTIONS_LEAVING, ""},
    {OPTIONS, "key M", OPTIONS_LEAVING, ""},
    {HOW_TO_PLAY, "click BACK", HOW_TO_PLAY_LEAVING, ""},
    {HOW_TO_PLAY, "key M", HOW_TO_PLAY_LEAVING, ""},
    {HIGH_SCORE, "click BACK", HIGH_SCORE_LEAVING, ""},
    {HIGH_SCORE, "key M", HIGH_SCORE_LEAVING, ""},
    {OPTIONS, "click FULLSCREEN", OPTIONS, ""},
    {OPTIONS, "click FPS", OPTIONS, ""},
    {OPTIONS, "key P", OPTIONS, ""},
    {HOW_TO_PLAY, "key P", HOW_TO_PLAY, ""},
    {HIGH_SCORE, "key P", HIGH_SCORE, ""},
    {OPTIONS_LEAVING, "key P", OPTIONS_LEAVING, ""},
    {HOW_TO_PLAY_LEAVING, "key P", HOW_TO_PLAY_LEAVING, ""},
    {HIGH_SCORE_LEAVING, "key P", HIGH_SCORE_LEAVING, ""},
    {OPTIONS_LEAVING, "key M", OPTIONS_LEAVING, ""},
    {HOW_TO_PLAY_LEAVING, "key M", HOW_TO_PLAY_LEAVING, ""},
    {HIGH_SCORE_LEAVING, "key M", HIGH_SCORE_LEAVING, ""},
    {OPTIONS_LEAVING, "arrival", MAIN_MENU, ""},
    {HOW_TO_PLAY_LEAVING, "arrival", MAIN_MENU, ""},
    {HIGH_SCORE_LEAVING, "arrival", MAIN_MENU, ""},
    {PLAY, "key P", PAUSE, ""},
    {PLAY, "key M", MAIN_MENU, ""},
    {PAUSE, "key P", PAUSE_LEAVING, ""},
    {PAUSE, "click RESUME", PAUSE_LEAVING, ""},
    {PAUSE_LEAVING, "key P", PAUSE_LEAVING, ""},
    {PAUSE_LEAVING, "arrival", PLAY, ""},
    {PAUSE, "key M", MAIN_MENU, ""},
    {PAUSE_LEAVING, "key M", MAIN_MENU, ""},
    {PAUSE, "click QUITTOMENU", MAIN_MENU, ""},
    {PAUSE, "click EXITGAME", ENDED, ""},
    {GAME_OVER, "click QUITTOMENUGO", MAIN_MENU, ""},
    {GAME_OVER, "key M", MAIN_MENU, ""},
    {GAME_OVER, "key P", PAUSE, ""},
};

int keycode_of(const std::string& name)
{
    if (name == "M")
        return ALLEGRO_KEY_M;
    if (name == "P")
        return ALLEGRO_KEY_P;
    return -1;
}

class NavigationTable : public NavigationTest, public ::testing::WithParamInterface<Row> {};

TEST_P(NavigationTable, EventLeadsToScreen)
{
    const Row& row = GetParam();
    if (row.from == MENU_LEAVING && row.via[0] != '\0') {
        reach(MAIN_MENU);
        click(row.via);
    } else {
        reach(row.from);
    }
    if (HasFatalFailure())
        return;
    Names before = visible_buttons();

    std::string event = row.event;
    if (event.rfind("click ", 0) == 0) {
        click(event.substr(6).c_str());
    } else if (event.rfind("key ", 0) == 0) {
        press(keycode_of(event.substr(4)));
    } else {
        until_screen_changes();
    }
    if (HasFatalFailure())
        return;
    expect_screen(row.to);

    // What the arrival or the way into a screen leaves behind.
    if (row.to == MAIN_MENU && row.from != MAIN_MENU) {
        for (const char* gone : {"FULLSCREEN", "FPS", "BACK", "CLEAR", "QUITTOMENU", "EXITGAME", "RESUME",
                                 "QUITTOMENUGO"})
            EXPECT_EQ(buttons_named(gone), 0) << gone << " was left behind";
        EXPECT_EQ(entity_find("STICKMAN"), nullptr);
        // The menu comes back in from the left and rests at x 263.
        EXPECT_LT(button_named("STARTBUTTON")->x, 263);
        settle();
        for (const std::string& name : MENU_BUTTONS)
            EXPECT_EQ(button_named(name.c_str())->x, 263) << name;
        expect_screen(MAIN_MENU);
    }
    if (row.from == row.to && row.to != ENDED)
        EXPECT_EQ(visible_buttons(), before);
    if (row.to == ENDED)
        EXPECT_FALSE(last_update_ran_screen_logic);
    if (std::string(row.via) == "STARTBUTTON" || (row.from == MAIN_MENU && event == "click STARTBUTTON"))
        EXPECT_NE(entity_find("STICKMAN"), nullptr) << "NEW GAME makes the figure at once";
}

std::string row_name(const ::testing::TestParamInfo<Row>& info)
{
    std::string s = std::string(SCREEN_NAMES[info.param.from]) + "_" + info.param.event + "_" + info.param.via;
    std::string out;
    for (char c : s)
        out += std::isalnum((unsigned char)c) ? c : '_';
    return out + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Navigation, NavigationTable, ::testing::ValuesIn(ROWS), row_name);

// Escape on every screen -------------------------------------------------------------

class EscapeAnywhere : public NavigationTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(EscapeAnywhere, EndsTheLoopBeforeTheScreenLogic)
{
    reach(GetParam());
    if (HasFatalFailure())
        return;
    ASSERT_EQ(render_queue_head(), nullptr);
    key_down(ALLEGRO_KEY_ESCAPE);
    EXPECT_FALSE(app_update());
    EXPECT_TRUE(app->quit);
    EXPECT_FALSE(app->playing);
    EXPECT_EQ(render_queue_head(), nullptr) << "the screen logic ran";
    key_up(ALLEGRO_KEY_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Navigation, EscapeAnywhere,
                         ::testing::Values(MAIN_MENU, MENU_LEAVING, OPTIONS, OPTIONS_LEAVING, HOW_TO_PLAY,
                                           HIGH_SCORE_LEAVING, PLAY, PAUSE, PAUSE_LEAVING, GAME_OVER),
                         [](const ::testing::TestParamInfo<Screen>& info) { return SCREEN_NAMES[info.param]; });

// While it is held Escape quits in every update, not only in the first.
TEST_F(NavigationTest, EscapeHeldQuitsAgainAfterTheQuitWasTakenBack)
{
    reach(MAIN_MENU);
    key_down(ALLEGRO_KEY_ESCAPE);
    EXPECT_FALSE(app_update());
    app->quit = false;
    EXPECT_FALSE(app_update());
    EXPECT_TRUE(app->quit);
    key_up(ALLEGRO_KEY_ESCAPE);
    app->quit = false;
    EXPECT_TRUE(app_update());
}

// The figure's keys ---------------------------------------------------------------------

struct FigureKey {
    int keycode;
    int flag;
    const char* what;
};
const FigureKey FIGURE_KEYS[] = {
    {ALLEGRO_KEY_W, PLAYER_JUMP, "W"},         {ALLEGRO_KEY_UP, PLAYER_JUMP, "Up"},
    {ALLEGRO_KEY_S, PLAYER_SLIDE, "S"},        {ALLEGRO_KEY_DOWN, PLAYER_SLIDE, "Down"},
    {ALLEGRO_KEY_SPACE, PLAYER_ATTACK, "Space"},
};

class FigureKeys : public NavigationTest, public ::testing::WithParamInterface<Screen> {};

// With no figure the keys change nothing: no flag anywhere, the same screen.
TEST_P(FigureKeys, DoNothingWithoutAFigure)
{
    reach(GetParam());
    if (HasFatalFailure())
        return;
    ASSERT_EQ(entity_find("STICKMAN"), nullptr);
    Screen before = current();
    std::vector<int> flags;
    clist::for_each(entity_list_head(), [&](Entity* e) { flags.push_back(e->flags); });
    for (const FigureKey& k : FIGURE_KEYS)
        press(k.keycode);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(entity_find("STICKMAN"), nullptr);
    std::vector<int> after;
    clist::for_each(entity_list_head(), [&](Entity* e) { after.push_back(e->flags); });
    EXPECT_EQ(after, flags);
}

INSTANTIATE_TEST_SUITE_P(Navigation, FigureKeys,
                         ::testing::Values(MAIN_MENU, OPTIONS, HOW_TO_PLAY, HIGH_SCORE, HIGH_SCORE_LEAVING),
                         [](const ::testing::TestParamInfo<Screen>& info) { return SCREEN_NAMES[info.param]; });

class FigureKeysWithFigure : public NavigationTest, public ::testing::WithParamInterface<Screen> {};

// A key sets its flag in the update after it went down, once: holding it
// (with auto-repeats) does not set it again; the next press does.
TEST_P(FigureKeysWithFigure, SetTheFlagOncePerPress)
{
    reach(GetParam());
    if (HasFatalFailure())
        return;
    Entity* player = entity_find("STICKMAN");
    ASSERT_NE(player, nullptr);
    for (const FigureKey& k : FIGURE_KEYS) {
        SCOPED_TRACE(k.what);
        entity_clear_flags(player, PLAYER_JUMP | PLAYER_SLIDE | PLAYER_ATTACK);
        key_down(k.keycode);
        tick();
        EXPECT_EQ(player->flags & (PLAYER_JUMP | PLAYER_SLIDE | PLAYER_ATTACK), k.flag);
        entity_clear_flags(player, k.flag);
        for (int i = 0; i < 5; ++i) {
            key_event(ALLEGRO_EVENT_KEY_CHAR, k.keycode, true);
            tick();
        }
        EXPECT_EQ(player->flags & k.flag, 0) << "set again while held";
        key_up(k.keycode);
        press(k.keycode);
        EXPECT_EQ(player->flags & k.flag, k.flag) << "not set by the next press";
    }
    entity_clear_flags(player, PLAYER_JUMP | PLAYER_SLIDE | PLAYER_ATTACK);
}

INSTANTIATE_TEST_SUITE_P(Navigation, FigureKeysWithFigure, ::testing::Values(MENU_LEAVING, PAUSE, GAME_OVER),
                         [](const ::testing::TestParamInfo<Screen>& info) { return SCREEN_NAMES[info.param]; });

// W pressed while the menu slides off after "NEW GAME" reaches the new figure
// before play begins, and the game then starts with it.
TEST_F(NavigationTest, JumpPressedWhileTheMenuSlidesOffCarriesIntoPlay)
{
    reach(MENU_LEAVING);
    press(ALLEGRO_KEY_W);
    EXPECT_EQ(current(), MENU_LEAVING);
    until_screen_changes();
    expect_screen(PLAY);
    EXPECT_TRUE(entity_find("STICKMAN")->flags & PLAYER_JUMP);
}

// The mouse ------------------------------------------------------------------------------

// Two brick walls of a game, away from the pointer; a left press flags both
// while a game is on screen, also paused, and neither on the main menu.
TEST_F(NavigationTest, LeftPressFlagsEveryBrickWallOnlyDuringAGame)
{
    struct Case {
        Screen screen;
        bool flagged;
    };
    for (Case c : {Case{MAIN_MENU, false}, Case{PAUSE, true}}) {
        SCOPED_TRACE(SCREEN_NAMES[c.screen]);
        reach(c.screen);
        Entity* a = obstacle_spawn("BRICK_WALL");
        Entity* b = obstacle_spawn("BRICK_WALL");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ALLEGRO_EVENT event{};
        event.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        event.mouse.button = 1;
        app_handle_input_event(&event);
        tick();
        EXPECT_EQ((a->flags & BRICK_WALL_CLICKED) != 0, c.flagged);
        EXPECT_EQ((b->flags & BRICK_WALL_CLICKED) != 0, c.flagged);
        // Held, not pressed again: nothing more.
        entity_clear_flags(a, BRICK_WALL_CLICKED);
        tick();
        EXPECT_EQ(a->flags & BRICK_WALL_CLICKED, 0);
        event.type = ALLEGRO_EVENT_MOUSE_BUTTON_UP;
        app_handle_input_event(&event);
        obstacles_destroy_all();
        if (c.screen == PAUSE)
            press(ALLEGRO_KEY_M);
        settle();
    }
}

// The options toggles ------------------------------------------------------------------

TEST_F(NavigationTest, FullscreenClickedTwiceGivesBackAn800x600Window)
{
    reach(OPTIONS);
    click("FULLSCREEN");
    settle();
    EXPECT_STREQ(button_named("FULLSCREEN")->caption, "WINDOWED");
    EXPECT_TRUE(al_get_display_flags(app->display) & ALLEGRO_FULLSCREEN_WINDOW);
    click("FULLSCREEN");
    settle();
    EXPECT_STREQ(button_named("FULLSCREEN")->caption, "FULLSCREEN");
    EXPECT_FALSE(al_get_display_flags(app->display) & ALLEGRO_FULLSCREEN_WINDOW);
    EXPECT_EQ(al_get_display_width(app->display), 800);
    EXPECT_EQ(al_get_display_height(app->display), 600);
}

TEST_F(NavigationTest, FpsClickedTwiceTurnsTheCounterBackOnAndTheNextVisitShowsItsState)
{
    reach(OPTIONS);
    click("FPS");
    EXPECT_FALSE(fps_counter_enabled());
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: OFF");
    settle();
    click("FPS");
    EXPECT_TRUE(fps_counter_enabled());
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: ON");
    settle();
    click("FPS");
    press(ALLEGRO_KEY_M);
    settle();
    expect_screen(MAIN_MENU);
    click("OPTIONSBUTTON");
    settle();
    expect_screen(OPTIONS);
    EXPECT_STREQ(button_named("FPS")->caption, "FPS COUNTER: OFF");
    EXPECT_EQ(button_named("FPS")->x, 263);
}

// Leaving the options: "FULLSCREEN" and "FPS" go right, "BACK" left, and the
// menu returns at the first of them to arrive.
TEST_F(NavigationTest, LeavingTheOptionsSendsItsButtonsOffBothWays)
{
    reach(OPTIONS);
    click("BACK");
    EXPECT_EQ(button_named("FULLSCREEN")->slide_target, 805);
    EXPECT_EQ(button_named("FPS")->slide_target, 805);
    EXPECT_EQ(button_named("BACK")->slide_target, -600);
    EXPECT_EQ(button_named("BACK")->slide_mode, SLIDE_LEFT);
    int n = 0;
    while (current() == OPTIONS_LEAVING && n < 200) {
        tick();
        ++n;
    }
    expect_screen(MAIN_MENU);
    // "FULLSCREEN" rests at 263 + 20 at most when clicked; 542 to go at 9 to
    // 10 px per update.
    EXPECT_GE(n, 50);
    EXPECT_LE(n, 62);
}

// The high-score screen ---------------------------------------------------------------

std::string file_text(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(NavigationTest, ClearDisappearsAndPutsThePlaceholdersBack)
{
    {
        std::ofstream("highscores.database") << "Ann 120 01:10^Bob 80 00:40^";
        std::ofstream("scores.database") << "120^80^";
    }
    reach(HIGH_SCORE);
    click("CLEAR");
    EXPECT_EQ(current(), HIGH_SCORE);
    EXPECT_EQ(visible_buttons(), (Names{"BACK"}));
    EXPECT_EQ(file_text("highscores.database").rfind("0.Player0 ---- ----^1.Player1", 0), 0u);
    EXPECT_EQ(file_text("scores.database"), "0^0^0^0^0^0^0^0^0^0^");
    ticks(30);
    EXPECT_EQ(visible_buttons(), (Names{"BACK"})) << "CLEAR came back during the visit";

    click("BACK");
    until_screen_changes();
    expect_screen(MAIN_MENU);
    settle();
    click("HIGHSCOREBUTTON");
    settle();
    expect_screen(HIGH_SCORE);
}

// Pause and game over ------------------------------------------------------------------

// The game-over screen paused and resumed comes back with its own button; the
// click on "RESUME", over the spot where that button stood, resumes.
TEST_F(NavigationTest, PauseOnTheGameOverScreenResumesToIt)
{
    reach(GAME_OVER);
    press(ALLEGRO_KEY_P);
    settle();
    expect_screen(PAUSE);
    EXPECT_EQ(buttons_named("QUITTOMENUGO"), 0);
    click("RESUME");
    until_screen_changes();
    expect_screen(GAME_OVER);
    // A new button, made by the screen logic of the update that resumed.
    EXPECT_EQ(button_named("QUITTOMENUGO")->x, -280);
    settle();
    expect_screen(GAME_OVER);
}

// Leaving a pause opened on the game-over screen takes the whole game away,
// the game-over button included.
TEST_F(NavigationTest, LeavingAPauseOpenedOnTheGameOverScreenLeavesNoButtonBehind)
{
    for (const char* way : {"key M", "click QUITTOMENU"}) {
        SCOPED_TRACE(way);
        reach(GAME_OVER);
        press(ALLEGRO_KEY_P);
        settle();
        if (std::string(way) == "key M")
            press(ALLEGRO_KEY_M);
        else
            click("QUITTOMENU");
        expect_screen(MAIN_MENU);
        EXPECT_EQ(buttons_named("QUITTOMENUGO"), 0);
        EXPECT_EQ(lives, 3);
        settle();
        expect_screen(MAIN_MENU);
    }
}

// M after "RESUME", before the pause buttons arrive, leaves the game; no
// return is left pending to cut the next screen short.
TEST_F(NavigationTest, LeavingWhileAResumeSlidesLeavesNoReturnPending)
{
    reach(PAUSE_LEAVING);
    press(ALLEGRO_KEY_M);
    expect_screen(MAIN_MENU);
    EXPECT_FALSE(return_pending);
    settle();
    click("OPTIONSBUTTON");
    settle();
    expect_screen(OPTIONS);
    ticks(60);
    expect_screen(OPTIONS);
    for (const std::string& name : OPTIONS_BUTTONS)
        EXPECT_EQ(button_named(name.c_str())->slide_mode, SLIDE_DONE) << name;
}

// M in the very update in which the options screen opens, before its buttons
// exist: they slide in and the first to arrive goes back to the menu.
TEST_F(NavigationTest, LeavingBeforeTheScreensButtonsExistReturnsAtTheirFirstArrival)
{
    reach(MAIN_MENU);
    click("OPTIONSBUTTON");
    while (current() == MENU_LEAVING)
        tick();
    // The arrival came in this update's button walk; the buttons were made by
    // its screen logic. Undo them to stand where the key comes first.
    options_screen_free();
    key_down(ALLEGRO_KEY_M);
    tick();
    key_up(ALLEGRO_KEY_M);
    expect_screen(OPTIONS_LEAVING);
    EXPECT_EQ(button_named("BACK")->slide_mode, SLIDE_RIGHT);
    until_screen_changes();
    expect_screen(MAIN_MENU);
}

// A new game after leaving one starts like the first: not paused, three
// lives, score 0.
TEST_F(NavigationTest, NewGameAfterLeavingOneStartsAfresh)
{
    reach(PAUSE);
    score = 12;
    press(ALLEGRO_KEY_M);
    settle();
    press(ALLEGRO_KEY_P);
    click("STARTBUTTON");
    settle();
    expect_screen(PLAY);
    EXPECT_FALSE(app->paused);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(score, 0);
}

} // namespace
