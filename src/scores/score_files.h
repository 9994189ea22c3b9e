// The two score files in the working directory and the texts read from them.
//
// "highscores.database" holds the table the high-score screen shows: records
// of a name, a score and a survival time parted by blanks, each record ended
// by "^". "scores.database" holds ten decimal numbers, each followed by "^".
// Both are plain stream files opened by their bare names; they never go
// through the virtual file system of the images and fonts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SCORE_TABLE_SIZE = 10;

// The content of each file, NUL-terminated, or null while not loaded: the
// whole file up to 64 KiB, the rest ignored. A file that holds a NUL byte
// reads as text only up to it. Owned here; released by high_score_texts_free.
//
// Only regular files (or links to them) are read, written or removed. Any
// other thing at either name (a FIFO, a device, a socket, a directory, a link
// to one of them) reads as an empty text, is never waited on and stays as it
// is.
//
// Only a name where nothing stands counts as missing (a link to nowhere
// too). A file that is there but cannot be opened for reading (no permission,
// a link loop, no descriptor left) reads as an empty text, and neither file
// is written because of it.
//
// Each file is replaced whole or not at all (scores/file_replace.h): a write
// that fails (a full disk) or is killed leaves the name as it was, or free,
// so a later load writes the placeholders once it can. Through a link to a
// regular file, the file it leads to is replaced and the link stays. The
// only names ever removed are the table file that a clear takes away and a
// write's own new file when that write fails.
//
// Each write that fails says so in one line on stderr, naming the file and
// what stopped it: "kestovar: could not write highscores.database:
// Read-only file system" (the errno's text), or "...: not a regular file"
// where the game wrote nothing because something else stands at the name.
// A clear that cannot take the table away says the same of the table. A
// file written whole in a folder that could not be synced after it counts
// as written, and says "kestovar: could not sync the folder of
// scores.database: ..." once. The game goes on as ever.
extern char* high_scores_text;
extern char* scores_text;

// The ten numbers of "scores.database", slot 0 first. Made by scores_parse;
// the caller releases it with delete.
struct ScoreTable {
    int32_t scores[SCORE_TABLE_SIZE];
};

// Writes both files with their placeholder rows, "highscores.database" first:
// ten records "%d.Player%d ---- ----^" (200 bytes) and "0^" ten times.
// A file that cannot be written whole, may not be written, or is no regular
// file is skipped and left as it was, with a line on stderr.
void high_score_files_write_defaults();

// Reads both files whole into the two texts, replacing what they held. When a
// file is missing, both placeholder files are written and it is opened
// again. A file that can neither be opened nor created reads as an empty
// text, so the texts stay usable; they are null only when memory runs out.
void high_score_files_load();

// Deletes "highscores.database" (when it is a regular file, or the link at
// the name when it leads to one) and loads again, which writes both
// placeholder files and reads them; where they cannot be written, the table
// file stays missing and reads as empty.
void high_score_files_clear();

// Releases both texts and sets them to null.
void high_score_texts_free();

// The ten numbers of scores_text (a null text reads as empty). Pieces are
// parted by runs of "^"; each is read like atoi (leading white space, an
// optional sign, digits up to the first other byte), clamped to the 32-bit
// range; a piece that does not begin with a number gives 0, slots without a
// piece hold 0, pieces after the tenth are ignored. Null when out of memory.
ScoreTable* scores_parse();

// Reads scores_text the same way and keeps no result.
void scores_parse_discarding();

// 1 plus the index of the first slot that holds less than score, or 11 when
// none does (also for a null table): for a table in descending order the
// place the score would take, below an equal score.
int score_rank(const ScoreTable* table, int32_t score);

// The next piece of text: skips a run of the separator bytes, then returns the
// start of the piece and puts its length (up to the next separator or the
// end) in *length. Null when nothing but separators is left.
const char* score_text_piece(const char* text, const char* separators, size_t* length);
