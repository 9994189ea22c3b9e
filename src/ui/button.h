// Sliding text buttons: the Button record, the list of every live button, the
// list of button images and the drawing of the buttons at each redraw.
//
// A button is an image from button_image_list with a caption centred on it.
// It slides in from outside the 800x600 logical screen, reacts to the pointer
// while it rests, and tells a handler when it was clicked and when a slide
// reached its target. The per-update step (mouse test, hover and slide),
// buttons_update, is in ui/button_input.h.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "core/bitmap_registry.h"
#include "core/main_loop.h"
#include "core/render_queue.h"

struct App;

// State bits of Button.flags. Only the nine low bits (1 to 256) belong to the
// button: the flag operations touch nothing above them, and a drawing clears
// all of them but BUTTON_VISIBLE (and BUTTON_PRESSED while the press lasts).
constexpr int BUTTON_VISIBLE = 1;         // updated, tested and drawn
constexpr int BUTTON_HOVERED = 2;         // the pointer was on it at a test
constexpr int BUTTON_PRESSED = 4;         // a press that began on it is held
constexpr int BUTTON_CLICKED = 8;         // the release of its press was seen
constexpr int BUTTON_CLICK_SENT = 16;     // its click already raised BUTTON_EVENT_CLICKED
constexpr int BUTTON_MOUSE_TESTED = 256;  // tested since the last drawing
constexpr int BUTTON_FLAG_BITS = 511;     // the nine low bits

// Slide modes (Button.slide_mode): 10 logical pixels per update.
constexpr int SLIDE_RIGHT = 0;
constexpr int SLIDE_LEFT = 1;
constexpr int SLIDE_UP = 2;
constexpr int SLIDE_DOWN = 3;
constexpr int SLIDE_DONE = 4;  // resting; only a resting button is mouse-tested
constexpr float SLIDE_STEP = 10.0f;

// Hover styles: one for all buttons (button_set_hover_style).
constexpr int HOVER_NUDGE_RIGHT = 0;  // x += 1 per update up to home_x + 20
constexpr int HOVER_BOB = 1;          // y swings between home_y - 20 and home_y + 20
constexpr int HOVER_SWAY = 2;         // x swings between home_x - 20 and home_x + 20
constexpr int HOVER_NUDGE_LEFT = 3;   // x -= 1 per update down to home_x - 20
constexpr int HOVER_NONE = 4;         // no movement (as is any other value)
constexpr float HOVER_REACH = 20.0f;

// Hover phases (Button.hover_phase): the direction of HOVER_SWAY (5, 6) and
// HOVER_BOB (7, 8).
constexpr int HOVER_PHASE_REST = 0;
constexpr int HOVER_PHASE_RIGHT = 5;  // x rising
constexpr int HOVER_PHASE_LEFT = 6;   // x falling
constexpr int HOVER_PHASE_UP = 7;     // y falling
constexpr int HOVER_PHASE_DOWN = 8;   // y rising

// Events sent to a ButtonHandler.
constexpr int BUTTON_EVENT_CLICKED = 2345;
constexpr int BUTTON_EVENT_ARRIVED = 6574;

// The colours every screen gives its buttons: the same values as
// al_map_rgba(65, 105, 255, 191) and opaque white.
constexpr ALLEGRO_COLOR BUTTON_TINT = {float(65 / 255.0), float(105 / 255.0), 1.0f, float(191 / 255.0)};
constexpr ALLEGRO_COLOR BUTTON_TEXT_COLOR = opaque_white();

struct Button {
    const char* name;          // identity the handler dispatches on; not owned, not unique
    BitmapEntry* image;        // entry of button_image_list; not owned
    const char* caption;       // text drawn on it; not owned
    ALLEGRO_FONT* font;        // caption font; not owned
    ALLEGRO_COLOR text_color;  // tint of the caption
    float x;                   // left edge, logical pixels
    float y;                   // top edge, logical pixels
    float home_x;              // rest position of the hover animation
    float home_y;
    float slide_target;        // x (horizontal modes) or y (vertical) where the slide ends
    int base_alpha;            // alpha of the tint at creation, 0 to 255
    ALLEGRO_COLOR tint;        // tint of the image; alpha 255 while hovered, base_alpha otherwise
    int hover_phase;
    int slide_mode;
    int flags;
    Button* next;
    Button* prev;
};

// Called for a click (BUTTON_EVENT_CLICKED) or the end of a slide
// (BUTTON_EVENT_ARRIVED). It may create, destroy, hide, show and move any
// button, the one it was called for included. Its result is ignored.
using ButtonHandler = int (*)(Button* button, App* app, int event);

// Head of every live button, in creation order (the order of updating,
// testing and drawing); null when empty.
extern Button* button_list;
// Head of the button images; null when empty.
extern BitmapEntry* button_image_list;

// Buttons and their list.

// Builds a button with the first image of button_image_list named
// image_name; home is (x, y), the hover phase at rest, base_alpha the tint's
// alpha. With append it is linked at the tail of button_list. Returns null
// when no image has that name (the button could be neither tested nor drawn)
// or no memory is left; nothing is linked then.
Button* button_create(const char* name, const char* image_name, const char* caption, ALLEGRO_FONT* font,
                      ALLEGRO_COLOR text_color, ALLEGRO_COLOR tint, float x, float y, float slide_target,
                      int slide_mode, int flags, bool append);
// First button from *list (a variable holding a head) with that name, or null.
Button* button_find(Button** list, const char* name);
// Unlinks *button from button_list and frees it; returns the head afterwards
// (null when the list is now empty). With an empty list or a null *button it
// frees nothing and returns null. *button is left as it is: callers null it.
Button* button_destroy(Button** button);
// Links the unlinked *button at the tail of button_list; returns it.
Button* button_list_append(Button** button);
// Frees every button of the ring beginning at first; false for null.
// button_list is not changed (shutdown calls it last).
bool button_list_free(Button* first);
Button* button_list_head();
// Makes *button the head of button_list; returns it.
Button* button_list_set_head(Button** button);

// Set or clear those of bits that are among the nine low bits; return button.
Button* button_set_flags(Button* button, int bits);
Button* button_clear_flags(Button* button, int bits);

// Whether a point lies in the button's rectangle, x to x + width and y to
// y + height of its image, edges included.
bool button_contains_point(const int* point, const Button* button);
bool button_contains_xy(int x, int y, const Button* button);

int button_set_hover_style(int style);
int button_get_hover_style();

void* button_spare_get();
void* button_spare_set(void* pointer);

// Button images.

// The largest button image. The game's own is 280x60; a button may be as
// wide as the whole logical screen (almost three times that) and a quarter
// of its height (two and a half times; the main menu stacks its buttons 75
// pixels apart). Every button is drawn through a canvas of its image's size
// at every redraw: measured on the menu, an image of 800x150 keeps 60
// frames a second, 800x600 gives 36 and 8000x8000 one or two. A larger
// image is one that cannot be loaded.
constexpr int BUTTON_IMAGE_MAX_WIDTH = LOGICAL_WIDTH;
constexpr int BUTTON_IMAGE_MAX_HEIGHT = LOGICAL_HEIGHT / 4;

// Loads files[i] as the image named names[i] for i from 0 to count - 1 and
// appends it to button_image_list. Returns the head of the list, or null when
// an entry could not be made or an image not loaded, as one larger than
// BUTTON_IMAGE_MAX_WIDTH x BUTTON_IMAGE_MAX_HEIGHT is not (the entries made
// before stay). A count below 1 loads nothing and returns the current head.
BitmapEntry* button_images_load(const char* const* names, const char* const* files, int count);
// First entry from head with that name; null for none or a null head.
BitmapEntry* button_image_find(BitmapEntry* head, const char* name);
// Links the unlinked *entry at the tail of the list held in *head; returns it.
BitmapEntry* button_image_list_append(BitmapEntry** head, BitmapEntry** entry);
// Frees every entry of the ring beginning at first, not the bitmaps; false
// for null. button_image_list is not changed.
bool button_image_list_free(BitmapEntry* first);
BitmapEntry* button_image_list_head();

// Drawing, at each redraw.

// Draws one button through the shared canvas at (x, y) under the logical
// scale: the image tinted with Button.tint, flipped vertically while the
// button is pressed and tested, and the caption centred on it (2 px right and
// down while flipped). Afterwards the back buffer is the target, under the
// logical scale, with the white blender.
void button_draw(Button* button);
// Draws every visible button in list order and clears the bits that last
// until the next drawing (all nine low bits but BUTTON_VISIBLE, and
// BUTTON_PRESSED too unless the press is still held, i.e. not yet clicked).
void buttons_draw_all();

// Walking button_list while handlers run. A watch marks the button being
// visited; button_destroy moves every active watch past a button it
// destroys, so that a walk never touches a destroyed button and still
// reaches the ones after it.
struct ButtonWatch {
    Button* current;     // the visited button; null once it has been destroyed
    Button* next;        // after current was destroyed: the button to visit next, null at the end
    ButtonWatch* outer;  // the watch begun before this one
};
void button_watch_begin(ButtonWatch* watch, Button* current);
void button_watch_end(ButtonWatch* watch);
