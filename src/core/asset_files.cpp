/*
 * Checks through the virtual file system whether a name is a regular file no larger than
 * ASSET_MAX_BYTES.
 */
#include "core/asset_files.h"

#include <physfs.h>

bool asset_file_usable(const char* name)
{
    PHYSFS_Stat st;
    // A failed stat or a negative size also gives false.
    return PHYSFS_stat(name, &st) != 0 && st.filetype == PHYSFS_FILETYPE_REGULAR && st.filesize >= 0 &&
           st.filesize <= ASSET_MAX_BYTES;
}
