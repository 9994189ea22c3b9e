#include "scores/score_files.h"

#include <fcntl.h>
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

// Appended to a score file's name for the new file that replaces it.
static const char* const SCORE_FILE_NEW_SUFFIX = ".new";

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

// Replaces a score file whole or not at all. The bytes go into a new file
// beside it, its name plus SCORE_FILE_NEW_SUFFIX, made afresh (never through
// a link); once every write, the sync and the close have gone through, it is
// renamed over the file, taking the old file's mode. On any failure the new
// file is removed and the name keeps what it held, or stays free. The new
// file's name is fixed, so a process killed while writing leaves at most that
// one file per score file, which the next write removes first.
static bool score_file_replace(const char* name, const char* bytes, size_t size)
{
    ScoreFileTarget target;
    if (!score_file_target_find(name, &target))
        return false;
    char fresh[PATH_MAX];
    if (std::snprintf(fresh, sizeof fresh, "%s%s", target.path, SCORE_FILE_NEW_SUFFIX) >= static_cast<int>(sizeof fresh))
        return false;
    unlink(fresh);
    int fd = open(fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (target.replaces)
        fchmod(fd, target.mode); // best effort: the new file keeps the old one's mode
    bool written = score_file_write_all(fd, bytes, size) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(fresh, target.path) != 0) {
        unlink(fresh);
        return false;
    }
    return true;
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
