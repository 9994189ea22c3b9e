// The game-over screen: the final score and survival time and "QUIT TO MENU".
#pragma once

// Once per update while no lives are left: creates "QUITTOMENUGO" when it does
// not exist (from x -280 to x 50 at y 500) and queues the score at (280, 250)
// and the time at (280, 300).
void game_over_screen_show();

// Destroys the button when it exists.
void game_over_screen_free();

// Sends "QUITTOMENUGO" right to x 805 from where it stands; nothing when it
// is not there.
void game_over_screen_slide_out();
