// The high-score screen: the table of "highscores.database" in three columns
// under "Name", "Score" and "Survival Time", with the buttons "BACK" and
// "CLEAR". What the buttons do is up to the navigation.
#pragma once

#include <allegro5/allegro.h>

// Once per update while the screen is current: creates each of its buttons
// that does not exist yet, loads the score files when a text is missing, and
// queues the table at (50, 0) in opaque black.
void high_score_screen_show();

// The table's DrawCallback: the header at y + 40 (x, x + 250, x + 500), then
// up to 30 cells of high_scores_text split at blanks and "^", three to a row,
// 40 px apart from y + 80, each cut where it leaves the screen. Reads the
// text held when it draws: with none held
// (the screen was freed meanwhile) only the header is drawn.
void high_score_table_draw(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint);

// Destroys "BACK" and "CLEAR" where they exist and releases both score texts;
// the next visit creates and loads them again.
void high_score_screen_free();

// Starts the buttons sliding off the way they came in: "BACK" left to -280,
// "CLEAR" right to 805, from where they stand. A button that is not there is
// skipped.
void high_score_screen_slide_out();
