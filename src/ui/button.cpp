#include "ui/button.h"

#include <new>

#include "core/assets/asset_files.h"
#include "core/list.h"
#include "core/main_loop.h"
#include "core/render_queue.h"

Button* button_list = nullptr;
BitmapEntry* button_image_list = nullptr;

static int hover_style = HOVER_NONE;
// Every button is drawn through this one bitmap; it takes the size of the
// first button drawn, counts in the image budget and lives until the
// process ends.
static ALLEGRO_BITMAP* button_canvas = nullptr;
static void* button_spare = nullptr;
// Innermost watch of the walks in progress (see button_watch_begin).
static ButtonWatch* watch_top = nullptr;

Button* button_create(const char* name, const char* image_name, const char* caption, ALLEGRO_FONT* font,
                      ALLEGRO_COLOR text_color, ALLEGRO_COLOR tint, float x, float y, float slide_target,
                      int slide_mode, int flags, bool append)
{
    BitmapEntry* image = button_image_find(button_image_list, image_name);
    // A button without an image has no size to test and nothing to draw:
    // refuse it, so that a misnamed image shows up as a failed screen set-up.
    if (image == nullptr)
        return nullptr;
    Button* button = new (std::nothrow) Button{};
    if (button == nullptr)
        return nullptr;
    button->name = name;
    button->image = image;
    button->caption = caption;
    button->font = font;
    button->text_color = text_color;
    button->x = x;
    button->y = y;
    button->home_x = x;
    button->home_y = y;
    button->slide_target = slide_target;
    button->tint = tint;
    button->hover_phase = HOVER_PHASE_REST;
    button->slide_mode = slide_mode;
    button->flags = flags;
    unsigned char r, g, b, a;
    al_unmap_rgba(tint, &r, &g, &b, &a);
    button->base_alpha = a;
    if (append)
        clist::append(&button_list, button);
    return button;
}

Button* button_find(Button** list, const char* name)
{
    return list == nullptr ? nullptr : clist::find_named(*list, name);
}

// Moves every watch past `button`, which is about to leave button_list.
static void watches_pass(Button* button)
{
    // After the tail a walk is over: what follows it is the head again.
    Button* successor = (button->next == nullptr || button->next == button || button->next == button_list)
                            ? nullptr
                            : button->next;
    for (ButtonWatch* w = watch_top; w != nullptr; w = w->outer) {
        if (w->current == button) {
            w->current = nullptr;
            w->next = successor;
        } else if (w->current == nullptr && w->next == button) {
            w->next = successor;
        }
    }
}

Button* button_destroy(Button** button)
{
    if (button == nullptr || *button == nullptr || button_list == nullptr)
        return nullptr;
    Button* gone = *button;
    watches_pass(gone);
    clist::unlink(&button_list, gone);
    clist::delete_node<Button>(gone);
    return button_list;
}

Button* button_list_append(Button** button)
{
    if (button == nullptr)
        return nullptr;
    clist::append(&button_list, *button);
    return *button;
}

bool button_list_free(Button* first)
{
    return clist::free_all(first, clist::delete_node<Button>);
}

Button* button_list_head()
{
    return button_list;
}

Button* button_list_set_head(Button** button)
{
    button_list = *button;
    return button_list;
}

Button* button_set_flags(Button* button, int bits)
{
    button->flags |= bits & BUTTON_FLAG_BITS;
    return button;
}

Button* button_clear_flags(Button* button, int bits)
{
    button->flags &= ~(bits & BUTTON_FLAG_BITS);
    return button;
}

bool button_contains_xy(int x, int y, const Button* button)
{
    return button != nullptr && bitmap_entry_contains(button->image, button->x, button->y, (float)x, (float)y);
}

bool button_contains_point(const int* point, const Button* button)
{
    return point != nullptr && button_contains_xy(point[0], point[1], button);
}

int button_set_hover_style(int style)
{
    hover_style = style;
    return hover_style;
}

int button_get_hover_style()
{
    return hover_style;
}

void* button_spare_get()
{
    return button_spare;
}

void* button_spare_set(void* pointer)
{
    button_spare = pointer;
    return button_spare;
}

BitmapEntry* button_images_load(const char* const* names, const char* const* files, int count)
{
    for (int i = 0; i < count; ++i) {
        BitmapEntry* entry =
            bitmap_entry_create_within(names[i], files[i], BUTTON_IMAGE_MAX_WIDTH, BUTTON_IMAGE_MAX_HEIGHT);
        if (entry == nullptr)
            return nullptr;
        clist::append(&button_image_list, entry);
    }
    return button_image_list;
}

BitmapEntry* button_image_find(BitmapEntry* head, const char* name)
{
    return clist::find_named(head, name);
}

BitmapEntry* button_image_list_append(BitmapEntry** head, BitmapEntry** entry)
{
    if (head == nullptr || entry == nullptr)
        return nullptr;
    clist::append(head, *entry);
    return *entry;
}

bool button_image_list_free(BitmapEntry* first)
{
    return clist::free_all(first, clist::delete_node<BitmapEntry>);
}

BitmapEntry* button_image_list_head()
{
    return button_image_list;
}

// Declared in tests/support/test_only_hooks.h: the game draws through the
// canvas and never asks for it.
ALLEGRO_BITMAP* button_canvas_get()
{
    return button_canvas;
}

// Declared in tests/support/test_only_hooks.h too.
void button_canvas_drop()
{
    asset_bitmap_destroy(button_canvas);
    button_canvas = nullptr;
}

void button_draw(Button* button)
{
    ALLEGRO_DISPLAY* display = al_get_current_display();
    if (button == nullptr || button->image == nullptr || display == nullptr)
        return;
    const BitmapEntry* image = button->image;

    if (button_canvas == nullptr)
        button_canvas = asset_bitmap_create((int)image->width, (int)image->height);

    // Without a canvas the button is left out of this frame; the next
    // drawing tries to make the canvas again.
    if (button_canvas != nullptr) {
        bool flipped = (button->flags & BUTTON_PRESSED) && (button->flags & BUTTON_MOUSE_TESTED);

        al_set_target_bitmap(button_canvas);
        view_scale_identity();
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));

        blender_set(button->tint);
        blender_draw_bitmap(image->bitmap, 0, 0, flipped ? ALLEGRO_FLIP_VERTICAL : 0);

        blender_set(button->text_color);
        if (button->font != nullptr && button->caption != nullptr) {
            float text_x = image->width * 0.5f;
            float text_y = image->height * 0.5f - (float)(al_get_font_line_height(button->font) / 2);
            if (flipped) {
                text_x += 2;
                text_y += 2;
            }
            al_draw_text(button->font, blender_color(), text_x, text_y, ALLEGRO_ALIGN_CENTRE, button->caption);
        }
    }

    blender_set(opaque_white());
    al_set_target_backbuffer(display);
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    if (button_canvas != nullptr)
        blender_draw_bitmap(button_canvas, button->x, button->y, 0);
}

void buttons_draw_all()
{
    clist::for_each(button_list, [](Button* button) {
        if (!(button->flags & BUTTON_VISIBLE))
            return;
        button_draw(button);
        // A press lasts from drawing to drawing until its release is seen;
        // everything else a test set lasts until this drawing.
        if ((button->flags & BUTTON_PRESSED) && !(button->flags & BUTTON_CLICKED))
            button_clear_flags(button, BUTTON_FLAG_BITS & ~(BUTTON_VISIBLE | BUTTON_PRESSED));
        else
            button_clear_flags(button, BUTTON_FLAG_BITS & ~BUTTON_VISIBLE);
    });
}

void button_watch_begin(ButtonWatch* watch, Button* current)
{
    watch->current = current;
    watch->next = nullptr;
    watch->outer = watch_top;
    watch_top = watch;
}

void button_watch_end(ButtonWatch* watch)
{
    for (ButtonWatch** link = &watch_top; *link != nullptr; link = &(*link)->outer) {
        if (*link == watch) {
            *link = watch->outer;
            return;
        }
    }
}
