// The drifting cloud and the scrolling ground.
#pragma once

// The sign of the cloud's drift: -1 to the left, +1 to the right. Nothing
// resets it, so a new game's cloud first drifts the way the last one did.
extern int cloud_direction;

// Puts "GROUND" back at its start, (0, 510); each game starts it there.
void ground_reset();

// Puts the whole module back as at program start: the ground at its start
// and the cloud drifting left. A game's reset keeps the cloud's direction.
void scenery_reset();

// Moves "CLOUD" by its speed, turns it beyond either edge at a new random
// height, and queues it.
void cloud_update();

// Queues the ground: one still tile until the run has started, then two
// tiles side by side scrolling left by its speed.
void ground_update();
