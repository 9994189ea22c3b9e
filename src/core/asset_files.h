// The game's image and font files, looked up by name through the virtual
// file system. A file is opened only when it is a regular file (a FIFO would
// make the open wait for ever) of at most ASSET_MAX_BYTES; what the file
// holds is then checked by its kind: images against the image budget
// (image_budget.h, the window icon in window_icon.h), fonts by the measuring
// of their glyphs (font_check.h). Anything else loads as nothing, like a
// missing file. This header brings all of them in.
#pragma once

#include <cstdint>

#include "core/font_check.h"
#include "core/image_budget.h"
#include "core/window_icon.h"

// No picture or font of the game comes near this.
constexpr int64_t ASSET_MAX_BYTES = 64 * 1024 * 1024;

// Whether name is a regular file of the search path (no link, no FIFO, no
// directory, no device) of at most ASSET_MAX_BYTES.
bool asset_file_usable(const char* name);
