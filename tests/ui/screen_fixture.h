// Shared set-up of the screen and navigation tests: the real App with its
// window, the play world (images, fixed entities, physics space), the real
// "DEFAULT" button image and main-menu buttons, a scripted pointer for the
// buttons' mouse test, and the score files in a fresh working directory.
#pragma once

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/app.h"
#include "core/input.h"
#include "core/list.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "play/physics.h"
#include "play/screen_logic.h"
#include "scores/high_score_screen.h"
#include "support/test_support.h"
#include "support/test_only_hooks.h"
#include "ui/button.h"
#include "ui/button_input.h"
#include "ui/game_over_screen.h"
#include "ui/how_to_play_screen.h"
#include "ui/main_menu.h"
#include "ui/navigation.h"
#include "ui/options_screen.h"
#include "ui/pause_screen.h"

namespace screen_testing {

inline ButtonPointer scripted_pointer{-1000, -1000, false};
inline ButtonPointer read_scripted_pointer()
{
    return scripted_pointer;
}

inline Button* button_named(const char* name)
{
    Button* head = button_list_head();
    return button_find(&head, name);
}

inline int buttons_named(const char* name)
{
    int n = 0;
    clist::for_each(button_list_head(), [&](Button* b) { n += std::string(b->name) == name; });
    return n;
}

inline std::set<std::string> visible_buttons()
{
    std::set<std::string> names;
    clist::for_each(button_list_head(), [&](Button* b) {
        if (b->flags & BUTTON_VISIBLE)
            names.insert(b->name);
    });
    return names;
}

inline int render_queue_length()
{
    int n = 0;
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next)
        ++n;
    return n;
}

class ScreenFixture : public ::testing::Test {
protected:
    App* app = nullptr;
    std::string work_dir;
    std::string back_dir;

    void SetUp() override
    {
        app = test_app();
        ASSERT_NE(app, nullptr) << "no display (is DISPLAY set?)";
        ASSERT_TRUE(test_scene());
        if (physics_get_space() == nullptr)
            ASSERT_TRUE(physics_world_create());
        if (button_image_find(button_image_list_head(), "DEFAULT") == nullptr)
            ASSERT_TRUE(button_images_load_default());
        work_dir = test_temp_dir("screens");
        back_dir = test_cwd();
        ASSERT_TRUE(test_chdir(work_dir));

        screens_clear();
        world_clear();
        button_set_hover_style(HOVER_NUDGE_RIGHT);
        button_pointer_source_set(read_scripted_pointer);
        latch_release();
    }

    void TearDown() override
    {
        screens_clear();
        world_clear();
        button_pointer_source_set(nullptr);
        test_chdir(back_dir);
        std::filesystem::remove_all(work_dir);
    }

    // Every screen's buttons freed through their screens, then whatever else
    // is left (the main menu).
    static void screens_clear()
    {
        pause_screen_free();
        game_over_screen_free();
        how_to_play_screen_free();
        options_screen_free();
        high_score_screen_free();
        button_list_free(button_list_head());
        button_list = nullptr;
    }

    void world_clear()
    {
        game_reset();
        app_screen_flags_reset(app);
        navigation_reset();
        fps_counter_set(true);
        keys_reset();
        mouse_state = MouseState{};
        render_queue_free(render_queue_head());
        if (al_get_display_flags(app->display) & ALLEGRO_FULLSCREEN_WINDOW)
            al_set_display_flag(app->display, ALLEGRO_FULLSCREEN_WINDOW, false);
        if (al_get_display_width(app->display) != LOGICAL_WIDTH || al_get_display_height(app->display) != LOGICAL_HEIGHT)
            al_resize_display(app->display, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    }

    // One mouse test with the left button up releases the shared press latch.
    static void latch_release()
    {
        scripted_pointer = ButtonPointer{-1000, -1000, false};
        Button* b = button_create("LATCH", "DEFAULT", "", nullptr, BUTTON_TEXT_COLOR, BUTTON_TINT, 0, 0, 0,
                                  SLIDE_DONE, BUTTON_VISIBLE, true);
        button_test_mouse(b);
        button_destroy(&b);
    }

    // A redraw as the main loop makes it: it draws and empties the render
    // queue and clears the buttons' bits of this update.
    void redraw()
    {
        al_set_target_backbuffer(app->display);
        app_redraw(1.0f / 60);
    }
};

} // namespace screen_testing
