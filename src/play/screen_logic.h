// The per-update screen logic and the game reset.
#pragma once

// Lives left in the current game (3 at start; 0 or less: the game is over).
extern int lives;
// Points of the current game.
extern int score;

// Three lives and no points: how every game starts.
void score_lives_reset();

// Once per update: queues the background, then runs the one screen that the
// App flags and lives choose (pause, game over, a frame of play, options,
// how to play, high score; nothing more on the main menu).
void screen_update();

// Ends the game: removes the figure, the cloud and every obstacle, puts the
// ground back at (0, 510), clears App.playing and run_started, and sets lives
// 3, score 0 and the survival clock 00:00.
void game_reset();

// Queues the background at its place, opaque white.
void background_queue();
