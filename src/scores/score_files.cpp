#include "scores/score_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "scores/file_replace.h"

char* high_scores_text = nullptr;
char* scores_text = nullptr;

static const char* const HIGH_SCORES_FILE = "highscores.database";
static const char* const SCORES_FILE = "scores.database";

// A real table is 200 bytes: no more than this is read of a file, the rest
// is ignored.
static const size_t SCORE_FILE_MAX_BYTES = 64 * 1024;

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

// Declared in tests/support/test_only_hooks.h: the game never refuses itself
// the file system's unnamed files.
bool score_files_unnamed_refuse(bool refuse)
{
    return file_replace_unnamed_refuse(refuse);
}

// Says on stderr, in one line, that a score file was not written and why
// (an errno, or FILE_REPLACE_NOT_REGULAR).
static void score_file_failure_say(const char* name, int error)
{
    std::fprintf(stderr, "kestovar: could not write %s: %s\n", name, file_replace_error_text(error));
}

// Replaces a score file whole or not at all (scores/file_replace.h), and says
// so when it could not. A file replaced in a folder that could not be synced
// counts as written, and that is said too: it may not outlast a crash.
static void score_file_replace(const char* name, const char* bytes, size_t size)
{
    int error = 0;
    if (!file_replace(name, bytes, size, &error))
        score_file_failure_say(name, error);
    else if (error != 0)
        std::fprintf(stderr, "kestovar: could not sync the folder of %s: %s\n", name, file_replace_error_text(error));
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
    // anything else at the name stays where it is, and the clear says it
    // could not write the table. The file is looked at without being opened
    // for reading, so one that may not be read goes too. Where nothing
    // stands (a link to nowhere too), the load below writes the table and
    // says so when it cannot.
    int fd = open(HIGH_SCORES_FILE, O_PATH | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    fd = score_file_keep_regular(fd);
    if (fd >= 0) {
        close(fd);
        if (std::remove(HIGH_SCORES_FILE) != 0)
            error = errno;
    } else if (error == 0) {
        error = FILE_REPLACE_NOT_REGULAR;
    }
    if (error != 0 && error != ENOENT)
        score_file_failure_say(HIGH_SCORES_FILE, error);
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
