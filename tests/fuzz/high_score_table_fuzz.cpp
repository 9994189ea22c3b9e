// The high-score table's cell split and drawing: the input is the text of
// "highscores.database" (up to its first NUL byte, as the game reads it),
// drawn by the table's DrawCallback into the real window's back buffer as a
// redraw does. The text held must come out of a drawing unchanged, and the
// drawing must leave the white blender behind.

#include <allegro5/allegro.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "fuzz/fuzz_support.h"
#include "scores/high_score_screen.h"
#include "scores/score_files.h"
#include "support/test_support.h"

static App* fuzz_app = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_app = test_app();
    if (fuzz_app == nullptr) {
        std::fprintf(stderr, "no display (is DISPLAY set?)\n");
        std::exit(1);
    }
    al_set_target_backbuffer(fuzz_app->display);
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    return 0;
}

static bool color_is_white(ALLEGRO_COLOR c)
{
    return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = new char[length + 1];
    std::memcpy(text, data, length);
    text[length] = '\0';
    std::string before(text, length);

    delete[] high_scores_text;
    high_scores_text = text;
    // Where and how the high-score screen queues it.
    high_score_table_draw(nullptr, 50, 0, 0, al_map_rgba(0, 0, 0, 255));

    FUZZ_CHECK(high_scores_text == text && before == std::string(high_scores_text),
               "the drawing changed the text it was given");
    FUZZ_CHECK(color_is_white(blender_color()), "the drawing left a tint behind");

    // Now and then show what was drawn, so that the driver's queue of
    // drawing commands is worked off.
    static unsigned runs = 0;
    if (++runs % 64 == 0) {
        al_flip_display();
        al_clear_to_color(fuzz_app->clear_color);
    }
    return 0;
}
