// The game's image and font files, looked up by name through the virtual
// file system. A file is opened only when it is a regular file (a FIFO would
// make the open wait for ever) of at most ASSET_MAX_BYTES; what the file
// holds is then checked by its kind: images against the image budget
// (image_budget.h, the window icon in window_icon.h), fonts by the measuring
// of their glyphs (font_check.h). Anything else loads as nothing, like a
// missing file. This header brings all of them in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/assets/font_check.h"
#include "core/assets/image_budget.h"
#include "core/assets/window_icon.h"

// No picture or font of the game comes near this.
constexpr int64_t ASSET_MAX_BYTES = 64 * 1024 * 1024;

// The folder of the game's fonts, in the search path.
constexpr const char* ASSET_FONT_FOLDER = "fonts";

// Why a file of the search path is not opened as an asset.
enum AssetFileFault {
    ASSET_FILE_USABLE,
    ASSET_FILE_MISSING,     // no folder of the search path holds it
    ASSET_FILE_NOT_REGULAR, // a FIFO, a directory, a device
    ASSET_FILE_TOO_LARGE,   // more than ASSET_MAX_BYTES
    ASSET_FILE_UNREADABLE,  // it could not be looked at or read
    ASSET_FILE_LINK,        // a symbolic link, which the search path does not follow, and nothing else of the name
};

// What the search path tells of name, without opening it: usable, or the
// fault that keeps it from being opened. A file it finds usable can still
// fail to be read (ASSET_FILE_UNREADABLE is then its reader's to say).
AssetFileFault asset_file_fault(const char* name);

// Whether name is a regular file of the search path (no link, no FIFO, no
// directory, no device) of at most ASSET_MAX_BYTES.
bool asset_file_usable(const char* name);

// The folder of the search path that holds name, for the lines that name a
// file: the one the game reads it from, or else the one that holds it as a
// symbolic link; null when none does.
const char* asset_file_folder(const char* name);

// The fault as the game's lines give it, such as "no such file" or "larger
// than 64 MiB", into at (snprintf's result); nothing for a usable file.
int asset_file_fault_say(char* at, size_t room, AssetFileFault fault);
