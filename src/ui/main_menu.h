// The main menu: the one button image of the game and the five menu buttons,
// made once at start-up and kept to the end; the navigation slides them off,
// hides them and brings them back.
#pragma once

// Start-up's main-menu step: loads the button image "DEFAULT", creates the
// five menu buttons left of the screen, sliding in to x 263, and sets the
// hover style of every button to HOVER_NUDGE_RIGHT. False when the image or
// a button could not be made (the buttons made before stay).
bool main_menu_create();

// Loads "DEFAULT" from "button_n.png" into button_image_list; false when the
// loader gave nothing.
bool button_images_load_default();

// Creates the five menu buttons at their start places; false as soon as one
// could not be made. (main_menu_create without the image and the hover style.)
bool main_menu_buttons_create();

// Starts the five menu buttons sliding off to the right, from a staircase
// at x 263, 273, ... 303, each with 542 pixels to go. Their flags are left
// alone.
void main_menu_slide_out();

// Hides the five menu buttons where they stand; a missing one is skipped.
void main_menu_hide();

// Puts the five menu buttons left of the screen (x -280, -290, ... -320),
// shows them and slides them in to x 263, the top one first.
void main_menu_slide_in();
