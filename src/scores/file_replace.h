// Replacing a file whole or not at all.
//
// The new bytes go into a new file of the write's own in the same folder,
// every write, the sync and the close checked, which is then renamed over
// the file, keeping the old file's mode. The new file has no name while it
// is written (O_TMPFILE) and gets one of its own, ".<name>.<random hex>.new",
// made so that it never replaces anything, only once it is whole; where the
// file system makes no unnamed files it is made under such a name from the
// start, exclusively and never through a link. The folder is synced after
// the rename. So no other writer can reach
// it, and nothing this did not make is ever removed or replaced: the only
// name ever removed is a write's own new file when that write fails.
//
// A write that fails (a full disk) or is killed leaves the name as it was,
// or free. A killed write leaves nothing behind where the file system makes
// unnamed files (ext4, xfs, btrfs, tmpfs), short of a kill in the instant
// between naming the whole file and renaming it; where it makes none, each
// write killed before it is done leaves its cut file under its own name,
// which stays.
//
// Only a regular file (or a link to one) is replaced, and a free name gets
// a new one. Through a link to a regular file, the file it leads to is
// replaced (its new file goes beside it) and the link stays. Anything else
// at the name (a FIFO, a device, a socket, a directory, a link to one of
// them or to nowhere) is never opened for long, never waited on and stays
// as it is.
#pragma once

#include <cstddef>

// The error of a write refused because something that is no regular file
// stands at the name; it lies outside the range of errno's values.
constexpr int FILE_REPLACE_NOT_REGULAR = -1;

// Replaces the file at name with the size bytes at bytes, whole or not at
// all. False when the name holds what it held before, or is still free, and
// *error then gets the errno that stopped the write, or
// FILE_REPLACE_NOT_REGULAR.
//
// True when the name holds just these bytes. After the rename the folder is
// synced too, so that the new file outlasts a crash; *error gets 0, or the
// errno of a folder that could not be synced (one that may not be read, an
// I/O error). Such a write still counts as done, as the new content is in
// place and nothing can take it back; only its durability is not assured,
// which the caller may want to say.
bool file_replace(const char* name, const void* bytes, size_t size, int* error);

// What an error of file_replace says: strerror's text, or "not a regular
// file" for FILE_REPLACE_NOT_REGULAR.
const char* file_replace_error_text(int error);

// For the tests: makes every write take the way it takes where the folder's
// file system refuses files without a name, the new file named from the
// start. Returns the setting before.
bool file_replace_unnamed_refuse(bool refuse);
