// The game as the core sees it: the one record of hooks through which
// start-up, the main loop, the redraw and shutdown reach the play world, the
// screens and their buttons.
#include "core/app.h"
#include "play/physics.h"
#include "play/scene.h"
#include "play/screen_logic.h"
#include "ui/button.h"
#include "ui/button_input.h"
#include "ui/main_menu.h"
#include "ui/navigation.h"
#include "ui/options_screen.h"

// Every button of every screen reports to the navigation's handler.
static void buttons_update_navigating(App* app)
{
    buttons_update(on_button_event, app);
}

static void buttons_free()
{
    button_list_free(button_list_head());
}

static void button_images_free()
{
    button_image_list_free(button_image_list_head());
}

const AppHooks game_hooks = {
    .scene_create = scene_create,
    .main_menu_create = main_menu_create,
    .physics_world_create = physics_world_create,
    .buttons_update = buttons_update_navigating,
    .on_keyboard_input = on_keyboard_input,
    .on_mouse_input = on_mouse_input,
    .screen_update = screen_update,
    .buttons_draw_all = buttons_draw_all,
    .fps_counter_enabled = fps_counter_enabled,
    .buttons_free = buttons_free,
    .button_images_free = button_images_free,
};
