/*
 * Random draws that reseed the platform generator before each value.
 */
#include "play/random.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

int random_draw()
{
    // The product wraps modulo 2^32.
    uint32_t seed = (uint32_t)std::clock() * (uint32_t)std::rand();
    std::srand(seed);
    return std::rand();
}

int random_int(int n)
{
    if (n < 1)
        n = 1;
    // A draw of 13 with n 6 gives 2.
    return random_draw() % n + 1;
}
