// Raw input through the key, mouse and button handling across updates: the
// input is decoded into game-library events, pointer moves, updates and
// redraws, run through the same path as the soak (app_handle_input_event,
// app_update, app_redraw) from the main menu of a fresh start. After every
// update the button and entity lists must stay bounded and without
// duplicates, and a redraw must empty the render queue.
//
// Decoding: one byte chooses an operation (its value modulo 13), the bytes
// after it are its arguments; a missing byte reads as 0.
//   0 key down      keycode (0-255), followed by its character event
//   1 key character keycode, repeat flag (bit 0 of the next byte)
//   2 key up        keycode
//   3 pointer moves x, y (16 bits each, signed, little end first), wheel z (8 bits, signed)
//   4 mouse down    button number (0-255)
//   5 mouse up      button number
//   6 pointer onto the n-th visible button (n wraps), at an offset (two bytes) inside it
//   7 updates       1 + byte % 16
//   8 redraw
//   9 window event  byte % 3: a resize, a close, a focus change
//  10 key tap       one of W, S, Space, P, M, Escape, Up, Down (byte % 8): down, an update, up
//  11 long wait     byte updates
//  12 brick wall    the pointer onto the first brick wall, if there is one
// The updates of one input stop at 4000.

#include <allegro5/allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app.h"
#include "core/entity.h"
#include "core/list.h"
#include "core/main_loop.h"
#include "fuzz/fuzz_support.h"
#include "soak/soak_driver.h"
#include "support/test_support.h"
#include "ui/button.h"

namespace {

constexpr int UPDATE_LIMIT = 4000;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

uint8_t read_byte(Reader& r)
{
    return r.at < r.size ? r.data[r.at++] : 0;
}

int read_int16(Reader& r)
{
    int lo = read_byte(r);
    int hi = read_byte(r);
    return (int16_t)(uint16_t)(lo | hi << 8);
}

struct Run {
    int updates;
};

void tick(Run& run)
{
    if (run.updates >= UPDATE_LIMIT)
        return;
    ++run.updates;
    if (!soak_tick())
        soak_restart();
    const char* wrong = soak_lists_check();
    FUZZ_CHECK(wrong == nullptr, "after update %d: %s", run.updates, wrong);
}

void redraw()
{
    soak_redraw(1.0f / 60);
    FUZZ_CHECK(soak_render_queue_length() == 0, "the redraw left requests queued");
}

Button* visible_button(int n)
{
    int visible = 0;
    clist::for_each(button_list_head(), [&](Button* b) { visible += (b->flags & BUTTON_VISIBLE) != 0; });
    if (visible == 0)
        return nullptr;
    int wanted = n % visible;
    return clist::find_if(button_list_head(), [&](Button* b) { return (b->flags & BUTTON_VISIBLE) && wanted-- == 0; });
}

void window_event(int kind)
{
    App* a = app_get();
    ALLEGRO_EVENT event{};
    event.display.source = a->display;
    event.display.timestamp = al_get_time();
    switch (kind) {
    case 0:
        event.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
        event.display.width = al_get_display_width(a->display);
        event.display.height = al_get_display_height(a->display);
        break;
    case 1:
        event.type = ALLEGRO_EVENT_DISPLAY_CLOSE;
        break;
    default:
        event.type = ALLEGRO_EVENT_DISPLAY_SWITCH_OUT;
        break;
    }
    app_handle_input_event(&event);
}

const int TAP_KEYS[] = {ALLEGRO_KEY_W,      ALLEGRO_KEY_S,      ALLEGRO_KEY_SPACE, ALLEGRO_KEY_P,
                        ALLEGRO_KEY_M,      ALLEGRO_KEY_ESCAPE, ALLEGRO_KEY_UP,    ALLEGRO_KEY_DOWN};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The high-score screen writes its files into the working directory.
    if (!fuzz_work_dir_enter("fuzz-input") || !soak_world_start()) {
        std::fprintf(stderr, "could not start the game (is DISPLAY set?)\n");
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    soak_input_reset();
    Reader r{data, size, 0};
    Run run{0};
    while (r.at < r.size && run.updates < UPDATE_LIMIT) {
        switch (read_byte(r) % 13) {
        case 0: {
            int keycode = read_byte(r);
            soak_key_event(ALLEGRO_EVENT_KEY_DOWN, keycode, false);
            soak_key_event(ALLEGRO_EVENT_KEY_CHAR, keycode, false);
            break;
        }
        case 1: {
            int keycode = read_byte(r);
            soak_key_event(ALLEGRO_EVENT_KEY_CHAR, keycode, (read_byte(r) & 1) != 0);
            break;
        }
        case 2:
            soak_key_event(ALLEGRO_EVENT_KEY_UP, read_byte(r), false);
            break;
        case 3: {
            int x = read_int16(r);
            int y = read_int16(r);
            int z = (int8_t)read_byte(r);
            soak_pointer_move(x, y, z, false);
            break;
        }
        case 4:
            soak_mouse_button_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, read_byte(r));
            break;
        case 5:
            soak_mouse_button_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, read_byte(r));
            break;
        case 6: {
            Button* b = visible_button(read_byte(r));
            int dx = read_byte(r), dy = read_byte(r);
            if (b != nullptr && b->image != nullptr && b->image->width >= 1 && b->image->height >= 1)
                soak_pointer_move((int)b->x + dx % (int)b->image->width, (int)b->y + dy % (int)b->image->height, 0,
                                  false);
            break;
        }
        case 7:
            for (int n = 1 + read_byte(r) % 16; n > 0; --n)
                tick(run);
            break;
        case 8:
            redraw();
            break;
        case 9:
            window_event(read_byte(r) % 3);
            break;
        case 10: {
            int keycode = TAP_KEYS[read_byte(r) % 8];
            soak_key_event(ALLEGRO_EVENT_KEY_DOWN, keycode, false);
            soak_key_event(ALLEGRO_EVENT_KEY_CHAR, keycode, false);
            tick(run);
            soak_key_event(ALLEGRO_EVENT_KEY_UP, keycode, false);
            break;
        }
        case 11:
            for (int n = read_byte(r); n > 0; --n)
                tick(run);
            break;
        case 12: {
            Entity* wall = entity_find("BRICK_WALL");
            if (wall != nullptr && wall->frame != nullptr)
                soak_pointer_move((int)wall->x + 1, (int)wall->y + 1, 0, false);
            break;
        }
        }
    }
    redraw();
    return 0;
}
