/*
 * Builds, frees and sends off a screen's buttons from its ScreenButton table, all through the
 * shared button_list. Create fills in the shared image, font and colours, show makes a button only
 * where the table's variable is null, and free destroys it and nulls the variable. Slide-out looks
 * each button up by name, not through the variable, and acts on the first button of that name in
 * the list.
 */
#include "ui/screen_buttons.h"

#include "core/app.h"

Button* screen_button_create(const char* name, const char* caption, float x, float y, float slide_target,
                             int slide_mode)
{
    App* a = app_get();
    // Without an app the button gets a null font.
    return button_create(name, BUTTON_IMAGE_DEFAULT, caption, a != nullptr ? a->button_font : nullptr,
                         BUTTON_TEXT_COLOR, BUTTON_TINT, x, y, slide_target, slide_mode, BUTTON_VISIBLE, true);
}

Button* screen_button_find(const char* name)
{
    Button* head = button_list_head();
    return button_find(&head, name);
}

void screen_button_show(const ScreenButton& b, const char* caption)
{
    // Show runs every update, and this check keeps an existing button.
    if (*b.variable == nullptr)
        *b.variable = screen_button_create(b.name, caption, b.x, b.y, b.slide_target, b.slide_mode);
}

void screen_buttons_show(const ScreenButton* buttons, int count)
{
    for (int i = 0; i < count; ++i)
        screen_button_show(buttons[i], buttons[i].caption);
}

void screen_buttons_free(const ScreenButton* buttons, int count)
{
    for (int i = 0; i < count; ++i) {
        button_destroy(buttons[i].variable);
        *buttons[i].variable = nullptr;
    }
}

void screen_buttons_slide_out(const ScreenButton* buttons, int count)
{
    for (int i = 0; i < count; ++i) {
        Button* button = screen_button_find(buttons[i].name);
        if (button == nullptr)
            continue;
        button->slide_target = buttons[i].leave_target;
        button->slide_mode = buttons[i].leave_mode;
    }
}
