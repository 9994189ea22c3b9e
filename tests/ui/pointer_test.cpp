// The pointer where the player sees it, in windows of several sizes: the
// system's pointer at the window position where something is drawn is where
// the drawn cursor's tip is, hovers and clicks the button drawn there and
// smashes the brick wall drawn there; every corner of the picture can be
// reached. The window is really resized and the resize goes through the
// game's own event handling.

#include <allegro5/allegro.h>
#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <functional>
#include <ostream>

#include "button_test_support.h"
#include "core/input.h"
#include "core/main_loop.h"
#include "play/behaviours.h"
#include "play/obstacle_fixture.h"
#include "ui/navigation.h"

// Last: Xlib's macros (Bool, True, None...) are not to reach the headers above.
#include <allegro5/allegro_x.h>

using namespace button_testing;

// The questions to the X server for the pointer on the game's window, each a
// round trip: every call of Xlib's XQueryPointer in this test program passes
// here, and those about the game's window are counted. The game library asks
// too, about the root window (al_get_mouse_cursor_position): not counted.
// From the question counted pointer_shift_from on, the answer about the
// game's window puts the pointer pointer_shift_y pixels lower on it, as the
// X server answers once the window is moved under a still pointer with
// nothing said to the game library (which then reports no move).
static int pointer_queries = 0;
static int pointer_shift_from = INT_MAX;
static int pointer_shift_y = 0;

Bool XQueryPointer(Display* display, Window window, Window* root, Window* child, int* root_x, int* root_y,
                   int* win_x, int* win_y, unsigned int* mask)
{
    using Query = Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);
    static const Query xlib = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XQueryPointer"));
    const App* a = app_get();
    const bool game_window = a != nullptr && a->display != nullptr && window == al_get_x_window_id(a->display);
    if (game_window)
        ++pointer_queries;
    const bool answered = xlib != nullptr && xlib(display, window, root, child, root_x, root_y, win_x, win_y, mask);
    if (answered && game_window && pointer_queries >= pointer_shift_from)
        *win_y += pointer_shift_y;
    return answered;
}

namespace {

struct WindowSize {
    int w, h;
};

void PrintTo(const WindowSize& s, std::ostream* os)
{
    *os << s.w << "x" << s.h;
}

class PointerInWindow : public ButtonFixture, public ::testing::WithParamInterface<WindowSize> {
protected:
    int w0 = 0, h0 = 0, x0 = 0, y0 = 0;

    void SetUp() override
    {
        ButtonFixture::SetUp();
        if (HasFatalFailure())
            return;
        w0 = al_get_display_width(app->display);
        h0 = al_get_display_height(app->display);
        al_get_window_position(app->display, &x0, &y0);
        al_set_window_position(app->display, 0, 0);
        window_resize(GetParam().w, GetParam().h);
    }

    void TearDown() override
    {
        window_resize(w0, h0);
        al_set_window_position(app->display, x0, y0);
        ButtonFixture::TearDown();
    }

    // Resizes the real window and hands the resize to the game as the main
    // loop does.
    void window_resize(int w, int h)
    {
        if (al_get_display_width(app->display) != w || al_get_display_height(app->display) != h)
            ASSERT_TRUE(al_resize_display(app->display, w, h));
        ALLEGRO_EVENT resize{};
        resize.display.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
        resize.display.source = app->display;
        resize.display.width = w;
        resize.display.height = h;
        app_handle_input_event(&resize);
        // The drawing library takes the window's new size at the next flip,
        // as the game's own redraws give it.
        al_flip_display();
        ASSERT_EQ(al_get_display_width(app->display), w);
        ASSERT_EQ(al_get_display_height(app->display), h);
    }

    // Moves the window to (x, y) and resizes it to w x h in one request from
    // another X client, as a window manager does when it shifts a window that
    // the resize would push off the screen. The game library learns the size
    // from the X server's notice, but takes the window's place only from a
    // window manager's: its copy of the place stays where it was. The resize
    // is handed to the game as the main loop does.
    void window_move_resize_elsewhere(int x, int y, int w, int h)
    {
        ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
        ASSERT_NE(queue, nullptr);
        al_register_event_source(queue, al_get_display_event_source(app->display));
        // A round trip on the library's own connection first: what it asked
        // of the X server before (a warp of the pointer, a move of the
        // window) is done before the other client's request is.
        int desktop_x, desktop_y;
        ASSERT_TRUE(al_get_mouse_cursor_position(&desktop_x, &desktop_y));
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XMoveResizeWindow(other, al_get_x_window_id(app->display), x, y, (unsigned)w, (unsigned)h);
        XSync(other, False);
        XCloseDisplay(other);

        ALLEGRO_EVENT resize{};
        const double deadline = al_get_time() + 10;
        bool resized = false;
        while (!resized && al_get_time() < deadline)
            resized = al_wait_for_event_timed(queue, &resize, 0.1) && resize.type == ALLEGRO_EVENT_DISPLAY_RESIZE &&
                      resize.display.width == w && resize.display.height == h;
        al_destroy_event_queue(queue);
        ASSERT_TRUE(resized) << "no resize to " << w << "x" << h << " within 10 s";
        app_handle_input_event(&resize);
        al_flip_display();
        ASSERT_EQ(al_get_display_width(app->display), w);
        ASSERT_EQ(al_get_display_height(app->display), h);
    }

    // Tells the game's window from the client other that its place is
    // (x, y), with a ConfigureNotify of the client's own making, as ICCCM has
    // a window manager do after a move; the game library takes its copy of
    // the place from that notice alone, in the order the client's requests
    // came.
    void place_notice_send(Display* other, int x, int y)
    {
        const Window window = al_get_x_window_id(app->display);
        XEvent notice{};
        notice.xconfigure.type = ConfigureNotify;
        notice.xconfigure.event = window;
        notice.xconfigure.window = window;
        notice.xconfigure.x = x;
        notice.xconfigure.y = y;
        notice.xconfigure.width = al_get_display_width(app->display);
        notice.xconfigure.height = al_get_display_height(app->display);
        notice.xconfigure.above = None;
        XSendEvent(other, window, False, StructureNotifyMask, &notice);
        XSync(other, False);
    }

    // Waits until the game library's copy of the window's place is (x, y).
    void window_place_wait(int x, int y)
    {
        const double deadline = al_get_time() + TEST_HANG_SECONDS;
        int at_x, at_y;
        al_get_window_position(app->display, &at_x, &at_y);
        while ((at_x != x || at_y != y) && al_get_time() < deadline) {
            al_rest(0.01);
            al_get_window_position(app->display, &at_x, &at_y);
        }
        ASSERT_EQ(at_x, x) << "the window not at its new place within " << TEST_HANG_SECONDS << " s";
        ASSERT_EQ(at_y, y) << "the window not at its new place within " << TEST_HANG_SECONDS << " s";
    }

    // Moves the window to (x, y) on the screen as a window manager moves it
    // without a resize: the X server moves it at another client's request,
    // and that client then tells the window its new place. Nothing tells the
    // game: it sees the move in the library's copy of the place, which this
    // waits for.
    void window_move_as_window_manager(int x, int y)
    {
        int desktop_x, desktop_y;
        ASSERT_TRUE(al_get_mouse_cursor_position(&desktop_x, &desktop_y)); // the library's requests done first
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XMoveWindow(other, al_get_x_window_id(app->display), x, y);
        place_notice_send(other, x, y);
        XCloseDisplay(other);
        window_place_wait(x, y);
    }

    // Puts the system's pointer at window position (x, y). A point that lies
    // beyond the screen is brought onto it by moving the window first.
    bool pointer_at(int x, int y)
    {
        ALLEGRO_MONITOR_INFO screen;
        if (!al_get_monitor_info(0, &screen))
            return false;
        int sw = screen.x2 - screen.x1, sh = screen.y2 - screen.y1;
        int wx = x < sw ? 0 : sw - 1 - x;
        int wy = y < sh ? 0 : sh - 1 - y;
        al_set_window_position(app->display, wx, wy);
        return test_pointer_warp(x, y);
    }

    // In place of all buttons, one resting where the menu's first one rests,
    // tested against the system's pointer; *mid_x, *mid_y get its middle in
    // window pixels. Null when it cannot be made.
    Button* menu_button_resting(int* mid_x, int* mid_y)
    {
        clear_buttons();
        events.clear();
        button_pointer_source_set(nullptr);
        *mid_x = window_x(263 + TEST_IMAGE_W / 2.0f);
        *mid_y = window_y(155 + TEST_IMAGE_H / 2.0f);
        return rest("MENU", 263, 155);
    }

    // The window position at which a logical position is drawn.
    static int window_x(float x)
    {
        float sx, sy;
        view_scale_factors(&sx, &sy);
        return (int)std::lround(x * sx);
    }
    static int window_y(float y)
    {
        float sx, sy;
        view_scale_factors(&sx, &sy);
        return (int)std::lround(y * sy);
    }
};

// The cursor is light with a dark inside; on black its tip is bright.
bool lit(ALLEGRO_COLOR c)
{
    return c.r > 0.3f || c.g > 0.3f || c.b > 0.3f;
}

// Draws a frame of a black picture with nothing but the cursor on it, and
// expects the cursor's tip (the first lit pixel around it) at window
// position (px, py).
void expect_cursor_tip_at(int px, int py)
{
    ALLEGRO_BITMAP* black = al_create_bitmap(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    ASSERT_NE(black, nullptr);
    al_set_target_bitmap(black);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_set_target_backbuffer(app->display);
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    render_queue_push(black, 0, 0, 0, al_map_rgba(255, 255, 255, 255), nullptr);
    render_frame();

    const int reach = 60;
    ALLEGRO_BITMAP* back = al_get_backbuffer(app->display);
    al_lock_bitmap(back, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    int left = -1, top = -1;
    for (int y = py - reach; y <= py + reach; ++y)
        for (int x = px - reach; x <= px + reach; ++x)
            if (lit(al_get_pixel(back, x, y))) {
                left = left < 0 || x < left ? x : left;
                top = top < 0 || y < top ? y : top;
            }
    al_unlock_bitmap(back);
    al_destroy_bitmap(black);

    ASSERT_GE(left, 0) << "no cursor drawn within " << reach << " px of the pointer at (" << px << ", " << py << ")";
    EXPECT_NEAR(left, px, 1);
    EXPECT_NEAR(top, py, 1);
}

TEST_P(PointerInWindow, TheDrawnCursorsTipIsAtTheSystemPointer)
{
    const WindowSize s = GetParam();
    const int px = s.w * 3 / 8, py = s.h * 5 / 12;
    ASSERT_TRUE(pointer_at(px, py)) << "the pointer does not reach the window";
    expect_cursor_tip_at(px, py);
}

// A display change can move the window under a pointer that stays put, as
// the switch to the fullscreen window does, or a window manager that shifts a
// window as it resizes it, and so can a window manager's plain move; no
// movement event follows. The drawn cursor and the buttons still meet the
// pointer where it now is on the window, found with one question to the X
// server in the update, until it moves again.
TEST_P(PointerInWindow, APointerThatStaysPutIsFoundAfterTheWindowMovesUnderIt)
{
    const WindowSize s = GetParam();
    // Ways of putting the window at (x, y) with size w x h, from a little
    // smaller if the way resizes it.
    const struct {
        const char* how;
        bool resizes;
        std::function<void(int x, int y, int w, int h)> put;
    } changes[] = {
        {"the game moves it, then resizes it", true,
         [this](int x, int y, int w, int h) {
             al_set_window_position(app->display, x, y);
             window_resize(w, h);
         }},
        {"another client moves it as it resizes it", true,
         [this](int x, int y, int w, int h) { window_move_resize_elsewhere(x, y, w, h); }},
        {"the window manager moves it, the pointer still", false,
         [this](int x, int y, int, int) { window_move_as_window_manager(x, y); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.how);
        window_resize(s.w, s.h);
        int mid_x, mid_y;
        Button* b = menu_button_resting(&mid_x, &mid_y);
        ASSERT_NE(b, nullptr);

        // The pointer a third of the window below the button's middle, which
        // the change then brings onto it.
        if (change.resizes)
            window_resize(s.w - 32, s.h - 24);
        const int shift = s.h / 3;
        ASSERT_TRUE(pointer_at(mid_x, mid_y + shift)) << "the pointer does not reach the window";
        update();
        draw();
        EXPECT_FALSE(b->flags & BUTTON_HOVERED) << "the pointer below the button";
        int wx, wy;
        al_get_window_position(app->display, &wx, &wy);
        change.put(wx, wy + shift, s.w, s.h);

        mouse_clear_edges(); // the update before ends, as each of the game's does
        pointer_queries = 0;
        update();
        EXPECT_TRUE(b->flags & BUTTON_HOVERED) << "the unmoved pointer, now on the button";
        draw();
        clear_buttons(); // the cursor alone on the next frames
        expect_cursor_tip_at(mid_x, mid_y);
        EXPECT_EQ(pointer_queries, 1) << "questions to the X server in the update after the change";

        // A move of one pixel is followed as any other (the window may now
        // reach below the screen: the pointer stays where it can go).
        ASSERT_TRUE(test_pointer_warp(mid_x - 1, mid_y));
        expect_cursor_tip_at(mid_x - 1, mid_y);
    }
}

// The game library holds the place where the pointer entered the window and
// drops every move made before its mouse is installed, as a player's move
// while the game starts (its fonts being measured) is. Once the game has
// installed it, the buttons and the drawn cursor meet the pointer where it
// is.
TEST_P(PointerInWindow, APointerMovedBeforeTheMouseIsInstalledIsFoundWhereItIs)
{
    const WindowSize s = GetParam();
    int mid_x, mid_y;
    Button* b = menu_button_resting(&mid_x, &mid_y);
    ASSERT_NE(b, nullptr);
    const int below = mid_y + s.h / 3;
    ASSERT_TRUE(pointer_at(mid_x, below)) << "the pointer does not reach the window";
    ASSERT_TRUE(test_pointer_warp(mid_x, mid_y));

    // The pointer leaves the button while the game has no mouse: another
    // client warps it, and the library's X thread takes the motion and drops
    // it. The thread takes what the client asks after the warp in order:
    // once it has taken a notice of the window's place a pixel off, and then
    // the notice of its true place, it has dropped the motion.
    al_uninstall_mouse();
    int wx, wy;
    al_get_window_position(app->display, &wx, &wy);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XWarpPointer(other, None, al_get_x_window_id(app->display), 0, 0, 0, 0, mid_x, below);
    place_notice_send(other, wx + 1, wy);
    window_place_wait(wx + 1, wy);
    place_notice_send(other, wx, wy);
    XCloseDisplay(other);
    window_place_wait(wx, wy);

    const bool installed = mouse_install();
    // The mouse is in the game's queue again, as app_init puts it.
    al_register_event_source(app->input_queue, al_get_mouse_event_source());
    ASSERT_TRUE(installed);
    // Asked again until the pointer moves: from its second answer on, the X
    // server puts the pointer on the button, as when the window is moved
    // under it with nothing said to the library, and the game's cursor
    // follows it.
    pointer_queries = 0;
    pointer_shift_from = 2;
    pointer_shift_y = mid_y - below;
    const double first_asked = al_get_time();
    update();
    EXPECT_FALSE(b->flags & BUTTON_HOVERED) << "the button the pointer left while the game had no mouse";
    draw();
    clear_buttons(); // the cursor alone on the next frames
    expect_cursor_tip_at(mid_x, below);
    EXPECT_EQ(pointer_queries, 1) << "questions to the X server in the update after the mouse was installed";
    mouse_clear_edges(); // the update before ends, as each of the game's does
    float x, y;
    mouse_pointer_logical(&x, &y); // the next update's frame draws the cursor
    // An answer that stayed the same for the settling time is asked no more:
    // an update that late, on a machine that stalled, tells nothing.
    if (al_get_time() - first_asked < POINTER_SETTLE_SECONDS) {
        EXPECT_EQ(pointer_queries, 2) << "questions to the X server in two updates before the pointer moved";
        expect_cursor_tip_at(mid_x, mid_y);
    }
    pointer_shift_from = INT_MAX;

    // The next move is the library's again.
    ASSERT_TRUE(test_pointer_warp(mid_x - 1, below));
    expect_cursor_tip_at(mid_x - 1, below);
}

// After a display change the X server is asked for the pointer at most once
// an update, however many reads of the pointer the update and its frame make
// (the menu's five buttons and the cursor), and no more once its answer has
// stayed the same for a while; a window that the window manager places late,
// before or after that, is followed all the same. A pointer that has moved
// since is not asked about; a plain move of the window by the window manager
// under it is asked about as a display change is, and so is the next display
// change.
TEST_P(PointerInWindow, AfterADisplayChangeThePointerIsAskedAtMostOnceAnUpdateAndNotOnceStill)
{
    const WindowSize s = GetParam();
    int mid_x, mid_y;
    Button* b = menu_button_resting(&mid_x, &mid_y);
    ASSERT_NE(b, nullptr);
    for (float y : {230.0f, 305.0f, 380.0f, 455.0f}) // at the left, away from the pointer
        ASSERT_NE(rest("OTHER", 10, y), nullptr);
    // One update as far as the pointer goes, at the pace of the game's timer:
    // the edges of the update before cleared, the buttons' mouse test, and
    // the frame with the cursor; whether the button was hovered.
    auto tick = [&] {
        al_rest(1.0 / 60);
        mouse_clear_edges();
        update();
        const bool hovered = b->flags & BUTTON_HOVERED;
        draw();
        float x, y;
        mouse_pointer_logical(&x, &y); // where the cursor is drawn
        return hovered;
    };
    // The cursor's tip, where the last tick drew it, in window pixels.
    auto expect_cursor_at = [&](int x, int y) {
        float lx, ly;
        mouse_pointer_logical(&lx, &ly);
        EXPECT_NEAR(window_x(lx), x, 1);
        EXPECT_NEAR(window_y(ly), y, 1);
    };

    // The pointer a third of the window below the button's middle.
    const int shift = s.h / 3;
    ASSERT_TRUE(pointer_at(mid_x, mid_y + shift)) << "the pointer does not reach the window";
    EXPECT_FALSE(tick()) << "the pointer below the button";
    int wx, wy;
    al_get_window_position(app->display, &wx, &wy);

    // Right after the update that showed the window's last change, with
    // pointer_queries at asked_before when the X server could first be asked
    // and ticks updates since: updates until the window and the pointer have
    // stayed put for the settling time, the button hovered or not all along;
    // asked at least once and at most once an update till then, and no more
    // in the 20 updates after.
    auto expect_asked_until_settled = [&](bool hovered, int asked_before, int ticks) {
        const double placed = al_get_time();
        while (al_get_time() - placed < POINTER_SETTLE_SECONDS) {
            EXPECT_EQ(tick(), hovered);
            ++ticks;
        }
        const int asked = pointer_queries - asked_before;
        EXPECT_GE(asked, 1);
        EXPECT_LE(asked, ticks) << "asked more than once an update in " << ticks << " updates";
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(tick(), hovered);
        EXPECT_EQ(pointer_queries - asked_before, asked)
            << "asked after the window and the pointer stayed put for " << POINTER_SETTLE_SECONDS << " s";
    };

    // The display change; a few updates later the window manager puts the
    // window a third of its height lower, which brings the button under the
    // pointer.
    window_resize(s.w, s.h);
    pointer_queries = 0;
    int ticks = 0;
    for (; ticks < 3; ++ticks)
        EXPECT_FALSE(tick()) << "the window not placed yet";
    al_set_window_position(app->display, wx, wy + shift);
    EXPECT_TRUE(tick()) << "the window placed late: the unmoved pointer is on the button";
    expect_cursor_at(mid_x, mid_y);
    expect_asked_until_settled(true, 0, ticks + 1);

    // The window manager moves the window back up after that, with no
    // display change: the pointer is below the button again, and is asked
    // about again, once an update.
    const int asked_before_move = pointer_queries;
    al_set_window_position(app->display, wx, wy);
    EXPECT_FALSE(tick()) << "the window moved again after it had settled";
    EXPECT_FALSE(tick());
    EXPECT_GE(pointer_queries - asked_before_move, 1) << "not asked after the window moved again";
    EXPECT_LE(pointer_queries - asked_before_move, 2) << "asked more than once an update in 2 updates";

    // The pointer moves onto the button: the library's position again, with
    // no question. Then the window manager moves the window up a third of its
    // height, with no display change, under the pointer that stays put: it is
    // below the button again.
    ASSERT_TRUE(test_pointer_warp(mid_x, mid_y));
    const int asked_moved = pointer_queries;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tick()) << "the pointer moved onto the button";
    EXPECT_EQ(pointer_queries, asked_moved) << "asked after the pointer moved";
    window_move_as_window_manager(wx, wy - shift);
    EXPECT_FALSE(tick()) << "the window moved up under the pointer";
    expect_cursor_at(mid_x, mid_y + shift);
    expect_asked_until_settled(false, asked_moved, 1);

    // The next display change makes it a little smaller: asked about again,
    // once an update.
    const int asked_settled = pointer_queries;
    window_resize(s.w - 32, s.h - 24);
    EXPECT_FALSE(tick()) << "the window moved by the next display change";
    EXPECT_FALSE(tick());
    EXPECT_GE(pointer_queries - asked_settled, 1) << "not asked after the next display change";
    EXPECT_LE(pointer_queries - asked_settled, 2) << "asked more than once an update in 2 updates";
    clear_buttons(); // the cursor alone on the next frame
    expect_cursor_tip_at(mid_x, mid_y + shift);
}

TEST_P(PointerInWindow, EveryCornerOfThePictureIsReachable)
{
    const WindowSize s = GetParam();
    struct Corner {
        int x, y;          // window pixel
        bool right, bottom;
    } corners[] = {{0, 0, false, false}, {s.w - 1, 0, true, false}, {0, s.h - 1, false, true},
                   {s.w - 1, s.h - 1, true, true}};
    // The last window pixel of a row or column covers the picture's last
    // logical pixel: at most one logical pixel, or one window pixel's worth
    // in a window smaller than the picture, from the picture's edge.
    const float reach_x = std::fmax(1.0f, (float)LOGICAL_WIDTH / (float)s.w);
    const float reach_y = std::fmax(1.0f, (float)LOGICAL_HEIGHT / (float)s.h);
    for (const Corner& c : corners) {
        SCOPED_TRACE("window corner (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        ASSERT_TRUE(pointer_at(c.x, c.y)) << "the pointer does not reach the window";
        float x, y;
        mouse_pointer_logical(&x, &y);
        if (c.right) {
            EXPECT_LT(x, LOGICAL_WIDTH);
            EXPECT_GE(x, LOGICAL_WIDTH - reach_x);
        } else {
            EXPECT_EQ(x, 0);
        }
        if (c.bottom) {
            EXPECT_LT(y, LOGICAL_HEIGHT);
            EXPECT_GE(y, LOGICAL_HEIGHT - reach_y);
        } else {
            EXPECT_EQ(y, 0);
        }
    }
}

TEST_P(PointerInWindow, TheButtonDrawnUnderThePointerIsHoveredAndClicked)
{
    // Where the menu buttons rest, and where "CLEAR" rests at the bottom
    // right (x 475 to 675 with the test image).
    struct Place {
        const char* name;
        float x, y;
    } places[] = {{"MENU", 263, 155}, {"CLEAR", 475, 500}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        clear_buttons();
        events.clear();
        Button* b = rest(place.name, place.x, place.y);
        ASSERT_NE(b, nullptr);

        // The button is drawn where the conversion says.
        const int mid_x = window_x(place.x + TEST_IMAGE_W / 2.0f);
        const int mid_y = window_y(place.y + TEST_IMAGE_H / 4.0f); // the red upper half
        al_set_target_backbuffer(app->display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        draw();
        unsigned char r, g, bl;
        al_unmap_rgb(al_get_pixel(al_get_backbuffer(app->display), mid_x, mid_y), &r, &g, &bl);
        EXPECT_GT(r, 15) << "the button is not drawn at (" << mid_x << ", " << mid_y << ")";

        // The system's pointer there hovers it.
        button_pointer_source_set(nullptr);
        ASSERT_TRUE(pointer_at(mid_x, mid_y)) << "the pointer does not reach the window";
        update();
        EXPECT_TRUE(b->flags & BUTTON_HOVERED) << "the system's pointer on the drawn button";
        draw();

        // Just left of its drawn left edge it is not hovered.
        ASSERT_TRUE(pointer_at(window_x(place.x) - 2, mid_y));
        update();
        EXPECT_FALSE(b->flags & BUTTON_HOVERED) << "the system's pointer beside the drawn button";
        draw();

        // A press and a release there, in window pixels, click it once.
        button_pointer_source_set(read_scripted_pointer);
        move_pointer(mid_x, mid_y, true);
        update();
        draw();
        move_pointer(mid_x, mid_y, false);
        update();
        EXPECT_EQ(count_events(BUTTON_EVENT_CLICKED), 1);
        draw();
        move_pointer(-1000, -1000, false);
        update();
    }
}

TEST_P(PointerInWindow, AClickWhereABrickWallIsDrawnSmashesIt)
{
    cpSpace* space = play_test_space();
    ASSERT_NE(space, nullptr);
    obstacles_destroy_all();
    const bool playing = app->playing;
    app->playing = true;

    struct Row {
        const char* what;
        bool smashed; // the pointer on the wall's drawn middle, or 4 px left of it
    } rows[] = {{"on the wall", true}, {"left of the wall", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        score = 0;
        Entity* e = obstacle_spawn("BRICK_WALL");
        ASSERT_NE(e, nullptr);
        // At rest at (420, 300): drawn there and tested there.
        entity_put(e, 420, 300);
        float at_x = row.smashed ? 420 + e->frame->width / 2 : 416;
        ASSERT_TRUE(pointer_at(window_x(at_x), window_y(300 + e->frame->height / 2)));

        // The press, as the game takes it from the event queue and hands it
        // to its mouse handler once per update.
        ALLEGRO_EVENT press{};
        press.mouse.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        press.mouse.button = 1;
        app_handle_input_event(&press);
        mouse_dispatch(on_mouse_input, app);
        mouse_clear_edges();
        press.mouse.type = ALLEGRO_EVENT_MOUSE_BUTTON_UP;
        app_handle_input_event(&press);

        shape_update_dispatch(e->shape, nullptr);
        render_queue_free(render_queue);
        if (row.smashed) {
            EXPECT_EQ(entity_find("BRICK_WALL"), nullptr);
            EXPECT_EQ(score, BRICK_WALL_POINTS);
        } else {
            EXPECT_EQ(entity_find("BRICK_WALL"), e);
            EXPECT_EQ(score, 0);
        }
        obstacles_destroy_all();
    }
    app->playing = playing;
    score = 0;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PointerInWindow,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1600, 1200}, WindowSize{1000, 600},
                                           WindowSize{480, 360}, WindowSize{1920, 1080}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
