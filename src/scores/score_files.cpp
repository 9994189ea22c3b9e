#include "scores/score_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

char* high_scores_text = nullptr;
char* scores_text = nullptr;

static const char* const HIGH_SCORES_FILE = "highscores.database";
static const char* const SCORES_FILE = "scores.database";

// A real table is 200 bytes: no more than this is read of a file, the rest
// is ignored.
static const size_t SCORE_FILE_MAX_BYTES = 64 * 1024;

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

// Set only by the tests (score_files_unnamed_refuse): writes go the way they
// go where the file system refuses files without a name.
static bool unnamed_refused = false;

// Keeps fd when it is a regular file; closes it and gives -1 otherwise (or
// when fd is -1 already).
static int score_file_keep_regular(int fd)
{
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens a score file for reading without ever waiting on it: a FIFO opened
// without blocking has no writer to wait for. *missing tells whether nothing
// stands at the name (ENOENT, a link to nowhere too); a file that is there
// but cannot be opened (no permission, a link loop, no descriptor left) is
// not missing. What is not a regular file gives -1.
static int score_file_open_read(const char* name, bool* missing)
{
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    *missing = fd < 0 && errno == ENOENT;
    return score_file_keep_regular(fd);
}

// Where a score file is written: the name itself, or the regular file a link
// at the name leads to.
struct ScoreFileTarget {
    char path[PATH_MAX];
    bool replaces; // a file is there, and mode is its mode
    mode_t mode;
};

// Finds the file that a write of name replaces, or that it creates where the
// name is free. False when nothing may be written there: something that is
// no regular file (a FIFO without a reader refuses the non-blocking open;
// one with a reader, a device or a directory is closed unwritten), a file
// that may not be written, a link to nowhere (never written through).
static bool score_file_target_find(const char* name, ScoreFileTarget* target)
{
    if (std::strlen(name) >= sizeof target->path)
        return false;
    struct stat at;
    const bool linked = lstat(name, &at) == 0 && S_ISLNK(at.st_mode);
    int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || linked)
            return false;
        std::strcpy(target->path, name);
        target->replaces = false;
        return true;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular)
        return false;
    target->replaces = true;
    target->mode = st.st_mode & 07777;
    if (!linked) {
        std::strcpy(target->path, name);
        return true;
    }
    // The file the link leads to, the one that was just opened.
    struct stat resolved;
    return realpath(name, target->path) != nullptr && stat(target->path, &resolved) == 0 &&
           resolved.st_dev == st.st_dev && resolved.st_ino == st.st_ino;
}

static bool score_file_write_all(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes a name of its own for a new file beside the file base names.
static bool score_file_fresh_name(const char* base, char* fresh, size_t size)
{
    uint64_t random = 0;
    ssize_t got;
    do
        got = getrandom(&random, sizeof random, 0);
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof random))
        return false;
    const int length = std::snprintf(fresh, size, FRESH_NAME_FORMAT, FRESH_NAME_BASE_MAX, base, FRESH_NAME_DIGITS,
                                     static_cast<unsigned long long>(random));
    return length > 0 && static_cast<size_t>(length) < size;
}

// Opens the folder a score file lies in (O_PATH: it is only named from), and
// points *base at the file's name in it.
static int score_file_folder_open(const char* path, const char** base)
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
static bool score_file_fill(int fd, const ScoreFileTarget* target, const char* bytes, size_t size)
{
    if (target->replaces)
        fchmod(fd, target->mode); // best effort: the new file keeps the old one's mode
    return score_file_write_all(fd, bytes, size) && fsync(fd) == 0;
}

enum ScoreFileWrite {
    SCORE_FILE_WRITTEN, // whole, synced, closed, under the name in fresh
    SCORE_FILE_FAILED,  // nothing left behind
    SCORE_FILE_REFUSED, // no file without a name here: nothing done
};

// The new file made without a name (O_TMPFILE), so that a writer that dies
// or fails before it is whole leaves nothing, and no other writer can reach
// it; once whole it is given a name of its own, which fails rather than
// replace anything there. Refused whenever the unnamed file cannot be made
// (a file system without them says EOPNOTSUPP or EISDIR; whatever else
// stops it stops the named way too), or cannot be named for want of /proc.
static ScoreFileWrite score_file_write_unnamed(int folder, const char* base, const ScoreFileTarget* target,
                                               const char* bytes, size_t size, char* fresh, size_t fresh_size)
{
    if (unnamed_refused)
        return SCORE_FILE_REFUSED;
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return SCORE_FILE_REFUSED;
    ScoreFileWrite result = SCORE_FILE_FAILED;
    if (score_file_fill(fd, target, bytes, size)) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        for (int i = 0; i < FRESH_NAME_TRIES && result == SCORE_FILE_FAILED; ++i) {
            if (!score_file_fresh_name(base, fresh, fresh_size))
                break;
            if (linkat(AT_FDCWD, self, folder, fresh, AT_SYMLINK_FOLLOW) == 0)
                result = SCORE_FILE_WRITTEN;
            else if (errno == ENOENT)
                result = SCORE_FILE_REFUSED; // no /proc to name it through
            else if (errno != EEXIST)
                break;
        }
    }
    if (close(fd) != 0 && result == SCORE_FILE_WRITTEN) {
        unlinkat(folder, fresh, 0);
        result = SCORE_FILE_FAILED;
    }
    return result;
}

// The new file made under a name of its own from the start, exclusively and
// never through a link. A writer that fails takes away the name it made; one
// killed before it is done leaves that file behind.
static ScoreFileWrite score_file_write_named(int folder, const char* base, const ScoreFileTarget* target,
                                             const char* bytes, size_t size, char* fresh, size_t fresh_size)
{
    int fd = -1;
    for (int i = 0; i < FRESH_NAME_TRIES && fd < 0; ++i) {
        if (!score_file_fresh_name(base, fresh, fresh_size))
            return SCORE_FILE_FAILED;
        fd = openat(folder, fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return SCORE_FILE_FAILED;
    }
    if (fd < 0)
        return SCORE_FILE_FAILED;
    bool written = score_file_fill(fd, target, bytes, size);
    written = close(fd) == 0 && written;
    if (!written) {
        unlinkat(folder, fresh, 0);
        return SCORE_FILE_FAILED;
    }
    return SCORE_FILE_WRITTEN;
}

// Replaces a score file whole or not at all. The bytes go into a new file of
// this write's own in the same folder, which no other file or writer shares;
// once every write, the sync and the close have gone through, it is renamed
// over the file, taking the old file's mode. On any failure the name keeps
// what it held, or stays free. Nothing is removed by name but this write's
// own new file, and only when it fails.
static bool score_file_replace(const char* name, const char* bytes, size_t size)
{
    ScoreFileTarget target;
    if (!score_file_target_find(name, &target))
        return false;
    const char* base = nullptr;
    int folder = score_file_folder_open(target.path, &base);
    if (folder < 0)
        return false;
    char fresh[NAME_MAX + 1];
    ScoreFileWrite made = score_file_write_unnamed(folder, base, &target, bytes, size, fresh, sizeof fresh);
    if (made == SCORE_FILE_REFUSED)
        made = score_file_write_named(folder, base, &target, bytes, size, fresh, sizeof fresh);
    bool replaced = made == SCORE_FILE_WRITTEN && renameat(folder, fresh, folder, base) == 0;
    if (made == SCORE_FILE_WRITTEN && !replaced)
        unlinkat(folder, fresh, 0);
    close(folder);
    return replaced;
}

// Declared in tests/support/test_only_hooks.h: the game never refuses itself
// the file system's unnamed files.
bool score_files_unnamed_refuse(bool refuse)
{
    const bool before = unnamed_refused;
    unnamed_refused = refuse;
    return before;
}

// Room for the placeholder table: ten records of 20 bytes ("0.Player0 ----
// ----^"), with space to spare.
static const size_t PLACEHOLDER_MAX_BYTES = SCORE_TABLE_SIZE * 32;

void high_score_files_write_defaults()
{
    char table[PLACEHOLDER_MAX_BYTES];
    size_t size = 0;
    for (int i = 0; i < SCORE_TABLE_SIZE; ++i)
        size += static_cast<size_t>(std::snprintf(table + size, sizeof table - size, "%d.Player%d ---- ----^", i, i));
    score_file_replace(HIGH_SCORES_FILE, table, size);

    char scores[PLACEHOLDER_MAX_BYTES];
    size = 0;
    for (int i = 0; i < SCORE_TABLE_SIZE; ++i)
        size += static_cast<size_t>(std::snprintf(scores + size, sizeof scores - size, "0^"));
    score_file_replace(SCORES_FILE, scores, size);
}

static char* text_empty()
{
    char* text = new (std::nothrow) char[1];
    if (text != nullptr)
        text[0] = '\0';
    return text;
}

// Reads up to the size the file had when opened, and at most
// SCORE_FILE_MAX_BYTES of it. A file that shrinks meanwhile ends early; a
// read error keeps what was read before it.
static char* text_read(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0)
        return text_empty();
    const size_t size = static_cast<uintmax_t>(st.st_size) < SCORE_FILE_MAX_BYTES ? static_cast<size_t>(st.st_size)
                                                                                   : SCORE_FILE_MAX_BYTES;
    char* text = new (std::nothrow) char[size + 1];
    if (text == nullptr)
        return text_empty();
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, text + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    text[got] = '\0';
    return text;
}

// A missing file has both placeholder files written and is opened again.
// Whatever is there but cannot be read, or is no regular file, reads as an
// empty text and is left alone, and so is the other file.
static char* text_load(const char* file_name)
{
    bool missing = false;
    int fd = score_file_open_read(file_name, &missing);
    if (missing) {
        high_score_files_write_defaults();
        fd = score_file_open_read(file_name, &missing);
    }
    if (fd < 0)
        return text_empty();
    char* text = text_read(fd);
    close(fd);
    return text;
}

static void text_replace(char** held, char* text)
{
    delete[] *held;
    *held = text;
}

void high_score_files_load()
{
    text_replace(&high_scores_text, text_load(HIGH_SCORES_FILE));
    text_replace(&scores_text, text_load(SCORES_FILE));
}

void high_score_files_clear()
{
    // Only a regular table file is taken away (a link to one loses the link);
    // anything else at the name stays where it is. The file is looked at
    // without being opened for reading, so one that may not be read goes too.
    int fd = score_file_keep_regular(open(HIGH_SCORES_FILE, O_PATH | O_CLOEXEC));
    if (fd >= 0) {
        close(fd);
        std::remove(HIGH_SCORES_FILE);
    }
    text_replace(&high_scores_text, nullptr);
    high_score_files_load();
}

void high_score_texts_free()
{
    text_replace(&high_scores_text, nullptr);
    text_replace(&scores_text, nullptr);
}

const char* score_text_piece(const char* text, const char* separators, size_t* length)
{
    if (text == nullptr)
        return nullptr;
    text += std::strspn(text, separators);
    if (*text == '\0')
        return nullptr;
    *length = std::strcspn(text, separators);
    return text;
}

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a number the way atoi does, but saturates at the 32-bit limits
// instead of overflowing. Stops at the first byte that is no digit, so it
// never passes the piece's "^" or the text's end.
static int32_t score_read(const char* piece)
{
    while (is_space(*piece))
        ++piece;
    bool negative = false;
    if (*piece == '+' || *piece == '-')
        negative = *piece++ == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; *piece >= '0' && *piece <= '9'; ++piece) {
        value = value * 10 + (*piece - '0');
        if (value > limit)
            value = limit;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

static void scores_read(ScoreTable* table)
{
    const char* text = scores_text;
    size_t length = 0;
    for (int slot = 0; slot < SCORE_TABLE_SIZE; ++slot) {
        const char* piece = score_text_piece(text, "^", &length);
        if (piece == nullptr) {
            table->scores[slot] = 0;
            text = nullptr;
            continue;
        }
        table->scores[slot] = score_read(piece);
        text = piece + length;
    }
}

ScoreTable* scores_parse()
{
    ScoreTable* table = new (std::nothrow) ScoreTable{};
    if (table == nullptr)
        return nullptr;
    scores_read(table);
    return table;
}

void scores_parse_discarding()
{
    ScoreTable table{};
    scores_read(&table);
}

int score_rank(const ScoreTable* table, int32_t score)
{
    if (table == nullptr)
        return SCORE_TABLE_SIZE + 1;
    for (int slot = 0; slot < SCORE_TABLE_SIZE; ++slot) {
        if (table->scores[slot] < score)
            return slot + 1;
    }
    return SCORE_TABLE_SIZE + 1;
}
