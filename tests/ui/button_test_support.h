// Shared set-up of the button tests: a real App with its window, a 200x50
// test image (upper half red, lower half green) in button_image_list, an
// empty button_list, a scripted pointer and a handler that records events.
#pragma once

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "support/test_support.h"
#include "support/test_only_hooks.h"
#include "ui/button.h"
#include "ui/button_input.h"

namespace button_testing {

constexpr const char* TEST_IMAGE = "TESTIMAGE";
constexpr int TEST_IMAGE_W = 200;
constexpr int TEST_IMAGE_H = 50;

// An image of the given size, upper half `top`, lower half `bottom`.
inline ALLEGRO_BITMAP* two_tone_bitmap(int w, int h, ALLEGRO_COLOR top, ALLEGRO_COLOR bottom)
{
    ALLEGRO_BITMAP* bmp = al_create_bitmap(w, h);
    if (bmp == nullptr)
        return nullptr;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_target_bitmap(bmp);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(bottom);
    al_set_clipping_rectangle(0, 0, w, h / 2);
    al_clear_to_color(top);
    al_reset_clipping_rectangle();
    al_restore_state(&state);
    return bmp;
}

// A new entry of button_image_list (kept to the end of the process).
inline BitmapEntry* add_image(const char* name, ALLEGRO_BITMAP* bmp)
{
    BitmapEntry* entry = new BitmapEntry{name, bmp, (float)al_get_bitmap_width(bmp),
                                         (float)al_get_bitmap_height(bmp), nullptr, nullptr};
    button_image_list_append(&button_image_list, &entry);
    return entry;
}

inline BitmapEntry* test_image()
{
    BitmapEntry* entry = button_image_find(button_image_list, TEST_IMAGE);
    if (entry == nullptr)
        entry = add_image(TEST_IMAGE, two_tone_bitmap(TEST_IMAGE_W, TEST_IMAGE_H, al_map_rgb(255, 0, 0),
                                                      al_map_rgb(0, 255, 0)));
    return entry;
}

// The pointer the mouse test sees while a fixture runs.
inline ButtonPointer scripted_pointer{-1000, -1000, false};
inline ButtonPointer read_scripted_pointer()
{
    return scripted_pointer;
}

struct Event {
    std::string name;
    int event;
};
inline std::vector<Event> events;
// What the handler does besides recording; may be replaced per test.
inline void (*on_event)(Button* button, int event) = nullptr;

inline int recording_handler(Button* button, App*, int event)
{
    events.push_back({button->name, event});
    if (on_event != nullptr)
        on_event(button, event);
    return 0;
}

inline int count_events(int event)
{
    int n = 0;
    for (const Event& e : events)
        n += e.event == event;
    return n;
}

class ButtonFixture : public ::testing::Test {
protected:
    App* app = nullptr;

    void SetUp() override
    {
        app = test_app();
        ASSERT_NE(app, nullptr) << "no display (is DISPLAY set?)";
        ASSERT_NE(test_image(), nullptr);
        clear_buttons();
        button_set_hover_style(HOVER_NUDGE_RIGHT);
        button_pointer_source_set(read_scripted_pointer);
        events.clear();
        on_event = nullptr;
        // Release the press latch: one test with the left button up.
        move_pointer(-1000, -1000, false);
        Button* b = rest("LATCH", 0, 0);
        button_test_mouse(b);
        button_destroy(&b);
        ASSERT_FALSE(button_press_latched(nullptr, nullptr));
    }

    void TearDown() override
    {
        clear_buttons();
        button_pointer_source_set(nullptr);
        on_event = nullptr;
    }

    static void clear_buttons()
    {
        button_list_free(button_list_head());
        button_list = nullptr;
    }

    static void move_pointer(int x, int y, bool left_down)
    {
        scripted_pointer = ButtonPointer{x, y, left_down};
    }

    // A visible button with the test image, appended to button_list.
    static Button* make(const char* name, float x, float y, float target, int mode)
    {
        return button_create(name, TEST_IMAGE, name, app_get()->button_font, BUTTON_TEXT_COLOR, BUTTON_TINT, x, y,
                             target, mode, BUTTON_VISIBLE, true);
    }

    // A visible button resting at (x, y).
    static Button* rest(const char* name, float x, float y)
    {
        return make(name, x, y, x, SLIDE_DONE);
    }

    void update()
    {
        buttons_update(recording_handler, app);
    }

    // A redraw as the main loop does it, as far as the buttons go.
    static void draw()
    {
        al_set_target_backbuffer(app_get()->display);
        buttons_draw_all();
    }
};

} // namespace button_testing
