// The buttons' update: slides and arrivals, the mouse test and clicks, the
// hover animation, and handlers that destroy buttons during the walk.

#include <allegro5/allegro.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "button_test_support.h"

using namespace button_testing;

namespace {

// Adds to the button fixture a way to time slides in updates; the slide, hover and destroy suites
// below all build on it.
class ButtonInputTest : public ButtonFixture {
protected:
    // Runs updates until the first arrival; returns its update number
    // (0 when none came within `limit`).
    int updates_until_arrival(int limit = 200)
    {
        // Counts from 1 and checks after each update, so a button that arrives in the very first
        // update yields 1. The event record keeps growing across updates, so the first update
        // after which it holds any arrival is the one that arrived.
        for (int n = 1; n <= limit; ++n) {
            update();
            if (count_events(BUTTON_EVENT_ARRIVED) > 0)
                return n;
        }
        // No real arrival can be numbered 0, so a case that expects a number fails on 0 when the
        // button never arrives.
        return 0;
    }
};

// Slides ---------------------------------------------------------------------

struct SlideCase {
    const char* what;
    // rest() gets this value on the slide's axis and 300 on the other, so it is also the home the
    // step size depends on.
    float start;      // x or y at creation (the home too)
    // Differs from start only in in_with_home_ahead: home at 805 lies past the target while the
    // button itself starts at -280.
    float placed_at;  // x or y assigned before the slide starts
    float target;
    int mode;
    // Numbered as updates_until_arrival numbers them, from 1.
    int arrival;  // the update that arrives
};

// Lets gtest name a failing case by its `what` rather than print the struct's bytes.
void PrintTo(const SlideCase& c, std::ostream* os)
{
    *os << c.what;
}

class SlideTiming : public ButtonInputTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideTiming, ArrivesInTheExpectedUpdateAndRests)
{
    const SlideCase& c = GetParam();
    // SLIDE_UP and SLIDE_DOWN move y; the other modes move x.
    bool vertical = c.mode == SLIDE_UP || c.mode == SLIDE_DOWN;
    Button* b = vertical ? rest("S", 300, c.start) : rest("S", c.start, 300);
    ASSERT_NE(b, nullptr);
    (vertical ? b->y : b->x) = c.placed_at;
    b->slide_target = c.target;
    b->slide_mode = c.mode;

    EXPECT_EQ(updates_until_arrival(), c.arrival);
    EXPECT_EQ(count_events(BUTTON_EVENT_ARRIVED), 1);
    EXPECT_EQ(vertical ? b->y : b->x, c.target);
    // Arriving makes the target the new home on the slide's axis.
    EXPECT_EQ(vertical ? b->home_y : b->home_x, c.target);
    EXPECT_EQ(vertical ? b->home_x : b->home_y, 300);  // the other axis keeps its home
    EXPECT_EQ(b->slide_mode, SLIDE_DONE);
    // Once the mode is SLIDE_DONE, a further update sends no second arrival.
    update();
    EXPECT_EQ(count_events(BUTTON_EVENT_ARRIVED), 1);
}

// Traced for in_from_280: update 1 moves 10 px to -270 and each later update 9 px, so update 61
// ends at 270, past 263, and update 62 snaps back and arrives. Each further 10 px of start costs
// one update. For left_from_805: 795 after update 1, 795 - 36 * 9 = 471 after 37, arrival at 38.
// With home ahead the step is 11 px: -280 + 50 * 11 = 270, arrival at 51. A button at or past its
// target arrives in update 1.
INSTANTIATE_TEST_SUITE_P(
    Buttons, SlideTiming,
    ::testing::Values(
        SlideCase{"in_from_280", -280, -280, 263, SLIDE_RIGHT, 62},
        SlideCase{"in_from_290", -290, -290, 263, SLIDE_RIGHT, 63},
        SlideCase{"in_from_300", -300, -300, 263, SLIDE_RIGHT, 64},
        SlideCase{"in_from_310", -310, -310, 263, SLIDE_RIGHT, 65},
        SlideCase{"in_from_320", -320, -320, 263, SLIDE_RIGHT, 66},
        SlideCase{"out_from_rest", 263, 263, 805, SLIDE_RIGHT, 62},
        SlideCase{"in_with_home_ahead", 805, -280, 263, SLIDE_RIGHT, 51},
        SlideCase{"left_from_805", 805, 805, 475, SLIDE_LEFT, 38},
        SlideCase{"right_at_target", 263, 263, 263, SLIDE_RIGHT, 1},
        SlideCase{"right_beyond_target", 270, 270, 263, SLIDE_RIGHT, 1},
        SlideCase{"left_beyond_target", 400, 400, 475, SLIDE_LEFT, 1},
        SlideCase{"down_from_280", -280, -280, 263, SLIDE_DOWN, 62},
        SlideCase{"up_from_805", 805, 805, 475, SLIDE_UP, 38},
        SlideCase{"up_at_target", 100, 100, 100, SLIDE_UP, 1}),
    [](const ::testing::TestParamInfo<SlideCase>& info) { return std::string(info.param.what); });

TEST_F(ButtonInputTest, SlideInMovesNinePixelsAfterTheFirstUpdate)
{
    Button* b = make("S", -280, 125, 263, SLIDE_RIGHT);
    update();
    // The first step from home is 10 px; the later ones are 9.
    EXPECT_EQ(b->x, -270);
    for (int n = 2; n <= 61; ++n)
        update();
    EXPECT_EQ(b->x, 270);  // 10 px beyond the target, snapped back next update
    EXPECT_EQ(count_events(BUTTON_EVENT_ARRIVED), 0);
    update();
    EXPECT_EQ(b->x, 263);
    EXPECT_EQ(count_events(BUTTON_EVENT_ARRIVED), 1);
}

// The button is already at its target, so it arrives in the first update. The handler's new target
// stays, but SLIDE_DONE is written over the mode it set, so the handler does not start a new slide
// this way.
TEST_F(ButtonInputTest, ModeGivenByTheArrivalHandlerIsOverwritten)
{
    Button* b = make("S", 263, 125, 263, SLIDE_RIGHT);
    on_event = [](Button* button, int) {
        button->slide_mode = SLIDE_LEFT;
        button->slide_target = -600;
    };
    update();
    EXPECT_EQ(b->slide_mode, SLIDE_DONE);
    EXPECT_EQ(b->slide_target, -600);
}

// Flags without BUTTON_VISIBLE: the button does not slide, its bits are not touched and no event
// is sent, even with the pointer on it.
TEST_F(ButtonInputTest, HiddenButtonKeepsStillWithItsBits)
{
    Button* b = make("H", 100, 300, 263, SLIDE_RIGHT);
    b->x = 150;
    b->flags = BUTTON_PRESSED | BUTTON_MOUSE_TESTED;  // not visible
    move_pointer(160, 320, false);                    // on it
    for (int n = 0; n < 5; ++n)
        update();
    EXPECT_EQ(b->x, 150);
    EXPECT_EQ(b->flags, BUTTON_PRESSED | BUTTON_MOUSE_TESTED);
    EXPECT_TRUE(events.empty());
    // Shown again, it carries on.
    button_set_flags(b, BUTTON_VISIBLE);
    update();
    // From 150, with its home at 100 behind the target, the step is 9 px.
    EXPECT_EQ(b->x, 159);
}

// Mode 9 is none the update knows: the button does not move, and the pointer on it sets no bits.
TEST_F(ButtonInputTest, UnknownSlideModeNeitherMovesNorIsTested)
{
    Button* b = make("U", 100, 100, 263, 9);
    move_pointer(150, 120, false);
    update();
    EXPECT_EQ(b->x, 100);
    EXPECT_EQ(b->flags, BUTTON_VISIBLE);
}

// Mouse ----------------------------------------------------------------------

// A resting button at (300, 200), 200 x 50; (350, 220) lies on it.
class ButtonMouseTest : public ButtonInputTest {
protected:
    Button* b = nullptr;
    void SetUp() override
    {
        ButtonInputTest::SetUp();
        // Stops when the base set-up failed, so rest() is never reached without it.
        if (HasFatalFailure())
            return;
        // No hover style, so the button keeps its place under the pointer and only the bits are
        // checked.
        button_set_hover_style(HOVER_NONE);
        b = rest("M", 300, 200);
    }
};

TEST_F(ButtonMouseTest, PressAndReleaseOnItClicksOnce)
{
    move_pointer(350, 220, true);
    update();
    // Pressing on it sets hovered, pressed and mouse-tested in one update, but no event is sent
    // yet.
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_PRESSED | BUTTON_MOUSE_TESTED);
    EXPECT_TRUE(events.empty());
    int px, py;
    // The latch records the point where the press began.
    EXPECT_TRUE(button_press_latched(&px, &py));
    EXPECT_EQ(px, 350);
    EXPECT_EQ(py, 220);
    draw();
    // Drawing clears the hovered and mouse-tested bits and keeps the press.
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_PRESSED);

    // Held and dragged off: still pressed, no longer hovered.
    move_pointer(10, 10, true);
    update();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_PRESSED | BUTTON_MOUSE_TESTED);
    draw();

    move_pointer(360, 230, false);
    update();
    // Releasing over the button marks it clicked while hovered, which is what sends the one
    // CLICKED event.
    EXPECT_EQ(b->flags & (BUTTON_HOVERED | BUTTON_CLICKED), BUTTON_HOVERED | BUTTON_CLICKED);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "M");
    EXPECT_EQ(events[0].event, BUTTON_EVENT_CLICKED);
    EXPECT_FALSE(button_press_latched(&px, &py));
    EXPECT_EQ(px, 350);  // the press point stays after the release
    draw();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE);

    // The click's bits stay until the next draw, yet this update sends no second event.
    update();
    EXPECT_EQ(events.size(), 1u);
}

// A release off the button still sets BUTTON_CLICKED, but without hover no event goes out, and the
// next draw clears it all.
TEST_F(ButtonMouseTest, ReleaseOffTheButtonClicksWithoutHoverAndSendsNothing)
{
    move_pointer(350, 220, true);
    update();
    draw();
    move_pointer(10, 10, false);
    update();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_PRESSED | BUTTON_CLICKED | BUTTON_MOUSE_TESTED);
    EXPECT_TRUE(events.empty());
    draw();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE);
}

// The press began beside the button, so dragging onto it and releasing only hovers it: no press,
// no click, no event.
TEST_F(ButtonMouseTest, PressBesideAndDragOnOnlyHovers)
{
    move_pointer(250, 220, true);
    update();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_MOUSE_TESTED);
    draw();
    move_pointer(350, 220, true);
    update();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_MOUSE_TESTED);
    draw();
    move_pointer(350, 220, false);
    update();
    EXPECT_EQ(b->flags, BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_MOUSE_TESTED);
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonMouseTest, OneClickSendsOneEventUntilTheNextDrawing)
{
    // Without a redraw, the bits of a click stay for the next updates, also
    // once the handler has sent the button sliding (it is then not tested).
    for (bool slide_away : {false, true}) {
        SCOPED_TRACE(slide_away ? "handler starts a slide" : "button keeps resting");
        events.clear();
        void (*start_slide)(Button*, int) = [](Button* button, int event) {
            if (event == BUTTON_EVENT_CLICKED) {
                button->slide_target = 805;
                button->slide_mode = SLIDE_RIGHT;
            }
        };
        on_event = slide_away ? start_slide : nullptr;
        // Each pass starts from the same resting button at 300, whatever the previous pass left.
        b->x = b->home_x = 300;
        b->slide_mode = SLIDE_DONE;
        move_pointer(350, 220, true);
        update();
        draw();
        move_pointer(350, 220, false);
        update();
        EXPECT_EQ(count_events(BUTTON_EVENT_CLICKED), 1);
        move_pointer(10, 10, false);  // the pointer leaves: still hovered until drawn
        update();
        update();
        // Two updates with the click's bits still set send no second event.
        EXPECT_TRUE(b->flags & BUTTON_HOVERED);
        EXPECT_EQ(count_events(BUTTON_EVENT_CLICKED), 1);
        draw();
        EXPECT_FALSE(b->flags & BUTTON_HOVERED);
        update();
        EXPECT_EQ(count_events(BUTTON_EVENT_CLICKED), 1);
    }
}

TEST_F(ButtonMouseTest, PressHeldWhileSlidingIsLatchedAtTheFirstTestAtRest)
{
    // Placed 20 px short of its home at 300, the button slides back right and is not tested on the
    // way.
    b->x = 280;
    b->slide_target = 300;
    b->slide_mode = SLIDE_RIGHT;
    // The left button goes down elsewhere while no button rests...
    move_pointer(10, 10, true);
    update();
    // A press begun off every button while none rests is not latched.
    EXPECT_FALSE(button_press_latched(nullptr, nullptr));
    EXPECT_FALSE(b->flags & BUTTON_MOUSE_TESTED);
    // ...and the pointer is on the button when it comes to rest.
    move_pointer(350, 220, true);
    while (b->slide_mode != SLIDE_DONE)
        update();
    // The update that brings the button to rest does not latch the held press; the next one, after
    // a draw, does.
    EXPECT_FALSE(button_press_latched(nullptr, nullptr));
    draw();
    update();
    int px, py;
    EXPECT_TRUE(button_press_latched(&px, &py));
    EXPECT_EQ(px, 350);
    EXPECT_EQ(py, 220);
    EXPECT_TRUE(b->flags & BUTTON_PRESSED);
    draw();
    move_pointer(350, 220, false);
    update();
    EXPECT_EQ(count_events(BUTTON_EVENT_CLICKED), 1);
}

TEST_F(ButtonMouseTest, PressLatchIsSharedByAllButtons)
{
    // A press that began on one button does not count for another.
    Button* other = rest("OTHER", 300, 300);
    // The press begins on the first button; holding it and moving onto OTHER only hovers OTHER.
    move_pointer(350, 220, true);
    update();
    draw();
    move_pointer(350, 320, true);
    update();
    EXPECT_EQ(other->flags, BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_MOUSE_TESTED);
    draw();
    move_pointer(350, 320, false);
    update();
    EXPECT_FALSE(other->flags & BUTTON_CLICKED);
    // The release clicks the button the press began on, which is no longer hovered, so no event is
    // sent.
    EXPECT_EQ(b->flags & (BUTTON_CLICKED | BUTTON_HOVERED), BUTTON_CLICKED);
    EXPECT_TRUE(events.empty());
}

// Hover ----------------------------------------------------------------------

struct HoverSample {
    // Numbered from 1 with the pointer on the button, each update followed by a draw.
    int update;    // hovered update number
    float offset;  // from home on the style's axis
    int phase;
};

struct HoverCase {
    const char* what;
    int style;
    bool vertical;
    std::vector<HoverSample> samples;
};

void PrintTo(const HoverCase& c, std::ostream* os)
{
    *os << c.what;
}

class HoverAnimation : public ButtonInputTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverAnimation, MovesWhileHoveredAndSettlesBackAfterwards)
{
    const HoverCase& c = GetParam();
    button_set_hover_style(c.style);
    Button* b = rest("HOVER", 300, 200);
    // (400, 225) stays on the button wherever the styles move it.
    move_pointer(400, 225, false);

    // Runs update and draw pairs up to each sample, so the samples must go in rising order.
    int n = 0;
    for (const HoverSample& s : c.samples) {
        while (n < s.update) {
            update();
            draw();
            ++n;
        }
        EXPECT_EQ((c.vertical ? b->y - b->home_y : b->x - b->home_x), s.offset) << "update " << n;
        EXPECT_EQ((c.vertical ? b->x - b->home_x : b->y - b->home_y), 0) << "update " << n;
        EXPECT_EQ(b->hover_phase, s.phase) << "update " << n;
        unsigned char r, g, bl, a;
        al_unmap_rgba(b->tint, &r, &g, &bl, &a);
        // While hovered the tint is opaque with red 65.
        EXPECT_EQ(a, 255);
        EXPECT_EQ(r, 65);
    }

    // The pointer leaves: base alpha, phase at rest, 1 px per update home.
    move_pointer(-1000, -1000, false);
    float* value = c.vertical ? &b->y : &b->x;
    float home = c.vertical ? b->home_y : b->home_x;
    // Each update must bring the button exactly 1 px closer, down to 0; the loop ends once it is
    // home, after one pass when it never moved.
    float distance = std::fabs(*value - home);
    do {
        update();
        draw();
        unsigned char r, g, bl, a;
        al_unmap_rgba(b->tint, &r, &g, &bl, &a);
        EXPECT_EQ(a, 191);
        EXPECT_EQ(b->hover_phase, HOVER_PHASE_REST);
        float now = std::fabs(*value - home);
        EXPECT_EQ(now, std::max(0.0f, distance - 1));
        distance = now;
    } while (distance > 0);
}

// Nudges move 1 px per update and hold at 20 px. Bob goes down from home, turns up on reaching +20
// at update 21 and down at -20 at update 61, so 80 updates make a round trip (21 to 101). Sway
// does the same on x, starting right. An unknown style 17 acts as none.
INSTANTIATE_TEST_SUITE_P(
    Buttons, HoverAnimation,
    ::testing::Values(
        HoverCase{"nudge_right", HOVER_NUDGE_RIGHT, false,
                  {{1, 1, HOVER_PHASE_REST}, {19, 19, HOVER_PHASE_REST}, {20, 20, HOVER_PHASE_REST},
                   {30, 20, HOVER_PHASE_REST}}},
        HoverCase{"nudge_left", HOVER_NUDGE_LEFT, false,
                  {{1, -1, HOVER_PHASE_REST}, {20, -20, HOVER_PHASE_REST}, {30, -20, HOVER_PHASE_REST}}},
        HoverCase{"bob", HOVER_BOB, true,
                  {{1, 0, HOVER_PHASE_DOWN}, {2, 1, HOVER_PHASE_DOWN}, {20, 19, HOVER_PHASE_DOWN},
                   {21, 20, HOVER_PHASE_UP}, {22, 19, HOVER_PHASE_UP}, {60, -19, HOVER_PHASE_UP},
                   {61, -20, HOVER_PHASE_DOWN}, {62, -19, HOVER_PHASE_DOWN}, {101, 20, HOVER_PHASE_UP}}},
        HoverCase{"sway", HOVER_SWAY, false,
                  {{1, 0, HOVER_PHASE_RIGHT}, {21, 20, HOVER_PHASE_LEFT}, {61, -20, HOVER_PHASE_RIGHT},
                   {65, -16, HOVER_PHASE_RIGHT}}},
        HoverCase{"none", HOVER_NONE, false, {{1, 0, HOVER_PHASE_REST}, {30, 0, HOVER_PHASE_REST}}},
        HoverCase{"unknown_style", 17, false, {{10, 0, HOVER_PHASE_REST}}}),
    [](const ::testing::TestParamInfo<HoverCase>& info) { return std::string(info.param.what); });

TEST_F(ButtonInputTest, BobTurnsUpAtOnceWhenHoveredBeyondItsReach)
{
    button_set_hover_style(HOVER_BOB);
    Button* b = rest("HOVER", 300, 200);
    // 25 px below home lies past bob's 20 px reach.
    b->y = 225;  // 25 below home; (400, 250) is on it
    move_pointer(400, 250, false);
    update();
    EXPECT_EQ(b->y, 225);
    // The first update only turns the phase up; the button moves 1 px in the update after.
    EXPECT_EQ(b->hover_phase, HOVER_PHASE_UP);
    update();
    EXPECT_EQ(b->y, 224);
}

TEST_F(ButtonInputTest, SlideCoversNinePixelsWithHomeBehindAndElevenWithHomeAhead)
{
    // BEHIND starts at its home, AHEAD has its home at 400, ahead of it at 0.
    Button* behind = make("BEHIND", 0, 100, 500, SLIDE_RIGHT);
    Button* ahead = make("AHEAD", 400, 200, 500, SLIDE_RIGHT);
    ahead->x = 0;
    update();  // BEHIND starts at home: 10 px
    EXPECT_EQ(behind->x, 10);
    // With the home ahead every step is 11 px; with it behind, 10 then 9.
    EXPECT_EQ(ahead->x, 11);
    update();
    EXPECT_EQ(behind->x, 19);
    EXPECT_EQ(ahead->x, 22);
}

// Handlers that destroy buttons during the walk ------------------------------

constexpr int WALK_SIZE = 5;
constexpr float DISPLACED = 10;  // every visit brings a resting button 1 px home

// One case of a handler destroying buttons while the update walks the list.
struct DestroyCase {
    const char* what;
    int trigger;               // index of the button whose event destroys
    bool by_click;             // a click rather than an arrival
    std::vector<int> destroy;  // indices destroyed by the handler, in order
};

void PrintTo(const DestroyCase& c, std::ostream* os)
{
    *os << c.what;
}

// The handler lambda captures nothing, so it reaches the case and the buttons through these
// globals.
Button* walk_buttons[WALK_SIZE];
bool walk_destroyed[WALK_SIZE];
const DestroyCase* walk_case = nullptr;

class DestroyDuringWalk : public ButtonInputTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyDuringWalk, NoDestroyedButtonIsTouchedAndTheRestAreVisitedOnce)
{
    const DestroyCase& c = GetParam();
    walk_case = &c;
    static const char* names[WALK_SIZE] = {"W0", "W1", "W2", "W3", "W4"};
    // Buttons 60 px apart down a column at x 100; all but the trigger are pushed 10 px off home,
    // so each visit shows as a 1 px move back.
    for (int i = 0; i < WALK_SIZE; ++i) {
        walk_buttons[i] = rest(names[i], 100, 60.0f * i);
        walk_destroyed[i] = false;
        if (i != c.trigger)
            walk_buttons[i]->x += DISPLACED;
    }
    Button* trigger = walk_buttons[c.trigger];
    on_event = [](Button*, int) {
        for (int i : walk_case->destroy) {
            // The slot is also nulled and marked here, so the checks below skip it.
            button_destroy(&walk_buttons[i]);
            walk_buttons[i] = nullptr;
            walk_destroyed[i] = true;
        }
    };

    if (c.by_click) {
        // Press and draw first, so the update below sees the release and clicks.
        move_pointer(150, (int)trigger->y + 20, true);
        update();
        draw();
        move_pointer(150, (int)trigger->y + 20, false);
    } else {
        // It arrives in the coming update.
        trigger->slide_mode = SLIDE_RIGHT;
        // The pointer is kept off every button, so only the arrival sends an event.
        move_pointer(-1000, -1000, false);
    }
    float before[WALK_SIZE];
    for (int i = 0; i < WALK_SIZE; ++i)
        before[i] = walk_buttons[i]->x;
    update();

    // Exactly one event, from the trigger, however many buttons its handler took away.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, c.by_click ? BUTTON_EVENT_CLICKED : BUTTON_EVENT_ARRIVED);
    std::vector<std::string> left;
    for (int i = 0; i < WALK_SIZE; ++i) {
        if (walk_destroyed[i])
            continue;
        left.push_back(names[i]);
        // Every survivor but the trigger moved exactly 1 px: visited once, neither skipped nor
        // visited twice.
        if (i != c.trigger)
            EXPECT_EQ(walk_buttons[i]->x, before[i] - 1) << names[i] << " not visited exactly once";
        else if (!c.by_click)
            EXPECT_EQ(walk_buttons[i]->slide_mode, SLIDE_DONE);
    }
    // The survivors keep their order.
    std::vector<std::string> in_list;
    // The list is circular through `next`; the head is null when every button is gone.
    Button* head = button_list_head();
    if (head != nullptr) {
        Button* b = head;
        do {
            in_list.push_back(b->name);
            b = b->next;
        } while (b != head);
    }
    // The survivors must stay in creation order.
    EXPECT_EQ(in_list, left);

    // The walk still works on what is left.
    update();
    draw();
    update();
    // Cleared so no global points into the case past this test.
    walk_case = nullptr;
}

// The cases destroy the trigger itself, the one after it, the head, the tail and buttons before
// and after the trigger, in either order, or all five.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DestroyDuringWalk,
    ::testing::Values(DestroyCase{"self_and_next_on_arrival", 1, false, {1, 2}},
                      DestroyCase{"next_and_self_on_arrival", 1, false, {2, 1}},
                      DestroyCase{"self_and_next_on_click", 1, true, {1, 2}},
                      DestroyCase{"only_self", 2, false, {2}},
                      DestroyCase{"only_the_next", 2, false, {3}},
                      DestroyCase{"head_itself", 0, false, {0}},
                      DestroyCase{"head_from_the_tail", 4, false, {0}},
                      DestroyCase{"tail_itself_and_head", 4, true, {4, 0}},
                      DestroyCase{"earlier_self_and_later", 2, false, {0, 2, 3, 4}},
                      DestroyCase{"everything", 2, true, {0, 1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<DestroyCase>& info) { return std::string(info.param.what); });

} // namespace
