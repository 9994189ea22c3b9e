#include "scores/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A new file's own name: ".<file name>.<random hex digits>.new", the digits
// from the kernel's random source. The file name in it is cut short where
// the whole would pass a folder entry's limit.
static const int FRESH_NAME_DIGITS = 16; // a 64-bit number
static const char* const FRESH_NAME_FORMAT = ".%.*s.%0*llx.new";
// Room for the three dots and "new" of the format, and a byte to spare.
static const int FRESH_NAME_BASE_MAX = NAME_MAX - FRESH_NAME_DIGITS - static_cast<int>(sizeof "...new");

// Fresh names to try before a write gives up: another one is taken only
// when a name is already in use, which a random part makes all but unheard of.
static const int FRESH_NAME_TRIES = 8;

// Set only by the tests (file_replace_unnamed_refuse): writes go the way they
// go where the file system refuses files without a name.
static bool unnamed_refused = false;

// Where a write goes: the name itself, or the regular file a link at the
// name leads to.
struct FileReplaceTarget {
    char path[PATH_MAX];
    bool replaces; // a file is there, and mode is its mode
    mode_t mode;
};

// Why nothing could be opened for writing at name, where the open said
// opened_error: something there that is no regular file (a FIFO without a
// reader refuses the open, a directory says EISDIR), or the open's own error.
static int file_replace_open_error(const char* name, int opened_error)
{
    struct stat st;
    if (stat(name, &st) == 0)
        return S_ISREG(st.st_mode) ? opened_error : FILE_REPLACE_NOT_REGULAR;
    return opened_error;
}

// Finds the file that a write of name replaces, or that it creates where the
// name is free. False when nothing may be written there, with the reason in
// *error: something that is no regular file (a FIFO without a reader refuses
// the non-blocking open; one with a reader, a device or a directory is closed
// unwritten), a link to nowhere (never written through), a file that may not
// be written.
static bool file_replace_target_find(const char* name, FileReplaceTarget* target, int* error)
{
    if (std::strlen(name) >= sizeof target->path) {
        *error = ENAMETOOLONG;
        return false;
    }
    struct stat at;
    const bool linked = lstat(name, &at) == 0 && S_ISLNK(at.st_mode);
    int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && linked) {
            *error = FILE_REPLACE_NOT_REGULAR;
            return false;
        }
        if (errno != ENOENT) {
            *error = file_replace_open_error(name, errno);
            return false;
        }
        std::strcpy(target->path, name);
        target->replaces = false;
        return true;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) {
        *error = FILE_REPLACE_NOT_REGULAR;
        return false;
    }
    target->replaces = true;
    target->mode = st.st_mode & 07777;
    if (!linked) {
        std::strcpy(target->path, name);
        return true;
    }
    // The file the link leads to, the one that was just opened.
    if (realpath(name, target->path) == nullptr) {
        *error = errno;
        return false;
    }
    struct stat resolved;
    if (stat(target->path, &resolved) != 0) {
        *error = errno;
        return false;
    }
    if (resolved.st_dev != st.st_dev || resolved.st_ino != st.st_ino) {
        *error = EAGAIN; // the link was changed while it was followed
        return false;
    }
    return true;
}

static bool file_replace_write_all(int fd, const char* bytes, size_t size, int* error)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes a name of its own for a new file beside the file base names.
static bool file_replace_fresh_name(const char* base, char* fresh, size_t size, int* error)
{
    uint64_t random = 0;
    ssize_t got;
    do
        got = getrandom(&random, sizeof random, 0);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof random)) {
        *error = got < 0 ? errno : EIO;
        return false;
    }
    const int length = std::snprintf(fresh, size, FRESH_NAME_FORMAT, FRESH_NAME_BASE_MAX, base, FRESH_NAME_DIGITS,
                                     static_cast<unsigned long long>(random));
    if (length <= 0 || static_cast<size_t>(length) >= size) {
        *error = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Opens the folder a file lies in (O_PATH: it is only named from), and
// points *base at the file's name in it.
static int file_replace_folder_open(const char* path, const char** base)
{
    const char* slash = std::strrchr(path, '/');
    *base = slash != nullptr ? slash + 1 : path;
    if (slash == nullptr)
        return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    char folder[PATH_MAX];
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    return open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Puts the bytes into a new file that nothing else can reach yet, with the
// mode of the file it replaces, and syncs them.
static bool file_replace_fill(int fd, const FileReplaceTarget* target, const char* bytes, size_t size, int* error)
{
    if (target->replaces)
        fchmod(fd, target->mode); // best effort: the new file keeps the old one's mode
    if (!file_replace_write_all(fd, bytes, size, error))
        return false;
    if (fsync(fd) != 0) {
        *error = errno;
        return false;
    }
    return true;
}

// Syncs the folder, so that the rename in it outlasts a crash: through a
// descriptor of its own, read-only, as one opened O_PATH cannot be synced.
// Gives 0, or the errno that stopped it (a folder that may not be read).
static int file_replace_folder_sync(int folder)
{
    int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

enum FileReplaceWrite {
    FILE_REPLACE_WRITTEN, // whole, synced, closed, under the name in fresh
    FILE_REPLACE_FAILED,  // nothing left behind; *error says why
    FILE_REPLACE_REFUSED, // no file without a name here: nothing done
};

// The new file made without a name (O_TMPFILE), so that a writer that dies
// or fails before it is whole leaves nothing, and no other writer can reach
// it; once whole it is given a name of its own, which fails rather than
// replace anything there. Refused whenever the unnamed file cannot be made
// (a file system without them says EOPNOTSUPP or EISDIR; whatever else
// stops it stops the named way too), or cannot be named for want of /proc.
static FileReplaceWrite file_replace_write_unnamed(int folder, const char* base, const FileReplaceTarget* target,
                                                   const char* bytes, size_t size, char* fresh, size_t fresh_size,
                                                   int* error)
{
    if (unnamed_refused)
        return FILE_REPLACE_REFUSED;
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return FILE_REPLACE_REFUSED;
    FileReplaceWrite result = FILE_REPLACE_FAILED;
    if (file_replace_fill(fd, target, bytes, size, error)) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        *error = EEXIST; // should every fresh name be taken
        for (int i = 0; i < FRESH_NAME_TRIES && result == FILE_REPLACE_FAILED; ++i) {
            if (!file_replace_fresh_name(base, fresh, fresh_size, error))
                break;
            if (linkat(AT_FDCWD, self, folder, fresh, AT_SYMLINK_FOLLOW) == 0)
                result = FILE_REPLACE_WRITTEN;
            else if (errno == ENOENT)
                result = FILE_REPLACE_REFUSED; // no /proc to name it through
            else if (errno != EEXIST) {
                *error = errno;
                break;
            }
        }
    }
    if (close(fd) != 0 && result == FILE_REPLACE_WRITTEN) {
        *error = errno;
        unlinkat(folder, fresh, 0);
        result = FILE_REPLACE_FAILED;
    }
    return result;
}

// The new file made under a name of its own from the start, exclusively and
// never through a link. A writer that fails takes away the name it made; one
// killed before it is done leaves that file behind.
static FileReplaceWrite file_replace_write_named(int folder, const char* base, const FileReplaceTarget* target,
                                                 const char* bytes, size_t size, char* fresh, size_t fresh_size,
                                                 int* error)
{
    int fd = -1;
    *error = EEXIST; // should every fresh name be taken
    for (int i = 0; i < FRESH_NAME_TRIES && fd < 0; ++i) {
        if (!file_replace_fresh_name(base, fresh, fresh_size, error))
            return FILE_REPLACE_FAILED;
        fd = openat(folder, fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            *error = errno;
            return FILE_REPLACE_FAILED;
        }
    }
    if (fd < 0)
        return FILE_REPLACE_FAILED;
    bool written = file_replace_fill(fd, target, bytes, size, error);
    if (close(fd) != 0 && written) {
        *error = errno;
        written = false;
    }
    if (!written) {
        unlinkat(folder, fresh, 0);
        return FILE_REPLACE_FAILED;
    }
    return FILE_REPLACE_WRITTEN;
}

bool file_replace(const char* name, const void* bytes, size_t size, int* error)
{
    FileReplaceTarget target;
    if (!file_replace_target_find(name, &target, error))
        return false;
    const char* base = nullptr;
    int folder = file_replace_folder_open(target.path, &base);
    if (folder < 0) {
        *error = errno;
        return false;
    }
    const char* const content = static_cast<const char*>(bytes);
    char fresh[NAME_MAX + 1];
    FileReplaceWrite made =
        file_replace_write_unnamed(folder, base, &target, content, size, fresh, sizeof fresh, error);
    if (made == FILE_REPLACE_REFUSED)
        made = file_replace_write_named(folder, base, &target, content, size, fresh, sizeof fresh, error);
    bool replaced = false;
    if (made == FILE_REPLACE_WRITTEN) {
        replaced = renameat(folder, fresh, folder, base) == 0;
        if (replaced) {
            *error = file_replace_folder_sync(folder);
        } else {
            *error = errno;
            unlinkat(folder, fresh, 0);
        }
    }
    close(folder);
    return replaced;
}

const char* file_replace_error_text(int error)
{
    return error == FILE_REPLACE_NOT_REGULAR ? "not a regular file" : std::strerror(error);
}

bool file_replace_unnamed_refuse(bool refuse)
{
    const bool before = unnamed_refused;
    unnamed_refused = refuse;
    return before;
}
