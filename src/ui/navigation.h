// The keyboard, mouse and button handlers, and the moves between screens.
//
// Entering a screen from the main menu, coming back from the options,
// how-to-play and high-score screens, and resuming from the pause screen
// wait for the end of a slide: the click (or key) starts the buttons sliding
// off and records where to go, and the first BUTTON_EVENT_ARRIVED acts on it.
// Leaving a game (from play, the pause or the game-over screen) happens at
// once and resets the game.
#pragma once

struct App;
struct Button;

// The main-menu choice that takes effect at the first arrival of a menu
// button after the click.
enum PendingScreen : int {
    PENDING_NONE = 0,
    PENDING_GAME = 1,
    PENDING_HOW_TO_PLAY = 2,
    PENDING_OPTIONS = 3,
    PENDING_HIGH_SCORE = 4,
    PENDING_EXIT = 5,
};

extern PendingScreen pending_screen;
// Set while the buttons of a sub-screen or of the pause screen slide off; the
// next arrival of a button goes back to the main menu or resumes play.
extern bool return_pending;

// Nothing pending: no main-menu choice and no return waiting for an
// arrival, as at program start.
void navigation_reset();

// InputHandler over key_states, once per update: W/Up, S/Down and Space set
// the figure's jump, slide and attack flags when a figure exists (once per
// press); Escape held quits; M leaves the screen (leave_sub_screen); P
// pauses and resumes while a game is on screen. Returns 0.
int on_keyboard_input(const void* state, App* app);

// InputHandler over mouse_state, once per update: a left press while a game
// is on screen flags every brick wall as clicked. Returns 0.
int on_mouse_input(const void* state, App* app);

// ButtonHandler of every button: the clicks of every screen, and the
// arrival step that switches screens when a slide ends. Returns 0.
int on_button_event(Button* button, App* app, int event);

// The way back: slides the options, how-to-play or high-score screen off
// (the return waits for the first arrival), or leaves a game at once: the
// main menu slides in, the game is reset and its screens' buttons go.
void leave_sub_screen(App* app);
