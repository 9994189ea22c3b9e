// Scene set-up: the play world's image table and its fixed entities.
#pragma once

// Where the ground is made, and where each game starts it: its top edge is
// the floor line that the figure and the obstacles stand on.
constexpr float GROUND_START_X = 0;
constexpr float GROUND_TOP_Y = 510;

// Number of images of the play world.
constexpr int SCENE_IMAGE_COUNT = 27;

// Loads the 27 images into the bitmap registry, then creates the fixed
// entities "BACKGROUND" (at (0, 0)) and "GROUND" (at (0, 510), speed 3).
// False as soon as one of the three fails.
bool scene_create();

// Loads the image table into the registry only; true when a registry was
// built.
bool bitmaps_load_all();
