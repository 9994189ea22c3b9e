// Numbers stored most significant byte first, as font and image files keep
// them.
#pragma once

#include <cstdint>

inline uint32_t be16_read(const unsigned char* p)
{
    return (uint32_t)p[0] << 8 | (uint32_t)p[1];
}

inline uint32_t be32_read(const unsigned char* p)
{
    return be16_read(p) << 16 | be16_read(p + 2);
}
