// The pause screen: "QUIT TO MENU", "EXIT GAME" and "RESUME", with the score,
// the survival time and one icon per life left. The play world stands still
// while it shows.
#pragma once

// Once per update while the game is paused: creates each of the three
// buttons that does not exist yet (from x -280), and queues the score at
// (280, 325), the time at (280, 375) and `lives` icons from x 280 at y 425,
// left to right.
void pause_screen_show(int lives);

// Destroys the buttons that exist; the next pause makes them anew.
void pause_screen_free();

// Sends "QUITTOMENU" and "EXITGAME" right to x 805 and "RESUME" left to
// x -600 from where they stand; a button that is not there is skipped.
void pause_screen_slide_out();
