/*
 * Drives the keyboard and mouse state with hand-built events and checks what a handler sees at the
 * end of each update. Each test feeds events through the keys_on_* and mouse_on_* calls.
 * end_update then dispatches key and mouse state to recording handlers and clears the edge bits,
 * in that order, as the game loop does. The recorded values land in the global seen, and key_probe
 * chooses which key slot record_keys reads. The fixture resets key and mouse state before each
 * test so no bits carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/input.h"

namespace {

ALLEGRO_EVENT key_event(ALLEGRO_EVENT_TYPE type, int keycode, bool repeat = false)
{
    // Zero-initialised, so every field but type, keycode and repeat is zero.
    ALLEGRO_EVENT e{};
    e.type = type;
    e.keyboard.keycode = keycode;
    e.keyboard.repeat = repeat;
    return e;
}

ALLEGRO_EVENT mouse_event(ALLEGRO_EVENT_TYPE type, int button, int x = 0, int y = 0, int z = 0)
{
    // Only the fields the mouse handlers read are set. button is cast to unsigned to match the
    // event struct's field.
    ALLEGRO_EVENT e{};
    e.type = type;
    e.mouse.button = (unsigned)button;
    e.mouse.x = x;
    e.mouse.y = y;
    e.mouse.z = z;
    return e;
}

// What a handler sees in one update, and the update's end as the loop runs it.
struct Seen {
    // The key_probe slot of the key array as record_keys saw it during dispatch.
    unsigned char key;
    // The button word as dispatched, before mouse_clear_edges drops the pressed bits.
    uint32_t buttons;
    int dx, dy;
};

// Index into the key array that record_keys copies. The fixture sets it to W.
int key_probe = 0;
// Written by the recording handlers and returned by end_update. It keeps its last values until a
// handler writes again.
Seen seen{};

int record_keys(const void* state, App*)
{
    seen.key = static_cast<const unsigned char*>(state)[key_probe];
    return 0;
}

int record_mouse(const void* state, App*)
{
    const MouseState* m = static_cast<const MouseState*>(state);
    seen.buttons = m->buttons;
    seen.dx = m->dx;
    seen.dy = m->dy;
    return 0;
}

// Dispatch must come before the edge clears. Clearing first would hide a press made and released
// within this update, as in the first key row.
Seen end_update()
{
    keys_dispatch(record_keys, nullptr);
    mouse_dispatch(record_mouse, nullptr);
    keys_clear_edges();
    mouse_clear_edges();
    return seen;
}

class InputState : public ::testing::Test {
protected:
    // Resets everything the tests share: the key bits, the whole mouse struct including its
    // position, and the probed key.
    void SetUp() override
    {
        keys_reset();
        mouse_state = MouseState{};
        key_probe = ALLEGRO_KEY_W;
    }
};

} // namespace

// Each row: the events of consecutive updates for one key, and the bits the
// handler sees in each of those updates.
TEST_F(InputState, KeyBitsAcrossUpdates)
{
    struct Row {
        const char* what;
        std::vector<std::vector<ALLEGRO_EVENT>> updates;
        std::vector<unsigned char> seen;
    };
    const int W = ALLEGRO_KEY_W;
    // Row one traced: down sets held and pressed, and up clears held, so the handler sees
    // KEY_PRESSED alone. The edge clear then leaves 0 for the second update.
    std::vector<Row> rows = {
        {"pressed and released between two ticks",
         {{key_event(ALLEGRO_EVENT_KEY_DOWN, W), key_event(ALLEGRO_EVENT_KEY_UP, W)}, {}},
         {KEY_PRESSED, 0}},
        {"held across updates, repeat in the third",
         {{key_event(ALLEGRO_EVENT_KEY_DOWN, W), key_event(ALLEGRO_EVENT_KEY_CHAR, W, false)},
          {},
          {key_event(ALLEGRO_EVENT_KEY_CHAR, W, true)},
          {key_event(ALLEGRO_EVENT_KEY_UP, W)}},
         {KEY_HELD | KEY_PRESSED, KEY_HELD, KEY_HELD | KEY_REPEATED, 0}},
        {"a character event without the repeat flag is no repeat",
         {{key_event(ALLEGRO_EVENT_KEY_DOWN, W)}, {key_event(ALLEGRO_EVENT_KEY_CHAR, W, false)}},
         {KEY_HELD | KEY_PRESSED, KEY_HELD}},
        {"a new press clears a pending repeat",
         {{key_event(ALLEGRO_EVENT_KEY_CHAR, W, true), key_event(ALLEGRO_EVENT_KEY_DOWN, W)}},
         {KEY_HELD | KEY_PRESSED}},
        {"release keeps the pressed bit until the update's end",
         {{key_event(ALLEGRO_EVENT_KEY_DOWN, W)}, {key_event(ALLEGRO_EVENT_KEY_UP, W)}},
         {KEY_HELD | KEY_PRESSED, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Reset per row, so a key one row leaves held cannot leak into the next.
        keys_reset();
        ASSERT_EQ(row.updates.size(), row.seen.size());
        for (size_t u = 0; u < row.updates.size(); ++u) {
            for (const ALLEGRO_EVENT& e : row.updates[u]) {
                // Any event that is neither a down nor a character event is fed in as a release.
                if (e.type == ALLEGRO_EVENT_KEY_DOWN)
                    keys_on_down(&e);
                else if (e.type == ALLEGRO_EVENT_KEY_CHAR)
                    keys_on_repeat(&e);
                else
                    keys_on_up(&e);
            }
            EXPECT_EQ(end_update().key, row.seen[u]) << "update " << u + 1;
        }
    }
}

TEST_F(InputState, KeysAreIndependentAndResetClearsAll)
{
    ALLEGRO_EVENT w = key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_W);
    ALLEGRO_EVENT s = key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_S);
    ALLEGRO_EVENT s_up = key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_S);
    keys_on_down(&w);
    keys_on_down(&s);
    keys_on_up(&s_up);
    EXPECT_EQ(key_states[ALLEGRO_KEY_W], KEY_HELD | KEY_PRESSED);
    // S was pressed and released before any edge clear, so only its pressed bit remains, while W
    // keeps both.
    EXPECT_EQ(key_states[ALLEGRO_KEY_S], KEY_PRESSED);
    keys_reset();
    for (unsigned char k : key_states)
        ASSERT_EQ(k, 0);
}

TEST_F(InputState, MouseButtonBits)
{
    auto down = [](int b) {
        ALLEGRO_EVENT e = mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, b);
        mouse_on_button_down(&e);
    };
    auto up = [](int b) {
        ALLEGRO_EVENT e = mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, b);
        mouse_on_button_up(&e);
    };

    // Primary held, secondary pressed and released: the primary stays held.
    down(1);
    down(2);
    up(2);
    // Button 2's pressed bit survives its release until the edge clear, which is why the next
    // update sees only button 1 held.
    EXPECT_EQ(end_update().buttons, mouse_held_bit(1) | mouse_pressed_bit(1) | mouse_pressed_bit(2));
    EXPECT_EQ(end_update().buttons, mouse_held_bit(1));
    up(1);
    EXPECT_EQ(end_update().buttons, 0u);

    // Pressed and released within one update: pressed set, held clear.
    down(1);
    up(1);
    EXPECT_EQ(end_update().buttons, mouse_pressed_bit(1));
    EXPECT_EQ(end_update().buttons, 0u);

    // Button 16 is the last one the word holds; 0 and 17 change nothing.
    down(16);
    // Button 16's held and pressed bits together are the top two bits of the 32-bit word, 3u <<
    // 30.
    EXPECT_EQ(mouse_state.buttons, 3u << 30);
    up(16);
    // Drops the pressed bit that button 16's release left, so the word is 0 before the
    // out-of-range buttons are tried.
    mouse_clear_edges();
    down(0);
    down(17);
    up(0);
    up(17);
    EXPECT_EQ(mouse_state.buttons, 0u);
}

TEST_F(InputState, MouseMovementChangeIsAgainstTheStoredPosition)
{
    ALLEGRO_EVENT first = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 0, 10, 10, 0);
    mouse_on_axes(&first);
    // The first movement after start reports its whole position.
    Seen s = end_update();
    // After the fixture reset the stored position is 0,0, so a move to 10,10 reports 10,10.
    EXPECT_EQ(s.dx, 10);
    EXPECT_EQ(s.dy, 10);

    ALLEGRO_EVENT a = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 0, 15, 12, 0);
    ALLEGRO_EVENT b = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, 0, 20, 20, 3);
    mouse_on_axes(&a);
    mouse_on_axes(&b);
    // dz is b's wheel position 3 against the stored 0.
    EXPECT_EQ(mouse_state.dz, 3);
    // dx and dy are measured against the position the previous event stored, not summed over the
    // update. After a, the stored point is 15,12, so b at 20,20 gives 5 and 8 rather than 10 and
    // 10.
    s = end_update();
    EXPECT_EQ(s.dx, 5);
    EXPECT_EQ(s.dy, 8);
    EXPECT_EQ(s.buttons, 0u) << "movement sets no button bit";
    // The edge clear zeroes the changes but keeps the position at b's 20,20.
    EXPECT_EQ(mouse_state.dx, 0);
    EXPECT_EQ(mouse_state.dy, 0);
    EXPECT_EQ(mouse_state.x, 20);
    EXPECT_EQ(mouse_state.y, 20);
}
