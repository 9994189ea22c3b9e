// The reading of "scores.database": the input is the file's content. It goes
// through the game's own loading (in a working directory of this program's
// own), then scores_parse and score_rank. Every slot is checked against
// strtoll's reading of the same piece, clamped to 32 bits, and every rank
// against the table it came from.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scores/score_files.h"
#include "support/test_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzz_work_dir_enter("fuzz-scores")) {
        std::fprintf(stderr, "no temporary working directory\n");
        std::exit(1);
    }
    // With "highscores.database" missing, loading would write both files
    // anew over the input.
    high_score_files_write_defaults();
    return 0;
}

// The number a piece starting at p stands for, as the C library reads it.
static int32_t piece_value(const char* p)
{
    errno = 0;
    long long v = std::strtoll(p, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

static void rank_check(const ScoreTable* table, int32_t score)
{
    int rank = score_rank(table, score);
    FUZZ_CHECK(rank >= 1 && rank <= SCORE_TABLE_SIZE + 1, "rank %d of %d", rank, score);
    for (int slot = 0; slot < rank - 1; ++slot)
        FUZZ_CHECK(table->scores[slot] >= score, "slot %d (%d) is above rank %d of %d", slot, table->scores[slot],
                   rank, score);
    if (rank <= SCORE_TABLE_SIZE)
        FUZZ_CHECK(table->scores[rank - 1] < score, "slot %d (%d) at rank of %d", rank - 1,
                   table->scores[rank - 1], score);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen("scores.database", "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    high_score_files_load();
    // The text is the file up to its first NUL byte.
    size_t text_length = strnlen(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(scores_text != nullptr, "no text");
    FUZZ_CHECK(std::strlen(scores_text) == text_length, "%zu bytes read of %zu", std::strlen(scores_text),
               text_length);
    FUZZ_CHECK(std::memcmp(scores_text, data, text_length) == 0, "the text differs from the file");

    ScoreTable* table = scores_parse();
    FUZZ_CHECK(table != nullptr, "no table");
    const char* p = scores_text;
    for (int slot = 0; slot < SCORE_TABLE_SIZE; ++slot) {
        while (*p == '^')
            ++p;
        int32_t expected = *p != '\0' ? piece_value(p) : 0;
        FUZZ_CHECK(table->scores[slot] == expected, "slot %d holds %d, not %d", slot, table->scores[slot], expected);
        while (*p != '\0' && *p != '^')
            ++p;
    }

    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
    for (int32_t score : extremes)
        rank_check(table, score);
    for (int32_t value : table->scores) {
        rank_check(table, value);
        if (value != INT32_MAX)
            rank_check(table, value + 1);
        if (value != INT32_MIN)
            rank_check(table, value - 1);
    }
    FUZZ_CHECK(score_rank(nullptr, 0) == SCORE_TABLE_SIZE + 1, "rank in no table");

    scores_parse_discarding();
    delete table;
    return 0;
}
