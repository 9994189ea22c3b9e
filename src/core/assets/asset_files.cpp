#include "core/assets/asset_files.h"

#include <physfs.h>

#include <cstdio>

// The folder of the search path that holds name as a symbolic link, looked
// up with the links seen as links (a look at a link sees the link itself,
// and nothing is opened through it); null when name is no link there.
static const char* link_folder(const char* name)
{
    const int permitted = PHYSFS_symbolicLinksPermitted();
    PHYSFS_permitSymbolicLinks(1);
    PHYSFS_Stat st;
    const bool link = PHYSFS_stat(name, &st) != 0 && st.filetype == PHYSFS_FILETYPE_SYMLINK;
    const char* folder = link ? PHYSFS_getRealDir(name) : nullptr;
    PHYSFS_permitSymbolicLinks(permitted);
    return folder;
}

AssetFileFault asset_file_fault(const char* name)
{
    PHYSFS_Stat st;
    if (PHYSFS_stat(name, &st) == 0) {
        // A link is passed over as if no file were there; with nothing
        // else of the name after it, the look ends at the link (its own
        // error) or at the folders after it (not found).
        const PHYSFS_ErrorCode error = PHYSFS_getLastErrorCode();
        if ((error == PHYSFS_ERR_NOT_FOUND || error == PHYSFS_ERR_SYMLINK_FORBIDDEN) && link_folder(name) != nullptr)
            return ASSET_FILE_LINK;
        return error == PHYSFS_ERR_NOT_FOUND ? ASSET_FILE_MISSING : ASSET_FILE_UNREADABLE;
    }
    if (st.filetype != PHYSFS_FILETYPE_REGULAR)
        return ASSET_FILE_NOT_REGULAR;
    if (st.filesize < 0)
        return ASSET_FILE_UNREADABLE;
    return st.filesize <= ASSET_MAX_BYTES ? ASSET_FILE_USABLE : ASSET_FILE_TOO_LARGE;
}

bool asset_file_usable(const char* name)
{
    return asset_file_fault(name) == ASSET_FILE_USABLE;
}

const char* asset_file_folder(const char* name)
{
    const char* folder = PHYSFS_getRealDir(name);
    return folder != nullptr ? folder : link_folder(name);
}

int asset_file_fault_say(char* at, size_t room, AssetFileFault fault)
{
    switch (fault) {
    case ASSET_FILE_USABLE:
        break;
    case ASSET_FILE_MISSING:
        return std::snprintf(at, room, "no such file");
    case ASSET_FILE_NOT_REGULAR:
        return std::snprintf(at, room, "not a regular file");
    case ASSET_FILE_TOO_LARGE:
        return std::snprintf(at, room, "larger than %lld MiB", (long long)(ASSET_MAX_BYTES >> 20));
    case ASSET_FILE_UNREADABLE:
        return std::snprintf(at, room, "could not be read");
    case ASSET_FILE_LINK:
        return std::snprintf(at, room, "a symbolic link, which the game does not follow");
    }
    return std::snprintf(at, room, "%s", "");
}
