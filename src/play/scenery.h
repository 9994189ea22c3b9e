// The drifting cloud and the scrolling ground.
#pragma once

// The sign of the cloud's drift: -1 to the left, +1 to the right. Nothing
// resets it, so a new game's cloud first drifts the way the last one did.
extern int cloud_direction;

// Moves "CLOUD" by its speed, turns it beyond either edge at a new random
// height, and queues it.
void cloud_update();

// Queues the ground: one still tile until the run has started, then two
// tiles side by side scrolling left by its speed.
void ground_update();
