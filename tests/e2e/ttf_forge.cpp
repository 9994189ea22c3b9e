// Writes a TrueType font made by ttf_forge (tests/support/ttf_forge.h), for
// the end-to-end tests of hostile fonts:
//
//   ttf_forge <out> <units per em> <glyphs> <square> [header lies 0|1] [fan out] [grows after] [width]
//             [family] [carry in glyphs 0|1]
//
// Every glyph a square of <square> units, or <width> units wide and
// <square> tall (see TtfForgeSpec for the rest; <grows after> in pixels:
// 'E' hinted after 'N' that much taller; <family> the family name, "" or
// none for no name table).
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/ttf_forge.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s <out> <units per em> <glyphs> <square> [header lies] [fan out] [grows after] [width] "
                     "[family] [carry in glyphs]\n",
                     argv[0]);
        return 2;
    }
    TtfForgeSpec spec;
    spec.units_per_em = std::atoi(argv[2]);
    spec.glyphs = std::atoi(argv[3]);
    spec.square = std::atoi(argv[4]);
    spec.header_lies = argc > 5 && std::atoi(argv[5]) != 0;
    spec.fan_out = argc > 6 ? std::atoi(argv[6]) : 0;
    spec.grows_after = argc > 7 ? std::atoi(argv[7]) : 0;
    spec.width = argc > 8 ? std::atoi(argv[8]) : 0;
    spec.family = argc > 9 ? argv[9] : "";
    spec.carry_in_glyphs = argc > 10 && std::atoi(argv[10]) != 0;
    std::ofstream out(argv[1], std::ios::binary);
    out << ttf_forge(spec);
    out.close();
    return out ? 0 : 1;
}
