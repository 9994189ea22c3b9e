/*
 * Loads the play world's images into the bitmap registry under their names, then creates the
 * background and the ground entities whose frames name those images. scene_create does the load
 * first, and any failure stops it with false, leaving whatever was already made.
 */
#include "play/scene.h"

#include "core/bitmap_registry.h"
#include "core/entity.h"

// The play world's images, by name and file, in the registry's order.
static const char* const IMAGE_NAMES[SCENE_IMAGE_COUNT] = {
    "AMEAN_1",
    "AMEAN_2",
    "AMEAN_3",
    "ARM",
    "BACKGROUND_DAY",
    "BRICK_WALL",
    "CLAMP_CLOSE",
    "CLAMP_OPEN",
    "CLOUD",
    "FLYING_FIST",
    "GROUND_BLOCK",
    "LAZER",
    "PLANT_1",
    "PLANT_2",
    "RAW_1",
    "RAW_2",
    "SPIKES",
    "STEEL_WALL",
    "STEM",
    "STICKFIGURE_ATTACK_RUN",
    "STICKFIGURE_ATTACK_JUMP",
    "STICKFIGURE_ATTACK_SLIDE",
    "STICKFIGURE_DEAD",
    "STICKFIGURE_LIVES",
    "STICKFIGURE_MOVE_1",
    "STICKFIGURE_MOVE_2",
    "STICKFIGURE_SLIDE",
};

// Paired by index with IMAGE_NAMES: entry i of each table is one image, so both keep the same
// order and SCENE_IMAGE_COUNT entries.
static const char* const IMAGE_FILES[SCENE_IMAGE_COUNT] = {
    "amean_1.png",
    "amean_2.png",
    "amean_3.png",
    "arm.png",
    "background_day.png",
    "brick_wallx2.png",
    "clamp_close.png",
    "clamp_open.png",
    "cloud.png",
    "flying_fist.png",
    "ground_block.png",
    "lazer.png",
    "plant_1.png",
    "plant_2.png",
    "raw_1.png",
    "raw_2.png",
    "spikes.png",
    "steel_wall.png",
    "stem.png",
    "stickfigure_attack_run.png",
    "stickfigure_attack_jump.png",
    "stickfigure_attack_slide.png",
    "stickfigure_dead.png",
    "stickfigure_lives.png",
    "stickfigure_move_1.png",
    "stickfigure_move_2.png",
    "stickfigure_slide.png",
};

// Pixels the ground scrolls per frame of play.
static constexpr float GROUND_SPEED = 3;

bool bitmaps_load_all()
{
    // Success is judged only by a non-null registry; how each file loaded is not checked here.
    return bitmap_registry_load(IMAGE_NAMES, IMAGE_FILES, SCENE_IMAGE_COUNT) != nullptr;
}

bool scene_create()
{
    if (!bitmaps_load_all())
        return false;

    static const char* const background_frames[] = {"BACKGROUND_DAY"};
    // Position (0, 0) and zero speed: the background stays still.
    Entity* background = entity_create("BACKGROUND", background_frames, 1, nullptr, nullptr, nullptr, 0,
                                       "BACKGROUND_DAY", 0, 0, 0, 0, 0, ENTITY_CREATED, true);
    // A failed background stops the set-up before the ground is made.
    if (background == nullptr)
        return false;

    static const char* const ground_frames[] = {"GROUND_BLOCK"};
    Entity* ground = entity_create("GROUND", ground_frames, 1, nullptr, nullptr, nullptr, 0, "GROUND_BLOCK",
                                   GROUND_START_X, GROUND_TOP_Y, GROUND_SPEED, 0, 0, ENTITY_CREATED, true);
    return ground != nullptr;
}
