/*
 * Keeps the doubly linked list of draw requests that updates push and that render_frame later
 * drains, drawing each request with its own tint and freeing it. Requests are heap nodes owned by
 * the queue until render_queue_pop or render_queue_free deletes them. After the queue,
 * render_frame draws the buttons, the progress bars and then the cursor, so these always sit above
 * every queued drawing.
 */
#include "core/render_queue.h"

#include <new>

#include "core/app.h"
#include "core/input.h"
#include "core/loading_screen.h"

RenderRequest* render_queue = nullptr;

// The last request, so that a push does not walk the queue: with redraws
// skipped for a while the queue holds several updates' requests, and walking
// it at every push would make an update's cost grow with the square of its
// length. Null means "not known": the next push finds it from the head.
static RenderRequest* render_queue_tail = nullptr;

static ALLEGRO_COLOR blend_color = opaque_white();

void blender_set(ALLEGRO_COLOR tint)
{
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    blend_color = tint;
}

ALLEGRO_COLOR blender_color()
{
    return blend_color;
}

void blender_draw_bitmap(ALLEGRO_BITMAP* bitmap, float x, float y, int flags)
{
    al_draw_tinted_bitmap(bitmap, blend_color, x, y, flags);
}

RenderRequest* render_queue_push(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint,
                                 DrawCallback draw)
{
    // Allocation failure returns null and leaves the queue as it was.
    RenderRequest* r = new (std::nothrow) RenderRequest{bitmap, x, y, draw_flags, tint, draw, nullptr, nullptr};
    if (r == nullptr)
        return nullptr;
    if (render_queue == nullptr) {
        render_queue = r;
        render_queue_tail = r;
        return r;
    }
    RenderRequest* last = render_queue_tail;
    // The tail is unknown after render_queue_set_head or after the tail was popped, so it is found
    // once by walking from the head.
    if (last == nullptr) {
        last = render_queue;
        while (last->next != nullptr)
            last = last->next;
    }
    last->next = r;
    r->prev = last;
    render_queue_tail = r;
    return r;
}

RenderRequest* render_queue_head()
{
    return render_queue;
}

RenderRequest* render_queue_set_head(RenderRequest** source)
{
    render_queue = *source;
    // The new list's last node is not known here, so the next push walks it.
    render_queue_tail = nullptr;
    return render_queue;
}

RenderRequest* render_queue_pop(RenderRequest** source)
{
    // An empty render_queue makes this return null even when source still holds nodes.
    if (source == nullptr || *source == nullptr || render_queue == nullptr)
        return nullptr;
    RenderRequest* head = *source;
    RenderRequest* next = head->next;
    if (next != nullptr)
        next->prev = nullptr;
    // Only a pop of the queue's own head moves render_queue; popping from another list leaves it
    // alone.
    if (render_queue == head)
        render_queue = next;
    if (render_queue_tail == head)
        render_queue_tail = nullptr;
    *source = next;
    delete head;
    return next;
}

bool render_queue_free(RenderRequest* first)
{
    if (first == nullptr)
        return false;
    while (first != nullptr) {
        RenderRequest* next = first->next;
        delete first;
        first = next;
    }
    // Both globals are cleared whichever list was freed.
    render_queue = nullptr;
    render_queue_tail = nullptr;
    return true;
}

void draw_bitmap_at_mouse(ALLEGRO_BITMAP* bitmap)
{
    float x, y;
    mouse_pointer_logical(&x, &y);
    blender_draw_bitmap(bitmap, x, y, 0);
}

void render_frame()
{
    while (render_queue != nullptr) {
        RenderRequest* r = render_queue;
        blender_set(r->tint);
        if (r->draw != nullptr)
            r->draw(r->bitmap, r->x, r->y, r->draw_flags, r->tint);
        else if (r->bitmap != nullptr)
            blender_draw_bitmap(r->bitmap, r->x, r->y, r->draw_flags);
        // Resetting the tint keeps the buttons, bars and cursor drawn after the loop untinted.
        blender_set(opaque_white());
        render_queue_pop(&render_queue);
    }
    app_hooks()->buttons_draw_all();
    progress_bars_draw();
    draw_bitmap_at_mouse(app_get()->cursor);
}
