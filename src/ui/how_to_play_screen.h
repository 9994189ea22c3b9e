// The how-to-play screen: the background and its "BACK" button.
#pragma once

// Once per update while the screen is current: creates "BACK" when it does
// not exist (from x -280 to x 50 at y 500). Queues nothing.
void how_to_play_screen_show();

// Destroys the button when it exists.
void how_to_play_screen_free();

// Sends the first "BACK" of button_list left to x -280, the way it came in;
// nothing when there is none.
void how_to_play_screen_slide_out();
