#include "core/assets/asset_files.h"

#include <physfs.h>

#include <cstdio>

AssetFileFault asset_file_fault(const char* name)
{
    PHYSFS_Stat st;
    if (PHYSFS_stat(name, &st) == 0)
        return PHYSFS_getLastErrorCode() == PHYSFS_ERR_NOT_FOUND ? ASSET_FILE_MISSING : ASSET_FILE_UNREADABLE;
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
    }
    return std::snprintf(at, room, "%s", "");
}
