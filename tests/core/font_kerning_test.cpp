// What one kerning lookup costs FreeType, read from a kern table's own
// structure as FreeType 2.12 reads it: forged tables where a reading that
// trusts the table, or leaves out one of FreeType's own rules, counts
// another figure than the subtables FreeType walks and the pairs it really
// compares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assets/font_glyphs.h"
#include "support/ttf_forge.h"

namespace {

using namespace ttf_forge_detail;

int64_t cost_of(const std::string& kern)
{
    return font_kerning_cost(reinterpret_cast<const unsigned char*>(kern.data()), kern.size());
}

TEST(FontKerningTest, ALookupCostsWhatFreeTypeWalksAndCompares)
{
    // Every subtable kept is walked; one searched by halves takes a step for
    // each halving, one searched pair by pair compares each pair and ends
    // where the processor cannot foresee.
    const auto halves = [](int64_t steps) { return FONT_KERNING_SUBTABLE_PS + steps * FONT_KERNING_STEP_PS; };
    const auto by_pairs = [](int64_t pairs) {
        return FONT_KERNING_SUBTABLE_PS + pairs * FONT_KERNING_PAIR_PS + FONT_KERNING_PAIRS_END_PS;
    };
    const int64_t walked = FONT_KERNING_SUBTABLE_PS;
    const std::string ordered = kern_subtable(1000, KERN_ASCENDING);   // 10 pairs by halves
    const std::string unordered = kern_subtable(1000, KERN_DESCENDING); // 1000 pair by pair
    const std::string small = kern_subtable(100, KERN_DESCENDING);
    struct Case {
        const char* what;
        std::string kern;
        int64_t cost;
    };
    const Case cases[] = {
        {"no table", "", 0},
        {"a table cut inside its header", kern_table({ordered}).substr(0, 3), 0},
        {"ascending keys: by halves", kern_table({ordered}), halves(10)},
        {"descending keys: pair by pair", kern_table({unordered}), by_pairs(1000)},
        {"equal keys count as in order", kern_table({kern_subtable(1000, KERN_EQUAL)}), halves(10)},
        {"in order but for the last key", kern_table({kern_subtable(1000, KERN_LAST_SMALLER)}), by_pairs(1000)},
        {"one pair", kern_table({kern_subtable(1, KERN_ASCENDING)}), halves(1)},
        {"subtables add up", kern_table({ordered, unordered, ordered}), 2 * halves(10) + by_pairs(1000)},
        {"33 subtables: FreeType keeps 32", kern_table(std::vector<std::string>(33, small)), 32 * by_pairs(100)},
        {"a table claiming none of its subtables", kern_table({unordered}, 0), 0},
        {"a subtable of length 14 ends the walk",
         kern_table({ordered, kern_subtable(0, KERN_ASCENDING), unordered}), halves(10)},
        {"other formats, vertical and minimum values are skipped",
         kern_table({kern_subtable(1000, KERN_DESCENDING, 0x0101), kern_subtable(1000, KERN_DESCENDING, 0x0201),
                     kern_subtable(1000, KERN_DESCENDING, 0x0000), kern_subtable(1000, KERN_DESCENDING, 0x0003),
                     small}),
         4 * walked + by_pairs(100)},
        {"cross-stream and overriding subtables are searched",
         kern_table({kern_subtable(1000, KERN_DESCENDING, 0x0005), kern_subtable(1000, KERN_DESCENDING, 0x0009)}),
         2 * by_pairs(1000)},
        // 11000 pairs are 66014 bytes, a length of 478: 77 pairs.
        {"a length that wraps, pair by pair", kern_table({kern_subtable(11000, KERN_DESCENDING)}), by_pairs(77)},
        // 18694 pairs (Open Sans) are 112178 bytes, a length of 46642: 7771
        // pairs, 13 by halves.
        {"a length that wraps, by halves", kern_table({kern_subtable(18694, KERN_ASCENDING)}), halves(13)},
        {"a count larger than the subtable holds", kern_table({kern_subtable(100, KERN_DESCENDING, 1, 1000)}),
         by_pairs(100)},
        {"a table cut inside its pairs", kern_table({small}).substr(0, 4 + 14 + 6 * 50 + 3), by_pairs(50)},
        {"a table cut inside a subtable's format header: walked, not searched", kern_table({small}).substr(0, 4 + 10),
         walked},
        {"a table cut inside the next subtable's header", kern_table({small, small}).substr(0, 4 + 614 + 5),
         by_pairs(100)},
        {"32 subtables of 10920 pairs, out of order",
         kern_table(std::vector<std::string>(32, kern_subtable(10920, KERN_DESCENDING))), 32 * by_pairs(10920)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cost_of(c.kern), c.cost);
    }
}

} // namespace
