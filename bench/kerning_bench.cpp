// What one kerning lookup costs FreeType (FT_Get_Kerning, as the game
// library calls it at every drawing of a text), timed on forged kern tables
// and on font files, beside the cost the measuring counts for them
// (font_kerning_cost, in picoseconds).
//
//   kerning_bench [FONT...]
//
// Forged fonts (tests/support/ttf_forge.h): one subtable out of order of
// 100 to 3200 pairs, searched pair by pair; 1 to 32 ordered subtables of
// 10920 pairs, each searched by halves in 14 steps. Each is timed at its
// dearest lookup, a pair of glyphs that no subtable holds: a lookup
// searches every subtable to its end. A straight line fitted through each
// family gives a pair's and a step's cost. Then the forged fonts at and
// around the bound, and the fonts named, are timed at the dearest of a few
// pairs, with their verdict. Run it pinned to one quiet core
// (`taskset -c 3 build-bench/bench/kerning_bench`): each figure is the
// least of many rounds of many lookups.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/assets/font_glyphs.h"
#include "support/ttf_forge.h"

namespace {

constexpr int PIXEL_SIZE = 25;
constexpr double ROUND_NS = 2.5e5;
constexpr int ROUNDS = 200;
constexpr int FULL = 10920;

using Clock = std::chrono::steady_clock;

// The least time, in ns, of one lookup of left and right in face.
double lookup_ns(FT_Face face, FT_UInt left, FT_UInt right)
{
    // Rounds of about ROUND_NS each, sized by a first round of 100.
    int lookups = 100;
    double least = 1e30;
    for (int r = 0; r <= ROUNDS; ++r) {
        FT_Vector sum = {0, 0};
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < lookups; ++i) {
            FT_Vector delta;
            FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta);
            sum.x += delta.x;
        }
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / lookups;
        // Kept, so that the loop is not taken away.
        if (sum.x == 1)
            std::printf(" ");
        if (r == 0)
            lookups = std::max(1, (int)(ROUND_NS / ns));
        else
            least = std::min(least, ns);
    }
    return least;
}

struct Timed {
    double ns;             // the dearest lookup's time
    FontMeasure measure;   // the measuring's cost and verdict
    bool read;
};

// The dearest of a few lookups in the font of bytes: glyph pairs at either
// end of the glyphs and between.
Timed font_timed(FT_Library library, const std::string& bytes)
{
    Timed timed = {0, {}, false};
    FT_Face face;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), (FT_Long)bytes.size(), 0,
                           &face) != 0)
        return timed;
    FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
    const FT_UInt last = (FT_UInt)std::max<FT_Long>(face->num_glyphs - 1, 0);
    const FT_UInt pairs[][2] = {{0, 0}, {1, 2}, {last / 2, last / 2 + 1}, {last, last}, {last, 0}};
    for (const auto& pair : pairs)
        timed.ns = std::max(timed.ns, lookup_ns(face, pair[0], pair[1]));
    FT_Done_Face(face);
    timed.measure = font_glyphs_measure(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                        PIXEL_SIZE);
    timed.read = true;
    return timed;
}

// A font of small glyphs and that kern table.
std::string kerned(const std::string& kern)
{
    TtfForgeSpec spec;
    spec.units_per_em = PIXEL_SIZE;
    spec.square = 10;
    spec.kern = kern;
    return ttf_forge(spec);
}

// A kern table of n subtables of pairs each, under coverage.
std::string subtables(int n, int pairs, ttf_forge_detail::KernOrder order, uint16_t coverage = 1)
{
    using namespace ttf_forge_detail;
    return kern_table(std::vector<std::string>((size_t)n, kern_subtable(pairs, order, coverage)));
}

struct Line {
    double slope, at_0;
};

// The least-squares line through (x, y).
Line line_fitted(const std::vector<double>& x, const std::vector<double>& y)
{
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i] / (double)x.size(), my += y[i] / (double)y.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
    return {sxy / sxx, my - sxy / sxx * mx};
}

const char* verdict_name(FontVerdict v)
{
    return v == FONT_FITS ? "fits" : v == FONT_KERNING_TOO_SLOW ? "refused (kerning)" : "refused (other)";
}

void row(const char* what, const Timed& t)
{
    std::printf("%-52s %9.1f ns  counted %9lld ps  %s\n", what, t.ns, (long long)t.measure.kerning,
                verdict_name(t.measure.verdict));
}

} // namespace

int main(int argc, char** argv)
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "FreeType did not start\n");
        return 1;
    }
    char what[96];

    using namespace ttf_forge_detail;
    // A lookup with no kern table: what every lookup costs.
    const double base_ns = font_timed(library, kerned("")).ns;
    std::printf("no kern table: %.1f ns\n", base_ns);
    // The line of a family's dearest lookups against x.
    const auto family = [&](const char* title, std::initializer_list<int> xs, auto kern_of, auto what_of) {
        std::printf("%s:\n", title);
        std::vector<double> x, y;
        for (int n : xs) {
            const Timed t = font_timed(library, kerned(kern_of(n)));
            std::snprintf(what, sizeof what, "  %s", what_of(n).c_str());
            row(what, t);
            x.push_back(n), y.push_back(t.ns);
        }
        return line_fitted(x, y);
    };
    const int by_halves = std::bit_width(0u + FULL);
    const Line by_pairs = family(
        "one subtable out of order, pair by pair", {100, 200, 400, 800, 1600, 3200},
        [](int n) { return subtables(1, n, KERN_DESCENDING); },
        [](int n) { return std::to_string(n) + " pairs"; });
    const double ordered_ns = family(
        "ordered subtables of 10920 pairs, by halves (14 steps each)", {1, 2, 4, 8, 16, 32},
        [](int n) { return subtables(n, FULL, KERN_ASCENDING); },
        [](int n) { return std::to_string(n) + " subtables"; }).slope;
    const double few_ns = family(
        "subtables of 8 pairs out of order", {1, 2, 4, 8, 16, 32},
        [](int n) { return subtables(n, 8, KERN_DESCENDING); },
        [](int n) { return std::to_string(n) + " subtables"; }).slope;
    const double skipped_ns = family(
        "vertical subtables of 8 pairs, skipped", {1, 2, 4, 8, 16, 32},
        [](int n) { return subtables(n, 8, KERN_DESCENDING, 0x0000); },
        [](int n) { return std::to_string(n) + " subtables"; }).slope;
    // A subtable of 8 pairs ends where the processor foresees it; one of
    // hundreds does not.
    const double pair_ns = by_pairs.slope;
    const double subtable_ns = few_ns - 8 * pair_ns;
    const double end_ns = by_pairs.at_0 - base_ns - subtable_ns;
    const double step_ns = (ordered_ns - subtable_ns) / by_halves;
    std::printf("fitted: a pair compared %.3f ns, a step by halves %.3f ns (ratio %.2f), a subtable walked %.3f "
                "ns (one skipped %.3f ns), the end of a search pair by pair %.3f ns\n\n",
                pair_ns, step_ns, step_ns / pair_ns, subtable_ns, skipped_ns, end_ns);

    // At and around the bound, in both kinds, and the shapes between.
    const int64_t walk = FONT_KERNING_SUBTABLE_PS + FONT_KERNING_PAIRS_END_PS;
    const int at_pairs = (int)((FONT_KERNING_MAX_PS - walk) / FONT_KERNING_PAIR_PS);
    const int at_subtables = (int)(FONT_KERNING_MAX_PS / (FONT_KERNING_SUBTABLE_PS + by_halves * FONT_KERNING_STEP_PS));
    const int at_32 = (int)((FONT_KERNING_MAX_PS / 32 - walk) / FONT_KERNING_PAIR_PS);
    std::printf("bound %lld ps a lookup (a pair %lld ps, a step %lld ps, a subtable %lld ps, an end %lld ps)\n",
                (long long)FONT_KERNING_MAX_PS, (long long)FONT_KERNING_PAIR_PS, (long long)FONT_KERNING_STEP_PS,
                (long long)FONT_KERNING_SUBTABLE_PS, (long long)FONT_KERNING_PAIRS_END_PS);
    struct Forged {
        int subtables, pairs;
        bool ordered;
    };
    const Forged forged[] = {
        {1, at_pairs, false},
        {1, at_pairs + 1, false},
        {at_subtables, FULL, true},
        {at_subtables + 1, FULL, true},
        {32, at_32, false},
        {32, at_32 + 1, false},
        {1, 306, false},
        {32, FULL, false},
    };
    for (const Forged& f : forged) {
        std::snprintf(what, sizeof what, "%d subtable%s of %d pairs %s", f.subtables, f.subtables > 1 ? "s" : "",
                      f.pairs, f.ordered ? "in order" : "out of order");
        row(what, font_timed(library, kerned(subtables(f.subtables, f.pairs,
                                                           f.ordered ? KERN_ASCENDING : KERN_DESCENDING))));
    }
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        std::string bytes;
        if (file != nullptr) {
            char block[65536];
            for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
                bytes.append(block, n);
            std::fclose(file);
        }
        const Timed t = font_timed(library, bytes);
        if (t.read)
            row(argv[i], t);
        else
            std::printf("%-52s not read\n", argv[i]);
    }
    FT_Done_FreeType(library);
    return 0;
}
