#include "scores/score_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

char* high_scores_text = nullptr;
char* scores_text = nullptr;

static const char* const HIGH_SCORES_FILE = "highscores.database";
static const char* const SCORES_FILE = "scores.database";

// The first read of a file takes at most this many bytes at once.
static const size_t TEXT_FIRST_CHUNK = 64 * 1024;

void high_score_files_write_defaults()
{
    if (std::FILE* file = std::fopen(HIGH_SCORES_FILE, "w")) {
        for (int i = 0; i < SCORE_TABLE_SIZE; ++i)
            std::fprintf(file, "%d.Player%d ---- ----^", i, i);
        std::fclose(file);
    }
    if (std::FILE* file = std::fopen(SCORES_FILE, "w")) {
        for (int i = 0; i < SCORE_TABLE_SIZE; ++i)
            std::fputs("0^", file);
        std::fclose(file);
    }
}

static char* text_empty()
{
    char* text = new (std::nothrow) char[1];
    if (text != nullptr)
        text[0] = '\0';
    return text;
}

// Reads at most as many bytes as the end position gives. The buffer grows
// with the bytes that actually arrive, so a file whose end position is no
// size (a directory reports a huge one) costs no more than it holds. A file
// that cannot be sized reads as an empty text; one that grows meanwhile is
// cut, one that shrinks ends early, and running out of memory keeps what was
// read so far.
static char* text_read_whole(std::FILE* file)
{
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        end = std::ftell(file);
    if (end <= 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return text_empty();
    const size_t size = static_cast<size_t>(end);
    size_t capacity = size < TEXT_FIRST_CHUNK ? size : TEXT_FIRST_CHUNK;
    char* text = new (std::nothrow) char[capacity + 1];
    if (text == nullptr)
        return text_empty();
    size_t got = 0;
    for (;;) {
        got += std::fread(text + got, 1, capacity - got, file);
        if (got < capacity || capacity == size)
            break;
        size_t grown = capacity <= size / 2 ? capacity * 2 : size;
        char* bigger = new (std::nothrow) char[grown + 1];
        if (bigger == nullptr)
            break;
        std::memcpy(bigger, text, got);
        delete[] text;
        text = bigger;
        capacity = grown;
    }
    text[got] = '\0';
    return text;
}

static char* text_load(const char* file_name)
{
    std::FILE* file = std::fopen(file_name, "r");
    if (file == nullptr) {
        high_score_files_write_defaults();
        file = std::fopen(file_name, "r");
    }
    if (file == nullptr)
        return text_empty();
    char* text = text_read_whole(file);
    std::fclose(file);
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
    std::remove(HIGH_SCORES_FILE);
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
