/*
 * Runs the survival clock and queues the play screen's overlay: the lives icons and the score and
 * time texts. The texts are queued as callback requests, so score and time are read when the frame
 * is drawn, not when it is queued. The clock advances inside hud_draw_time, once per drawn time
 * text, and a second passes every 60 of those calls.
 */
#include "play/hud.h"

#include <allegro5/allegro_font.h>

#include <cstdio>

#include "core/app.h"
#include "core/entity.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "play/screen_logic.h"

int time_frame_counter = 0;
int time_seconds = 0;
int time_minutes = 0;
// Seven bytes hold the longest text, "999:59", and its terminator.
char time_text[7] = "00:00";

static constexpr int CALLS_PER_SECOND = 60;
static constexpr int SECONDS_PER_MINUTE = 60;
// The text has room for three digits of minutes.
static constexpr int MAX_SHOWN_MINUTES = 999;
static constexpr int LIVES_ICON_GAP = 10;

void hud_draw_score(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint)
{
    (void)bitmap;
    blender_set(tint);
    al_draw_textf(app_get()->text_font, blender_color(), x, y, draw_flags, "Score: %d", score);
    blender_set(opaque_white());
}

// "mm:ss" with the minutes in at least two digits; beyond 999 minutes the
// text stays at 999:59.
static void time_text_write()
{
    unsigned minutes = (unsigned)time_minutes;
    unsigned seconds = (unsigned)time_seconds;
    // At 1000 minutes and 12 seconds, for example, the text reads "999:59".
    if (minutes > MAX_SHOWN_MINUTES) {
        minutes = MAX_SHOWN_MINUTES;
        seconds = SECONDS_PER_MINUTE - 1;
    }
    // The remainders change nothing here; they show the compiler that the
    // text fits its buffer.
    std::snprintf(time_text, sizeof time_text, "%02u:%02u", minutes % 1000u, seconds % 100u);
}

void hud_draw_time(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint)
{
    (void)bitmap;
    // The clock counts drawn time texts; it stands still while the game is
    // paused or over.
    if (!app_get()->paused && lives > 0)
        time_frame_counter++;
    // The 60th counted call wraps the counter to 0 and adds a second.
    if (time_frame_counter > CALLS_PER_SECOND - 1) {
        time_frame_counter = 0;
        time_seconds++;
    }
    if (time_seconds > SECONDS_PER_MINUTE - 1) {
        time_seconds = 0;
        time_minutes++;
    }
    time_text_write();

    blender_set(tint);
    al_draw_textf(app_get()->text_font, blender_color(), x, y, draw_flags, "Survival Time: %s", time_text);
    blender_set(opaque_white());
}

void hud_clock_reset()
{
    time_minutes = 0;
    time_seconds = 0;
    time_frame_counter = 0;
}

void hud_reset()
{
    hud_clock_reset();
    // Rewrites the text to "00:00" at once rather than at the next drawn time text.
    time_text_write();
}

void hud_queue_lives_row(int count, float edge_x, float y, int direction)
{
    Entity* player = entity_find("STICKMAN");
    if (player == nullptr)
        return;
    BitmapEntry* icon = frame_list_find(&player->frames, "STICKFIGURE_LIVES");
    if (icon == nullptr)
        return;
    float w = icon->width;
    // With a negative direction the row grows leftwards and the first icon's right edge lies on
    // edge_x: at width 30 and edge 800 the icons start at 770, 730 and 690.
    int x = direction < 0 ? (int)(edge_x - w) : (int)edge_x;
    for (int k = 0; k < count; ++k) {
        render_queue_push(icon->bitmap, (float)x, y, 0, opaque_white(), nullptr);
        x = (int)(x + (direction < 0 ? -(w + LIVES_ICON_GAP) : w + LIVES_ICON_GAP));
    }
}

void hud_queue_lives()
{
    // Zero or negative lives queue no icons, because the loop never runs.
    hud_queue_lives_row(lives, LOGICAL_WIDTH, 0, -1);
}

void hud_queue_texts(float score_x, float score_y, float time_x, float time_y)
{
    const ALLEGRO_COLOR black = al_map_rgba(0, 0, 0, 255);
    // The black tint becomes the text colour through blender_set inside the callbacks.
    render_queue_push(nullptr, score_x, score_y, 0, black, hud_draw_score);
    render_queue_push(nullptr, time_x, time_y, 0, black, hud_draw_time);
}
