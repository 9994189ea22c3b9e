// Whether one spawner call rolled: every draw reseeds the platform
// generator, so the value that follows a known seed changes.
#pragma once

#include <cstdlib>

#include "play/obstacles.h"

inline bool spawner_call_draws()
{
    std::srand(4242);
    int untouched = std::rand();
    std::srand(4242);
    obstacle_spawner_update();
    return std::rand() != untouched;
}
