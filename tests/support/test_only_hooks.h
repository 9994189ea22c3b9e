// Functions of the game library that the game itself never calls: only the
// tests watch and steer the game through these.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

#include "core/assets/asset_files.h"

#include "ui/button_input.h"

struct ProgressBar;

// Called with each loading-screen frame's number (from 1) and its bar just
// before the frame is flipped; null for none.
using LoadingFrameObserver = void (*)(int frame, const ProgressBar* bar);
void loading_screen_set_observer(LoadingFrameObserver observer);

// Sets where the buttons' mouse test reads the pointer; null restores the game
// library's mouse. Returns the source used before.
ButtonPointerSource button_pointer_source_set(ButtonPointerSource source);

// Whether a press of the left button is latched; *x and *y (either may be
// null) get the press point (logical), which is kept after the release.
bool button_press_latched(int* x, int* y);

// The off-screen bitmap all buttons are drawn through: made at the first
// drawing with that button's image size and kept, never resized, until the
// process ends; null before.
ALLEGRO_BITMAP* button_canvas_get();

// Destroys the canvas (giving its share of the image budget back), so that
// the next drawing makes it anew; the game keeps its canvas to the end.
void button_canvas_drop();

// Slot of a kind name in obstacle_counts, or -1 for a name that is no kind.
int obstacle_kind_index(const char* name);

// Makes every score file write take the way it takes where the folder's file
// system refuses files without a name (O_TMPFILE): the new file is made under
// a name of its own from the start. Returns the setting before.
bool score_files_unnamed_refuse(bool refuse);

// The decoded bytes of the loaded images still alive (and of the bitmaps
// made by asset_bitmap_create).
int64_t asset_images_bytes();

// Puts other bounds in force and returns those that were. The game keeps
// ASSET_IMAGE_MAX_BYTES and ASSET_IMAGES_MAX_BYTES; tests shrink them to
// reach them with small pictures.
ImageBudget asset_image_budget_set(ImageBudget budget);
