// What the game and its measuring program say to each other. The request,
// a memory file on the program's standard input: a FontMark, then for each
// font its pixel size (4 bytes), its length (8 bytes) and its bytes. The
// answer, on the program's standard output: one FontAnswer for each font,
// in order, each repeating the request's mark. Both sides are of one build:
// a program of another build speaks another form, and one that does not
// read the request cannot know its random half, so an answer with another
// mark is not read for a verdict.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/assets/font_glyphs.h"

struct FontMark {
    uint64_t form;    // FONT_MEASURING_FORM of the build that made the request
    uint64_t request; // random, made by the game for each request
};

struct FontAnswer {
    FontMark mark;
    FontMeasure measure;
};

// The edition of what the fields mean, counted up by hand when a meaning
// changes while the layout stays (a figure counted in another unit).
constexpr uint64_t FONT_MEASURING_EDITION = 1;

// What comes before each font's bytes in the request: its pixel size and
// its length.
constexpr size_t FONT_REQUEST_FONT_HEADER = sizeof(int32_t) + sizeof(int64_t);

// The form both sides speak: the edition, mixed with what the compiler knows
// of the layout (the records' sizes, the fields' places, the last verdict),
// so that a change of layout changes it without a hand's help.
constexpr uint64_t FONT_MEASURING_FORM = [] {
    const uint64_t parts[] = {
        FONT_MEASURING_EDITION,
        sizeof(FontMark),
        sizeof(FontAnswer),
        offsetof(FontAnswer, measure),
        sizeof(FontMeasure),
        offsetof(FontMeasure, verdict),
        offsetof(FontMeasure, glyph_w),
        offsetof(FontMeasure, glyph_h),
        offsetof(FontMeasure, pages),
        offsetof(FontMeasure, kerning),
        FONT_ANSWER_UNREADABLE,
        FONT_REQUEST_FONT_HEADER,
    };
    // FNV-1a, a whole word a step.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint64_t part : parts)
        hash = (hash ^ part) * 0x100000001b3ull;
    return hash;
}();
