// The stick figure "STICKMAN": its creation and its state machine.
#pragma once

// The figure has settled after its start drop; spawning and the scrolling of
// the ground wait for it. Cleared by game_reset.
extern bool run_started;

// Clears run_started: the next game's figure drops in again. The figure's
// own action state is left to game_entities_create.
void player_run_reset();

// Puts the whole module back as at program start: run_started clear and the
// figure's action state (slide, jump, attack, death and blink) cleared.
void player_reset();

// Makes the figure (at (50, 150), dropping onto the floor, with its body and
// box) and the cloud, and clears the figure's own action state. False when
// the figure or its box was not made (the cloud is then not made), else
// whether the cloud was made.
bool game_entities_create();

// One update of the figure, after the physics step: start drop and settle,
// jump, slide, attack, death, blink, the pin to x 70, and its frame queued
// one update behind its body.
void player_update();
