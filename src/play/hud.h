// The heads-up display: score and survival-time texts, the survival clock
// and the lives icons.
#pragma once

#include <allegro5/allegro.h>

// The survival clock: 60 counted calls of hud_draw_time make a second.
extern int time_frame_counter;
extern int time_seconds;
extern int time_minutes;
// "mm:ss", minutes in at least two digits; room up to 999:59.
extern char time_text[7];

// Draw callbacks of the render queue (the bitmap is not used): the text in
// App.text_font at (x, y) in the tint, draw flags as text flags.
void hud_draw_score(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint);
// Advances the clock by one call (not while paused or with no lives left)
// and draws "Survival Time: mm:ss".
void hud_draw_time(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint);

// Puts the survival clock back to 00:00 (the text follows at its next
// drawing).
void hud_clock_reset();

// Puts the whole module back as at program start: the clock and its text at
// 00:00.
void hud_reset();

// Queues one "STICKFIGURE_LIVES" icon per life left, at y 0, right to left
// from the right edge with gaps of 10 pixels.
void hud_queue_lives();

// Queues count "STICKFIGURE_LIVES" icons in a row at y, 10 pixels apart:
// with direction -1 right to left, the first icon's right edge on edge_x;
// with direction +1 left to right, the first icon's left edge on edge_x.
// Nothing without the figure or its frame, or for a count of 0 or less.
void hud_queue_lives_row(int count, float edge_x, float y, int direction);

// Queues the score text at (score_x, score_y) and the survival-time text at
// (time_x, time_y), left-aligned in opaque black: play, the pause screen and
// the game-over screen show them this way.
void hud_queue_texts(float score_x, float score_y, float time_x, float time_y);
