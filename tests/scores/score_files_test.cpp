// The score files on disk and the texts read from them, in a fresh temporary
// working directory per test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scores/score_files.h"
#include "support/test_files.h"
#include "support/test_only_hooks.h"
#include "support/test_support.h"
#include "support/working_folder.h"

namespace {

const std::string HIGH_SCORES_PLACEHOLDER =
    "0.Player0 ---- ----^1.Player1 ---- ----^2.Player2 ---- ----^3.Player3 ---- ----^"
    "4.Player4 ---- ----^5.Player5 ---- ----^6.Player6 ---- ----^7.Player7 ---- ----^"
    "8.Player8 ---- ----^9.Player9 ---- ----^";
const std::string SCORES_PLACEHOLDER = "0^0^0^0^0^0^0^0^0^0^";
const char* const SCORE_FILES[2] = {"highscores.database", "scores.database"};
const char* const TABLE_ANN = "Ann 120 2:05^";
const char* const SCORES_900 = "900^800^";

class ScoreFilesTest : public WorkingFolderTest {
protected:
    void SetUp() override
    {
        WorkingFolderTest::SetUp();
        high_score_texts_free();
    }

    void TearDown() override
    {
        score_files_unnamed_refuse(false);
        high_score_texts_free();
        WorkingFolderTest::TearDown();
    }
};

// Both files hold their placeholder bytes and both texts equal them.
void expect_placeholders_written_and_held()
{
    EXPECT_EQ(test_file_read("highscores.database"), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(test_file_read("scores.database"), SCORES_PLACEHOLDER);
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
}

// The lines fn says on stderr: descriptor 2 goes into a pipe while it runs
// (a file would be cut by a file-size limit in force), which holds far more
// than a few lines; a write that would fill it fails rather than wait.
std::vector<std::string> stderr_lines_of(const std::function<void()>& fn)
{
    std::fflush(stderr);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for stderr: " << std::strerror(errno);
        return {};
    }
    fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
    const int saved = dup(2);
    const bool caught = saved >= 0 && dup2(pipe_fds[1], 2) >= 0;
    close(pipe_fds[1]);
    if (caught) {
        fn();
        std::fflush(stderr);
        dup2(saved, 2);
    } else {
        ADD_FAILURE() << "stderr could not be caught: " << std::strerror(errno);
    }
    if (saved >= 0)
        close(saved);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        said.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    close(pipe_fds[0]);
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < said.size(); start = end) {
        end = said.find('\n', start);
        end = end == std::string::npos ? said.size() : end + 1;
        lines.push_back(said.substr(start, end - start));
    }
    return lines;
}

// The line a failed write of each file in turn says (0 the table, 1 the
// scores), why being the error's text.
std::vector<std::string> failure_lines(const std::vector<int>& files, const char* why)
{
    std::vector<std::string> lines;
    for (int i : files)
        lines.push_back(std::string("kestovar: could not write ") + SCORE_FILES[i] + ": " + why + "\n");
    return lines;
}

TEST_F(ScoreFilesTest, NeitherFilePresentCreatesBothPlaceholders)
{
    ASSERT_EQ(HIGH_SCORES_PLACEHOLDER.size(), 200u);
    ASSERT_EQ(SCORES_PLACEHOLDER.size(), 20u);

    high_score_files_load();

    expect_placeholders_written_and_held();
}

TEST_F(ScoreFilesTest, BothPresentAreReadUnchangedAndNotRewritten)
{
    test_file_write("highscores.database", "Ann 120 2:05^Bob 90 1:30^");
    test_file_write("scores.database", "120^90^");

    high_score_files_load();

    EXPECT_STREQ(high_scores_text, "Ann 120 2:05^Bob 90 1:30^");
    EXPECT_STREQ(scores_text, "120^90^");
    EXPECT_EQ(test_file_read("highscores.database"), "Ann 120 2:05^Bob 90 1:30^");
    EXPECT_EQ(test_file_read("scores.database"), "120^90^");
}

TEST_F(ScoreFilesTest, OnlyScoresMissingRewritesBothButKeepsTheTableRead)
{
    test_file_write("highscores.database", "Ann 120 2:05^");

    high_score_files_load();

    EXPECT_STREQ(high_scores_text, "Ann 120 2:05^");
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
    EXPECT_EQ(test_file_read("highscores.database"), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(test_file_read("scores.database"), SCORES_PLACEHOLDER);

    high_score_files_load();
    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
}

TEST_F(ScoreFilesTest, OnlyTableMissingRewritesBothAndLosesTheScores)
{
    test_file_write("scores.database", "5^7^");

    high_score_files_load();

    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
    EXPECT_EQ(test_file_read("scores.database"), SCORES_PLACEHOLDER);
}

TEST_F(ScoreFilesTest, ClearBringsBothFilesAndTextsBackToPlaceholders)
{
    test_file_write("highscores.database", "Ann 120 2:05^");
    test_file_write("scores.database", "120^");
    high_score_files_load();

    high_score_files_clear();

    expect_placeholders_written_and_held();
}

// Odd contents are read as they are, never past their end.
TEST_F(ScoreFilesTest, OddContentsAreReadWithinTheirBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const std::string most(64 * 1024, 'x');
    const std::vector<Case> cases = {
        {"empty file", "", ""},
        {"NUL byte ends the text", std::string("Ann 1 2^\0Bob 3 4^", 17), "Ann 1 2^"},
        {"no separators", "justonelongname", "justonelongname"},
        {"64 KiB read whole", most, most},
        {"one byte more is cut", most + "y", most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_file_write("highscores.database", c.bytes);
        test_file_write("scores.database", c.bytes);
        high_score_files_load();
        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_EQ(std::string(high_scores_text), c.text);
        EXPECT_EQ(std::string(scores_text), c.text);
        EXPECT_EQ(test_file_read("highscores.database"), c.bytes); // not rewritten
    }
}

bool unix_socket_make(const char* name)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

// Things at a score file's name that are no regular file. make puts one at
// the name and returns whether it could. One that reads as missing has the
// placeholders written for it.
struct Hostile {
    const char* what;
    bool (*make)(const char* name);
    bool reads_missing = false;
};

const Hostile HOSTILE_THINGS[] = {
    {"FIFO", [](const char* name) { return mkfifo(name, 0644) == 0; }},
    {"directory with a file in it",
     [](const char* name) {
         if (mkdir(name, 0755) != 0)
             return false;
         test_file_write((std::string(name) + "/keep").c_str(), "so that remove cannot take the directory");
         return true;
     }},
    {"link to /dev/zero", [](const char* name) { return symlink("/dev/zero", name) == 0; }},
    {"link to a FIFO",
     [](const char* name) {
         std::string target = std::string(name) + ".fifo";
         return mkfifo(target.c_str(), 0644) == 0 && symlink(target.c_str(), name) == 0;
     }},
    {"socket", unix_socket_make},
    // Never written through: the file it names is not made.
    {"link to nowhere", [](const char* name) { return symlink("nowhere", name) == 0; }, true},
};

// Loading and clearing never wait on such a thing, never write, empty,
// remove or replace it, and read it as an empty text. The other file is
// handled as ever: missing, it is written with its placeholders. Each write
// of the placeholders that skips the thing, and each clear that leaves it
// at the table's name, says "not a regular file" once.
TEST_F(ScoreFilesTest, WhatIsNoRegularFileReadsAsEmptyAndStaysAsItIs)
{
    const char* const names[] = {"highscores.database", "scores.database"};
    // The files named by the lines a load and then a clear say, with the
    // thing at the table, at the scores file, at both.
    struct Said {
        std::vector<int> load;
        std::vector<int> clear;
    };
    const Said SAID[3] = {{{0}, {0}}, {{1}, {1}}, {{}, {0}}};
    // A link to nowhere reads as missing: each load writes the placeholders
    // once for each name where it stands, and a clear takes nothing away.
    const Said SAID_MISSING[3] = {{{0}, {0}}, {{1, 1}, {1, 1}}, {{0, 1, 0, 1}, {0, 1, 0, 1}}};
    for (const Hostile& h : HOSTILE_THINGS) {
        // At both names, then at one name with the other missing.
        for (int at = 0; at < 3; ++at) {
            SCOPED_TRACE(testing::Message() << h.what << (at == 2 ? " at both names" : " at ") << (at < 2 ? names[at] : ""));
            restart();
            FileIdentity before[2];
            for (int i = 0; i < 2; ++i) {
                if (at == 2 || at == i)
                    ASSERT_TRUE(h.make(names[i]));
                before[i] = file_identity_of(names[i]);
            }
            char** texts[2] = {&high_scores_text, &scores_text};
            const Said& said = (h.reads_missing ? SAID_MISSING : SAID)[at];

            std::vector<std::string> lines =
                stderr_lines_of([] { test_returns_promptly("loading", high_score_files_load); });
            EXPECT_EQ(lines, failure_lines(said.load, "not a regular file"));
            for (int i = 0; i < 2; ++i) {
                ASSERT_NE(*texts[i], nullptr);
                if (at == 2 || at == i)
                    EXPECT_STREQ(*texts[i], "") << names[i];
                else
                    EXPECT_EQ(test_file_read(names[i]), i == 0 ? HIGH_SCORES_PLACEHOLDER : SCORES_PLACEHOLDER);
            }

            lines = stderr_lines_of([] { test_returns_promptly("clearing", high_score_files_clear); });
            EXPECT_EQ(lines, failure_lines(said.clear, "not a regular file"));
            ASSERT_NE(high_scores_text, nullptr);
            if (at != 1)
                EXPECT_STREQ(high_scores_text, "");
            for (int i = 0; i < 2; ++i) {
                if (at == 2 || at == i)
                    EXPECT_TRUE(file_identity_of(names[i]) == before[i]) << names[i] << " was changed";
            }
            EXPECT_FALSE(std::filesystem::exists("nowhere"));
        }
    }
}

// A first entry of a megabyte, or 100 MB without a separator: the first
// 64 KiB are read, the rest is ignored, the file stays as it is.
TEST_F(ScoreFilesTest, HugeFilesAreReadOnlyTo64KiB)
{
    const size_t KIB64 = 64 * 1024;
    struct Case {
        const char* what;
        size_t ns;        // "N" bytes first
        const char* tail; // then this
    };
    const Case cases[] = {
        {"first entry of a megabyte", 1000 * 1000, " 1 2^"},
        {"100 MB with no separator", 100 * 1000 * 1000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"highscores.database", "scores.database"}) {
            std::ofstream out(name, std::ios::binary | std::ios::trunc);
            const std::string block(1000 * 1000, 'N');
            for (size_t left = c.ns; left > 0; left -= std::min(left, block.size()))
                out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
            out << c.tail;
        }
        const FileIdentity before = file_identity_of("highscores.database");

        test_returns_promptly("loading", high_score_files_load);

        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_EQ(std::string(high_scores_text), std::string(KIB64, 'N'));
        EXPECT_EQ(std::string(scores_text), std::string(KIB64, 'N'));
        EXPECT_TRUE(file_identity_of("highscores.database") == before);
        EXPECT_EQ(file_identity_of("scores.database").size, static_cast<off_t>(c.ns + std::strlen(c.tail)));
    }
}

// A link to a regular file is read like the file; a clear takes the link
// away and writes a new table file in its place, leaving the file it named.
// Score files written through a link go into the file it leads to, and the
// link stays.
TEST_F(ScoreFilesTest, LinkToARegularFileIsReadAndClearTakesOnlyTheLink)
{
    const char* const SCORES_120 = "120^";
    test_file_write("kept.table", TABLE_ANN);
    test_file_write("kept.scores", SCORES_120);
    ASSERT_EQ(symlink("kept.table", SCORE_FILES[0]), 0);
    ASSERT_EQ(symlink("kept.scores", SCORE_FILES[1]), 0);

    high_score_files_load();
    EXPECT_STREQ(high_scores_text, TABLE_ANN);
    EXPECT_STREQ(scores_text, SCORES_120);

    high_score_files_clear();
    EXPECT_FALSE(std::filesystem::is_symlink(SCORE_FILES[0]));
    EXPECT_EQ(test_file_read("kept.table"), TABLE_ANN);
    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
    // The scores file is still the link: the placeholders go into what it names.
    EXPECT_TRUE(std::filesystem::is_symlink(SCORE_FILES[1]));
    EXPECT_EQ(test_file_read("kept.scores"), SCORES_PLACEHOLDER);

    // With the scores file gone, a load writes the table through its link.
    ASSERT_EQ(unlink(SCORE_FILES[0]), 0);
    ASSERT_EQ(symlink("kept.table", SCORE_FILES[0]), 0);
    ASSERT_EQ(unlink(SCORE_FILES[1]), 0);
    high_score_files_load();
    EXPECT_TRUE(std::filesystem::is_symlink(SCORE_FILES[0]));
    EXPECT_EQ(test_file_read("kept.table"), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(test_file_read(SCORE_FILES[1]), SCORES_PLACEHOLDER);
    EXPECT_EQ(test_dir_names(), (std::set<std::string>{SCORE_FILES[0], SCORE_FILES[1], "kept.table", "kept.scores"}));
}

// What stands at each score file's name: its bytes, or null where nothing is.
using Contents = const char* [2];

void files_put(const Contents& contents)
{
    for (int i = 0; i < 2; ++i) {
        if (contents[i] != nullptr)
            test_file_write(SCORE_FILES[i], contents[i]);
    }
}

// Each name holds its bytes, read through a link, or nothing stands there.
void expect_holding(const Contents& contents)
{
    for (int i = 0; i < 2; ++i) {
        if (contents[i] == nullptr)
            EXPECT_FALSE(file_identity_of(SCORE_FILES[i]).exists) << SCORE_FILES[i] << " is there";
        else
            EXPECT_EQ(test_file_read(SCORE_FILES[i]), contents[i]) << SCORE_FILES[i];
    }
}

// The names that hold something, with the extra ones.
std::set<std::string> names_holding(const Contents& contents, std::set<std::string> extra = {})
{
    for (int i = 0; i < 2; ++i) {
        if (contents[i] != nullptr)
            extra.insert(SCORE_FILES[i]);
    }
    return extra;
}

// In a working directory that refuses new files with error, loading and
// clearing write nothing and leave both texts empty but usable. Each failed
// write says so: a load writes the placeholders for the missing table and
// again for the scores file still missing, and so does the load of a clear.
void expect_unwritable_directory_handled(int error)
{
    const std::vector<std::string> lines = failure_lines({0, 1, 0, 1}, std::strerror(error));
    EXPECT_EQ(stderr_lines_of(high_score_files_load), lines);
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_STREQ(high_scores_text, "");
    EXPECT_STREQ(scores_text, "");

    EXPECT_EQ(stderr_lines_of(high_score_files_clear), lines);
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_STREQ(high_scores_text, "");

    EXPECT_FALSE(std::filesystem::exists("highscores.database"));
    EXPECT_FALSE(std::filesystem::exists("scores.database"));
}

// The working directory dir made read-only once put has filled it: a tmpfs
// mounted over it and then made read-only where this runs as root (to whom
// a folder's mode refuses nothing), its mode 0555 otherwise. error is what a
// write there fails with, 0 where it could not be made so (why says what
// stopped it). Gone with this, the working directory dir as it was.
struct ReadOnlyFolder {
    ReadOnlyFolder(const std::string& at, const std::function<void()>& put) : dir(at)
    {
        if (geteuid() != 0) {
            put();
            if (chmod(dir.c_str(), 0555) == 0 && access(".", W_OK) != 0)
                error = EACCES;
            else
                why = "mode 0555 does not stop writes here";
            return;
        }
        mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted || !test_chdir(dir)) {
            why = std::string("running as root, and no tmpfs could be mounted: ") + std::strerror(errno);
            return;
        }
        put();
        if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            error = EROFS;
        else
            why = std::string("the tmpfs could not be made read-only: ") + std::strerror(errno);
    }
    ~ReadOnlyFolder()
    {
        if (mounted)
            umount2(dir.c_str(), MNT_DETACH);
        chmod(dir.c_str(), 0755);
        test_chdir(dir);
    }
    std::string dir;
    bool mounted = false;
    int error = 0;
    std::string why;
};

// A read-only working directory: with neither file there, as any folder that
// refuses new files; with files there, they are read as they are, a load
// that finds one missing says it could write neither, and a clear, which
// cannot take the table away, says so of the table once.
TEST_F(ScoreFilesTest, ReadOnlyWorkingDirectory)
{
    {
        const ReadOnlyFolder read_only(dir, [] {});
        if (read_only.error == 0)
            GTEST_SKIP() << read_only.why;
        expect_unwritable_directory_handled(read_only.error);
        EXPECT_TRUE(test_dir_names().empty());
    }
    struct Case {
        const char* what;
        Contents before;
        void (*op)();
        std::vector<int> said; // the files whose failed writes are said, in turn
    };
    const Case cases[] = {
        {"clear with both files", {TABLE_ANN, SCORES_900}, high_score_files_clear, {0}},
        {"load with the scores missing", {TABLE_ANN, nullptr}, high_score_files_load, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        high_score_texts_free();
        const ReadOnlyFolder read_only(dir, [&] { files_put(c.before); });
        ASSERT_NE(read_only.error, 0) << read_only.why;

        EXPECT_EQ(stderr_lines_of(c.op), failure_lines(c.said, std::strerror(read_only.error)));

        expect_holding(c.before);
        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_STREQ(high_scores_text, c.before[0]);
        EXPECT_STREQ(scores_text, c.before[1] != nullptr ? c.before[1] : "");
        EXPECT_EQ(test_dir_names(), names_holding(c.before));
    }
}

// A working directory removed while current refuses new files to everyone,
// root included.
TEST_F(ScoreFilesTest, RemovedWorkingDirectory)
{
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    expect_unwritable_directory_handled(ENOENT);
}

// A write that fails part-way (a file-size limit with SIGXFSZ ignored fails
// it with EFBIG, as a full disk does with ENOSPC) leaves its file as it was,
// costs the other one nothing and says so once: the texts read what is
// there. Once the limit is lifted, the next load writes the placeholders and
// says nothing.
TEST_F(ScoreFilesTest, FailedWriteLeavesEachNameAsItWas)
{
    struct Case {
        const char* what;
        rlim_t limit;    // bytes a file may hold
        Contents before; // table, scores
        void (*op)();
        Contents after; // on disk
        Contents texts;
        std::vector<int> said; // the files whose failed writes are said, in turn
    };
    const char* const SCORES_PH = SCORES_PLACEHOLDER.c_str();
    const Case cases[] = {
        {"neither file, neither fits", 10, {}, high_score_files_load, {}, {"", ""}, {0, 1, 0, 1}},
        {"neither file, only the scores fit", 100, {}, high_score_files_load, {nullptr, SCORES_PH}, {"", SCORES_PH}, {0}},
        {"scores missing, the table there", 10, {TABLE_ANN, nullptr}, high_score_files_load, {TABLE_ANN, nullptr}, {TABLE_ANN, ""}, {0, 1}},
        {"table missing, the scores there", 10, {nullptr, SCORES_900}, high_score_files_load, {nullptr, SCORES_900}, {"", SCORES_900}, {0, 1}},
        {"clear", 10, {TABLE_ANN, SCORES_900}, high_score_files_clear, {nullptr, SCORES_900}, {"", SCORES_900}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        high_score_texts_free();
        files_put(c.before);

        {
            FileSizeLimit limit(c.limit, SIG_IGN);
            ASSERT_TRUE(limit.set);
            EXPECT_EQ(stderr_lines_of(c.op), failure_lines(c.said, std::strerror(EFBIG)));
        }

        expect_holding(c.after);
        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_STREQ(high_scores_text, c.texts[0]);
        EXPECT_STREQ(scores_text, c.texts[1]);
        EXPECT_EQ(test_dir_names(), names_holding(c.after)) << "a new file was left";

        EXPECT_EQ(stderr_lines_of(high_score_files_load), std::vector<std::string>{});
        expect_holding({HIGH_SCORES_PLACEHOLDER.c_str(), SCORES_PH});
        EXPECT_EQ(test_dir_names(), names_holding(SCORE_FILES));
    }
}

// A score file that is there but cannot be read (a link loop, or no read
// permission) reads as an empty text and costs the other file nothing:
// neither is written, nothing is made. Each case runs in a child; as root,
// which reads any file, the child takes the unprivileged user 65534 (owner
// of the directory, so that a wrong write would go through).
TEST_F(ScoreFilesTest, UnreadableFileCostsTheOtherFileNothing)
{
    const uid_t NOBODY = 65534;
    const Hostile cases[] = {
        {"link loop", [](const char* name) { return unlink(name) == 0 && symlink(name, name) == 0; }},
        {"mode 000", [](const char* name) { return chmod(name, 0) == 0; }},
    };
    const bool root = geteuid() == 0;
    for (const Hostile& c : cases) {
        for (int at = 0; at < 2; ++at) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << SCORE_FILES[at]);
            restart();
            files_put({TABLE_ANN, SCORES_900});
            ASSERT_TRUE(c.make(SCORE_FILES[at]));
            if (root) {
                ASSERT_EQ(chown(".", NOBODY, NOBODY), 0);
                for (const char* name : SCORE_FILES)
                    ASSERT_EQ(lchown(name, NOBODY, NOBODY), 0);
            }
            const FileIdentity before[2] = {file_identity_of(SCORE_FILES[0]), file_identity_of(SCORE_FILES[1])};

            std::string said;
            const int status = test_child_run(
                [&](int out) {
                    if (root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                        _exit(77);
                    int fd = open(SCORE_FILES[at], O_RDONLY);
                    if (fd >= 0)
                        _exit(77); // readable all the same
                    high_score_texts_free();
                    high_score_files_load();
                    for (const char* text : {high_scores_text, scores_text}) {
                        const char* shown = text != nullptr ? text : "(null)";
                        if (write(out, shown, std::strlen(shown) + 1) < 0)
                            _exit(3);
                    }
                },
                &said);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
                std::printf("skipped %s at %s: the file cannot be made unreadable here\n", c.what, SCORE_FILES[at]);
                continue;
            }
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
            const std::string table_text = said.c_str();
            const std::string scores_read = said.size() > table_text.size() ? said.c_str() + table_text.size() + 1 : "(none)";
            EXPECT_EQ(table_text, at == 0 ? "" : TABLE_ANN);
            EXPECT_EQ(scores_read, at == 1 ? "" : SCORES_900);
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(file_identity_of(SCORE_FILES[i]) == before[i]) << SCORE_FILES[i] << " was changed";
            EXPECT_EQ(test_dir_names(), names_holding(SCORE_FILES)) << "something was made";
        }
    }
}

std::vector<int32_t> table_values(const ScoreTable* table)
{
    return std::vector<int32_t>(table->scores, table->scores + SCORE_TABLE_SIZE);
}

TEST(ScoresParse, ReadsTenSlotsFromTheText)
{
    struct Case {
        const char* text;
        std::vector<int32_t> slots;
    };
    const std::vector<Case> cases = {
        {"0^0^0^0^0^0^0^0^0^0^", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"^5^^7^", {5, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"^^^", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1^2^3^4^5^6^7^8^9^10^11^12^", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"30^20^10", {30, 20, 10, 0, 0, 0, 0, 0, 0, 0}},
        {"abc^12x^ \t-4^+8^-^x5^", {0, 12, -4, 8, 0, 0, 0, 0, 0, 0}},
        {"2147483647^-2147483648^2147483648^-2147483649^99999999999999999999999^-99999999999999999999^",
         {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 0, 0, 0, 0}},
        {"00042^-0^", {42, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string held = c.text;
        scores_text = held.data();
        std::unique_ptr<ScoreTable> table(scores_parse());
        scores_parse_discarding();
        scores_text = nullptr;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table_values(table.get()), c.slots);
        EXPECT_EQ(held, c.text); // the held text is not cut up
    }
}

TEST(ScoresParse, NoTextGivesZeros)
{
    scores_text = nullptr;
    std::unique_ptr<ScoreTable> table(scores_parse());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table_values(table.get()), std::vector<int32_t>(SCORE_TABLE_SIZE, 0));
    scores_parse_discarding();
}

TEST(ScoreRank, PlaceOfAScoreInTheTable)
{
    const ScoreTable zeros{};
    const ScoreTable descending{{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}};
    struct Case {
        const ScoreTable* table;
        int32_t score;
        int rank;
    };
    const std::vector<Case> cases = {
        {&zeros, 1, 1},          {&zeros, INT32_MAX, 1},    {&zeros, 0, 11},
        {&zeros, -5, 11},        {&zeros, INT32_MIN, 11},   {&descending, 101, 1},
        {&descending, 100, 2},   {&descending, 95, 2},      {&descending, 11, 10},
        {&descending, 10, 11},   {&descending, -1, 11},     {nullptr, 50, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.table == &zeros ? "zeros" : c.table ? "descending" : "none")
                                        << " score " << c.score);
        EXPECT_EQ(score_rank(c.table, c.score), c.rank);
    }
}

} // namespace
