// OpenType fonts with CFF2 outlines made byte by byte, for the tests of
// fonts whose opening costs far more memory than their bytes. A CFF2 INDEX
// counts its entries in 32 bits, and FreeType 2.12 keeps two words (an
// offset and a pointer, 16 bytes) for every entry of a font's local Subrs
// when it opens the font, for each Font DICT anew, even when all the Font
// DICTs share one Private DICT and so one Subrs: an entry of that INDEX
// takes one byte of the file and font_dicts * 16 bytes of memory. One
// glyph, an empty one, so that a font that opens fits the game.
#pragma once

#include <cstdint>
#include <string>

#include "support/ttf_forge.h"

struct OtfForgeSpec {
    // Font DICTs, all of them naming the one Private DICT (FreeType reads at
    // most 256).
    int font_dicts = 256;
    // The entries of the Subrs INDEX that the Private DICT names, all empty
    // but the last.
    uint32_t subrs = 512 * 1024;
};

// What FreeType keeps for each entry of the Subrs, for each Font DICT.
constexpr int OTF_FORGE_SUBR_BYTES = 16;

namespace otf_forge_detail {

using ttf_forge_detail::be16;
using ttf_forge_detail::be32;

// A DICT operand: a 32-bit integer.
inline void operand(std::string& out, uint32_t v)
{
    out += '\x1D';
    be32(out, v);
}

// A CFF2 INDEX of the entries whose ends (offsets from 1) are given, in
// offsets of `bytes` bytes each, then the entries' data.
inline std::string cff2_index(uint32_t count, int bytes, const std::string& ends, const std::string& data)
{
    std::string out;
    be32(out, count);
    out += (char)bytes;
    out += ends;
    out += data;
    return out;
}

} // namespace otf_forge_detail

// The bytes of the font.
inline std::string otf_forge(const OtfForgeSpec& spec)
{
    using namespace otf_forge_detail;
    // The CFF2 table: header, Top DICT, the (empty) global Subrs, the one
    // glyph's charstring, FDSelect, the Font DICTs, the Private DICT and the
    // Subrs it names.
    const uint32_t header = 5, top_size = 3 * 5 + 1 + 2 + 2;
    const uint32_t charstrings_at = header + top_size + 4;
    const std::string charstrings = cff2_index(1, 1, "\x01\x03", "\x8B\x16"); // 0 hmoveto
    const uint32_t fd_select_at = charstrings_at + (uint32_t)charstrings.size();
    const std::string fd_select("\0\0", 2); // format 0: glyph 0 in Font DICT 0
    const uint32_t fd_array_at = fd_select_at + (uint32_t)fd_select.size();

    const uint32_t private_size = 5 + 1;
    const uint32_t font_dict_size = 5 + 5 + 1;
    const uint32_t fd_array_size = 4 + 1 + 2 * (uint32_t)(spec.font_dicts + 1) + font_dict_size * spec.font_dicts;
    const uint32_t private_at = fd_array_at + fd_array_size;
    std::string font_dict, ends;
    operand(font_dict, private_size), operand(font_dict, private_at), font_dict += '\x12'; // Private
    std::string font_dicts;
    for (int i = 0; i <= spec.font_dicts; ++i)
        be16(ends, 1 + font_dict_size * (uint32_t)i);
    for (int i = 0; i < spec.font_dicts; ++i)
        font_dicts += font_dict;
    const std::string fd_array = cff2_index((uint32_t)spec.font_dicts, 2, ends, font_dicts);

    std::string private_dict;
    operand(private_dict, private_size), private_dict += '\x13'; // Subrs, right after
    std::string subr_ends(spec.subrs, '\x01');
    subr_ends += '\x02';
    const std::string subrs = cff2_index(spec.subrs, 1, subr_ends, "\x0B");

    std::string cff2 = std::string("\x02\x00\x05", 3);
    be16(cff2, top_size);
    operand(cff2, charstrings_at), cff2 += '\x11';              // CharStrings
    operand(cff2, fd_array_at), cff2 += "\x0C\x24";             // FDArray
    operand(cff2, fd_select_at), cff2 += "\x0C\x25";            // FDSelect
    be32(cff2, 0);                                              // global Subrs: none
    cff2 += charstrings + fd_select + fd_array + private_dict + subrs;

    const int em = 1000;
    std::string head;
    be32(head, 0x00010000), be32(head, 0x00010000), be32(head, 0), be32(head, 0x5F0F3CF5);
    be16(head, 0x000B), be16(head, em);
    head += std::string(16, '\0'); // created, modified
    be16(head, 0), be16(head, 0), be16(head, em), be16(head, em);
    be16(head, 0), be16(head, 8), be16(head, 2), be16(head, 0), be16(head, 0);

    std::string hhea;
    be32(hhea, 0x00010000);
    be16(hhea, em), be16(hhea, 0), be16(hhea, 0), be16(hhea, em);
    hhea += std::string(20, '\0');
    be16(hhea, 0), be16(hhea, 1);
    std::string hmtx;
    be16(hmtx, em), be16(hmtx, 0);
    std::string maxp; // version 0.5, as CFF outlines have it
    be32(maxp, 0x00005000), be16(maxp, 1);

    // maxp last in the file too: nothing of the font lies past it.
    const struct {
        const char* tag;
        const std::string* bytes;
    } tables[] = {{"CFF2", &cff2}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx}, {"maxp", &maxp}};
    const uint32_t count = sizeof tables / sizeof tables[0];
    std::string font = "OTTO";
    be16(font, count);
    ttf_forge_detail::search_fields(font, count, 16);
    std::string data;
    for (const auto& t : tables) {
        font += t.tag;
        be32(font, 0); // checksum, which nothing reads
        be32(font, 12 + 16 * count + (uint32_t)data.size());
        be32(font, (uint32_t)t.bytes->size());
        data += *t.bytes;
        data += std::string((4 - data.size() % 4) % 4, '\0');
    }
    return font + data;
}
