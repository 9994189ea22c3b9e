// The deferred render queue: updates queue their drawings, the next redraw
// draws them in the order queued.
#pragma once

#include <allegro5/allegro.h>

using DrawCallback = void (*)(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint);

struct RenderRequest {
    ALLEGRO_BITMAP* bitmap;
    float x;
    float y;
    int draw_flags;
    ALLEGRO_COLOR tint;
    DrawCallback draw;
    RenderRequest* next;
    RenderRequest* prev;
};

extern RenderRequest* render_queue;

RenderRequest* render_queue_push(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint,
                                 DrawCallback draw);
void render_frame();
RenderRequest* render_queue_head();
RenderRequest* render_queue_set_head(RenderRequest** source);
RenderRequest* render_queue_pop(RenderRequest** source);
bool render_queue_free(RenderRequest* first);
void draw_bitmap_at_mouse(ALLEGRO_BITMAP* bitmap);

// The blender every drawing of the game uses: source by its alpha over the
// destination by one minus that alpha (bitmaps are loaded without
// premultiplied alpha). The colour is the tint of what is drawn next; draw
// with it through al_draw_tinted_bitmap or as the colour of al_draw_text.
void blender_set(ALLEGRO_COLOR tint);
// The tint that leaves a drawing as it is: al_map_rgba(255, 255, 255, 255).
constexpr ALLEGRO_COLOR opaque_white()
{
    return {1.0f, 1.0f, 1.0f, 1.0f};
}
ALLEGRO_COLOR blender_color();
// Draws a bitmap tinted with the blender colour.
void blender_draw_bitmap(ALLEGRO_BITMAP* bitmap, float x, float y, int flags);
