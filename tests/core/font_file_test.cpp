// The hinting programs taken out of a font's bytes before it is measured
// and loaded: whatever the table directory holds, FreeType finds no font
// program, no control value program and no glyph program size, so it lays
// the glyphs out with its auto-hinter (unless it classes the font as
// tricky, which the measuring refuses); anything but one TrueType or
// OpenType font is refused untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/assets/font_file.h"

namespace {

void be32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(v >> shift & 0xFF);
}

struct Table {
    const char* tag;
    uint32_t length; // as the directory claims it
};

// A font's offset table and directory, then for each table 32 bytes of
// 0x11 (a maxp of version maxp_version where the tag is "maxp").
std::string font_with(uint32_t kind, const std::vector<Table>& tables, uint32_t maxp_version = 0x00010000)
{
    std::string out;
    be32(out, kind);
    out += char(0), out += char(tables.size());
    out += std::string(6, '\0');
    uint32_t at = 12 + 16 * (uint32_t)tables.size();
    for (const Table& t : tables) {
        out += t.tag;
        be32(out, 0), be32(out, at), be32(out, t.length);
        at += 32;
    }
    for (const Table& t : tables) {
        std::string body(32, '\x11');
        if (std::string(t.tag) == "maxp") {
            std::string version;
            be32(version, maxp_version);
            body.replace(0, 4, version);
        }
        out += body;
    }
    return out;
}

std::vector<std::string> tags_of(const std::string& font)
{
    std::vector<std::string> tags;
    const int n = (unsigned char)font[5];
    for (int i = 0; i < n; ++i)
        tags.push_back(font.substr(12 + 16 * i, 4));
    return tags;
}

TEST(FontFileTest, HintingProgramsAreTakenOutWhateverTheDirectoryHolds)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool stripped;
        std::vector<std::string> tags_after;
        bool maxp_cleared = true; // false: a maxp too early to hold a glyph program size, left whole
    };
    const Case cases[] = {
        {"a TrueType font", font_with(0x00010000, {{"cvt ", 32}, {"fpgm", 32}, {"maxp", 32}, {"prep", 32}}), true,
         {"_vt ", "_pgm", "maxp", "_rep"}},
        {"an OpenType font", font_with(0x4F54544F, {{"CFF ", 32}, {"maxp", 32}}), true, {"CFF ", "maxp"}},
        {"an Apple TrueType font", font_with(0x74727565, {{"fpgm", 32}, {"maxp", 32}}), true, {"_pgm", "maxp"}},
        {"the same program twice", font_with(0x00010000, {{"fpgm", 32}, {"fpgm", 32}, {"maxp", 32}}), true,
         {"_pgm", "_pgm", "maxp"}},
        {"a maxp whose length claims less than its version holds",
         font_with(0x00010000, {{"maxp", 6}, {"prep", 32}}), true, {"maxp", "_rep"}},
        {"an OpenType font whose maxp of version 0.5 ends where another table starts",
         font_with(0x4F54544F, {{"CFF ", 32}, {"maxp", 6}}, 0x00005000), true, {"CFF ", "maxp"}, false},
        {"a collection", font_with(0x74746366, {{"fpgm", 32}}), false, {}},
        {"a web font", font_with(0x774F4646, {{"fpgm", 32}}), false, {}},
        {"a directory past the end", font_with(0x00010000, {{"fpgm", 32}}).substr(0, 20), false, {}},
        {"nothing", std::string(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        EXPECT_EQ(font_hinting_strip(reinterpret_cast<unsigned char*>(bytes.data()), (int64_t)bytes.size()),
                  c.stripped);
        if (!c.stripped) {
            EXPECT_EQ(bytes, c.bytes) << "a refused font is left as it was";
            continue;
        }
        EXPECT_EQ(tags_of(bytes), c.tags_after);
        // Every maxp that can say it says its glyph programs take no room.
        for (size_t i = 0; i < c.tags_after.size(); ++i) {
            if (c.tags_after[i] != "maxp")
                continue;
            const size_t at = 12 + 16 * c.tags_after.size() + 32 * i;
            EXPECT_EQ(bytes.substr(at + 26, 2), c.maxp_cleared ? std::string(2, '\0') : c.bytes.substr(at + 26, 2));
            EXPECT_EQ(bytes.substr(at, 26), c.bytes.substr(at, 26)) << "the rest of maxp is untouched";
        }
    }
}

} // namespace
