// The score files on disk and the texts read from them, in a fresh temporary
// working directory per test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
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
#include "support/test_only_hooks.h"
#include "support/test_support.h"

namespace {

const std::string HIGH_SCORES_PLACEHOLDER =
    "0.Player0 ---- ----^1.Player1 ---- ----^2.Player2 ---- ----^3.Player3 ---- ----^"
    "4.Player4 ---- ----^5.Player5 ---- ----^6.Player6 ---- ----^7.Player7 ---- ----^"
    "8.Player8 ---- ----^9.Player9 ---- ----^";
const std::string SCORES_PLACEHOLDER = "0^0^0^0^0^0^0^0^0^0^";
const char* const SCORE_FILES[2] = {"highscores.database", "scores.database"};
const char* const TABLE_ANN = "Ann 120 2:05^";
const char* const SCORES_900 = "900^800^";

void file_write(const char* name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const char* name)
{
    return std::filesystem::exists(name);
}

std::string file_read(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the working directory.
std::set<std::string> dir_names()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

class ScoreFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = test_cwd();
        dir = test_temp_dir("scores");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(test_chdir(dir));
        high_score_texts_free();
    }

    void TearDown() override
    {
        score_files_unnamed_refuse(false);
        high_score_texts_free();
        test_chdir(back);
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }

    // Empties the working directory for the next case of a table.
    void restart()
    {
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        ASSERT_TRUE(test_chdir(dir));
    }

    std::string back;
    std::string dir;
};

// The two ways a new score file is made: without a name until it is whole,
// where the folder's file system offers that (the test folder's does), or
// under a name of its own from the start, where it refuses.
struct WriteWay {
    const char* what;
    bool unnamed_refused;
};
const WriteWay WRITE_WAYS[] = {
    {"unnamed new file", false},
    {"named new file (no unnamed files)", true},
};

// Both files hold their placeholder bytes and both texts equal them.
void expect_placeholders_written_and_held()
{
    EXPECT_EQ(file_read("highscores.database"), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(file_read("scores.database"), SCORES_PLACEHOLDER);
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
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
    file_write("highscores.database", "Ann 120 2:05^Bob 90 1:30^");
    file_write("scores.database", "120^90^");

    high_score_files_load();

    EXPECT_STREQ(high_scores_text, "Ann 120 2:05^Bob 90 1:30^");
    EXPECT_STREQ(scores_text, "120^90^");
    EXPECT_EQ(file_read("highscores.database"), "Ann 120 2:05^Bob 90 1:30^");
    EXPECT_EQ(file_read("scores.database"), "120^90^");
}

TEST_F(ScoreFilesTest, OnlyScoresMissingRewritesBothButKeepsTheTableRead)
{
    file_write("highscores.database", "Ann 120 2:05^");

    high_score_files_load();

    EXPECT_STREQ(high_scores_text, "Ann 120 2:05^");
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
    EXPECT_EQ(file_read("highscores.database"), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(file_read("scores.database"), SCORES_PLACEHOLDER);

    high_score_files_load();
    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
}

TEST_F(ScoreFilesTest, OnlyTableMissingRewritesBothAndLosesTheScores)
{
    file_write("scores.database", "5^7^");

    high_score_files_load();

    EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
    EXPECT_EQ(std::string(scores_text), SCORES_PLACEHOLDER);
    EXPECT_EQ(file_read("scores.database"), SCORES_PLACEHOLDER);
}

TEST_F(ScoreFilesTest, ClearBringsBothFilesAndTextsBackToPlaceholders)
{
    file_write("highscores.database", "Ann 120 2:05^");
    file_write("scores.database", "120^");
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
        file_write("highscores.database", c.bytes);
        file_write("scores.database", c.bytes);
        high_score_files_load();
        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_EQ(std::string(high_scores_text), c.text);
        EXPECT_EQ(std::string(scores_text), c.text);
        EXPECT_EQ(file_read("highscores.database"), c.bytes); // not rewritten
    }
}

// What stands at a name, as lstat sees it: the same thing, unchanged.
struct Identity {
    bool exists;
    dev_t dev;
    ino_t ino;
    mode_t mode;
    off_t size;
    timespec mtime;
};

Identity identity_of(const char* name)
{
    struct stat st;
    if (lstat(name, &st) != 0)
        return Identity{};
    return Identity{true, st.st_dev, st.st_ino, st.st_mode, st.st_size, st.st_mtim};
}

bool operator==(const Identity& a, const Identity& b)
{
    return a.exists == b.exists && a.dev == b.dev && a.ino == b.ino && a.mode == b.mode && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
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
// the name and returns whether it could.
struct Hostile {
    const char* what;
    bool (*make)(const char* name);
};

const Hostile HOSTILE_THINGS[] = {
    {"FIFO", [](const char* name) { return mkfifo(name, 0644) == 0; }},
    {"directory with a file in it",
     [](const char* name) {
         if (mkdir(name, 0755) != 0)
             return false;
         file_write((std::string(name) + "/keep").c_str(), "so that remove cannot take the directory");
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
    {"link to nowhere", [](const char* name) { return symlink("nowhere", name) == 0; }},
};

// Loading and clearing never wait on such a thing, never write, empty,
// remove or replace it, and read it as an empty text. The other file is
// handled as ever: missing, it is written with its placeholders.
TEST_F(ScoreFilesTest, WhatIsNoRegularFileReadsAsEmptyAndStaysAsItIs)
{
    const char* const names[] = {"highscores.database", "scores.database"};
    for (const Hostile& h : HOSTILE_THINGS) {
        // At both names, then at one name with the other missing.
        for (int at = 0; at < 3; ++at) {
            SCOPED_TRACE(testing::Message() << h.what << (at == 2 ? " at both names" : " at ") << (at < 2 ? names[at] : ""));
            restart();
            Identity before[2];
            for (int i = 0; i < 2; ++i) {
                if (at == 2 || at == i)
                    ASSERT_TRUE(h.make(names[i]));
                before[i] = identity_of(names[i]);
            }
            char** texts[2] = {&high_scores_text, &scores_text};

            test_returns_promptly("loading", high_score_files_load);
            for (int i = 0; i < 2; ++i) {
                ASSERT_NE(*texts[i], nullptr);
                if (at == 2 || at == i)
                    EXPECT_STREQ(*texts[i], "") << names[i];
                else
                    EXPECT_EQ(file_read(names[i]), i == 0 ? HIGH_SCORES_PLACEHOLDER : SCORES_PLACEHOLDER);
            }

            test_returns_promptly("clearing", high_score_files_clear);
            ASSERT_NE(high_scores_text, nullptr);
            if (at != 1)
                EXPECT_STREQ(high_scores_text, "");
            for (int i = 0; i < 2; ++i) {
                if (at == 2 || at == i)
                    EXPECT_TRUE(identity_of(names[i]) == before[i]) << names[i] << " was changed";
            }
            EXPECT_FALSE(file_exists("nowhere"));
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
        const Identity before = identity_of("highscores.database");

        test_returns_promptly("loading", high_score_files_load);

        ASSERT_NE(high_scores_text, nullptr);
        ASSERT_NE(scores_text, nullptr);
        EXPECT_EQ(std::string(high_scores_text), std::string(KIB64, 'N'));
        EXPECT_EQ(std::string(scores_text), std::string(KIB64, 'N'));
        EXPECT_TRUE(identity_of("highscores.database") == before);
        EXPECT_EQ(identity_of("scores.database").size, static_cast<off_t>(c.ns + std::strlen(c.tail)));
    }
}

// A link to a regular file is read like the file; a clear takes the link
// away and writes a new table file in its place, leaving the file it named.
// A write through a link replaces the file it leads to, in whichever folder,
// and nothing else there: files beside it that the game did not make, named
// as its new files once were or look now, stay byte for byte as they were.
TEST_F(ScoreFilesTest, LinkToARegularFileIsReadAndClearTakesOnlyTheLink)
{
    const char* const SCORES_120 = "120^";
    for (const WriteWay& way : WRITE_WAYS) {
        for (const std::string folder : {"", "other/"}) {
            SCOPED_TRACE(testing::Message() << way.what << ", the links lead to \"" << folder << "kept.*\"");
            restart();
            score_files_unnamed_refuse(way.unnamed_refused);
            if (!folder.empty())
                ASSERT_TRUE(std::filesystem::create_directory(folder));
            const std::string table = folder + "kept.table";
            const std::string scores = folder + "kept.scores";
            file_write(table.c_str(), TABLE_ANN);
            file_write(scores.c_str(), SCORES_120);
            std::vector<std::string> bystanders;
            for (const char* kept : {"kept.table", "kept.scores"}) {
                bystanders.push_back(folder + kept + ".new");
                bystanders.push_back(folder + "." + kept + ".0123456789abcdef.new");
            }
            std::vector<Identity> before;
            for (const std::string& name : bystanders) {
                file_write(name.c_str(), "not the game's: " + name);
                before.push_back(identity_of(name.c_str()));
            }
            ASSERT_EQ(symlink(table.c_str(), SCORE_FILES[0]), 0);
            ASSERT_EQ(symlink(scores.c_str(), SCORE_FILES[1]), 0);

            high_score_files_load();
            EXPECT_STREQ(high_scores_text, TABLE_ANN);
            EXPECT_STREQ(scores_text, SCORES_120);

            high_score_files_clear();
            EXPECT_FALSE(std::filesystem::is_symlink(SCORE_FILES[0]));
            EXPECT_EQ(file_read(table.c_str()), TABLE_ANN);
            EXPECT_EQ(std::string(high_scores_text), HIGH_SCORES_PLACEHOLDER);
            // The scores file is still the link: the placeholders go into what it names.
            EXPECT_TRUE(std::filesystem::is_symlink(SCORE_FILES[1]));
            EXPECT_EQ(file_read(scores.c_str()), SCORES_PLACEHOLDER);

            // With the scores file gone, a load writes the table through its link.
            ASSERT_EQ(unlink(SCORE_FILES[0]), 0);
            ASSERT_EQ(symlink(table.c_str(), SCORE_FILES[0]), 0);
            ASSERT_EQ(unlink(SCORE_FILES[1]), 0);
            high_score_files_load();
            EXPECT_TRUE(std::filesystem::is_symlink(SCORE_FILES[0]));
            EXPECT_EQ(file_read(table.c_str()), HIGH_SCORES_PLACEHOLDER);
            EXPECT_EQ(file_read(SCORE_FILES[1]), SCORES_PLACEHOLDER);

            for (size_t i = 0; i < bystanders.size(); ++i) {
                EXPECT_EQ(file_read(bystanders[i].c_str()), "not the game's: " + bystanders[i]);
                EXPECT_TRUE(identity_of(bystanders[i].c_str()) == before[i]) << bystanders[i] << " was replaced";
            }
            std::set<std::string> names = {SCORE_FILES[0], SCORE_FILES[1], table, scores};
            names.insert(bystanders.begin(), bystanders.end());
            if (!folder.empty())
                names.insert("other");
            std::set<std::string> there;
            for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
                there.insert(entry.path().lexically_relative(".").string());
            EXPECT_EQ(there, names);
        }
    }
}

// In a working directory that refuses new files, loading and clearing write
// nothing and leave both texts empty but usable.
void expect_unwritable_directory_handled()
{
    high_score_files_load();
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_STREQ(high_scores_text, "");
    EXPECT_STREQ(scores_text, "");

    high_score_files_clear();
    ASSERT_NE(high_scores_text, nullptr);
    ASSERT_NE(scores_text, nullptr);
    EXPECT_STREQ(high_scores_text, "");

    EXPECT_FALSE(file_exists("highscores.database"));
    EXPECT_FALSE(file_exists("scores.database"));
}

TEST_F(ScoreFilesTest, ReadOnlyWorkingDirectory)
{
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    if (access(".", W_OK) == 0)
        GTEST_SKIP() << "running as root: directory permissions do not stop writes "
                        "(RemovedWorkingDirectory covers the refused creation)";
    expect_unwritable_directory_handled();
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A working directory removed while current refuses new files to everyone,
// root included.
TEST_F(ScoreFilesTest, RemovedWorkingDirectory)
{
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    expect_unwritable_directory_handled();
}

// What stands at each score file's name: its bytes, or null where nothing is.
using Contents = const char* [2];

void files_put(const Contents& contents)
{
    for (int i = 0; i < 2; ++i) {
        if (contents[i] != nullptr)
            file_write(SCORE_FILES[i], contents[i]);
    }
}

// Each name holds its bytes, read through a link, or nothing stands there.
void expect_holding(const Contents& contents)
{
    for (int i = 0; i < 2; ++i) {
        if (contents[i] == nullptr)
            EXPECT_FALSE(identity_of(SCORE_FILES[i]).exists) << SCORE_FILES[i] << " is there";
        else
            EXPECT_EQ(file_read(SCORE_FILES[i]), contents[i]) << SCORE_FILES[i];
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

// A file-size limit: a write past it fails with EFBIG and raises SIGXFSZ,
// which is ignored or, at its default, ends the process. Both come back
// when the limit goes out of scope.
struct FileSizeLimit {
    FileSizeLimit(rlim_t bytes, void (*on_signal)(int))
    {
        handler = std::signal(SIGXFSZ, on_signal);
        got = getrlimit(RLIMIT_FSIZE, &before) == 0;
        rlimit lower = before;
        lower.rlim_cur = bytes;
        set = got && setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        if (got)
            setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
    rlimit before{};
    void (*handler)(int);
    bool got = false;
    bool set = false;
};

// Runs fn in a forked child that ends with _exit (gtest's exit never runs
// there), 0 when fn returns; what fn writes to the descriptor it is given
// comes back in *said. Gives the child's wait status.
int child_run(const std::function<void(int out)>& fn, std::string* said = nullptr)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        fn(pipe_fds[1]);
        _exit(0);
    }
    close(pipe_fds[1]);
    int status = -1;
    test_returns_promptly("the child", [&] {
        std::string got;
        char buffer[512];
        for (;;) {
            ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        if (said != nullptr)
            *said = got;
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
    close(pipe_fds[0]);
    return status;
}

// A write that fails part-way (a file-size limit with SIGXFSZ ignored fails
// it with EFBIG, as a full disk does with ENOSPC) changes nothing: a missing
// name stays missing, a file there stays byte for byte the same file, and no
// new file is left beside it. Once the limit is lifted, the next load writes
// the placeholders.
TEST_F(ScoreFilesTest, FailedWriteLeavesEachNameAsItWas)
{
    struct Case {
        const char* what;
        rlim_t limit;        // bytes a file may hold
        Contents before;     // table, scores
        bool scores_linked;  // scores.database a link to kept.scores, which holds before[1]
        void (*op)();
        Contents after;      // on disk
        Contents texts;
    };
    const char* const SCORES_PH = SCORES_PLACEHOLDER.c_str();
    const Case cases[] = {
        {"neither file, neither fits", 10, {}, false, high_score_files_load, {}, {"", ""}},
        {"neither file, only the scores fit", 100, {}, false, high_score_files_load, {nullptr, SCORES_PH}, {"", SCORES_PH}},
        {"scores missing, the table there", 10, {TABLE_ANN, nullptr}, false, high_score_files_load, {TABLE_ANN, nullptr}, {TABLE_ANN, ""}},
        {"table missing, the scores there", 10, {nullptr, SCORES_900}, false, high_score_files_load, {nullptr, SCORES_900}, {"", SCORES_900}},
        {"table missing, the scores a link to a file", 10, {nullptr, SCORES_900}, true, high_score_files_load, {nullptr, SCORES_900}, {"", SCORES_900}},
        {"clear", 10, {TABLE_ANN, SCORES_900}, false, high_score_files_clear, {nullptr, SCORES_900}, {"", SCORES_900}},
    };
    for (const WriteWay& way : WRITE_WAYS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << way.what << ": " << c.what);
            restart();
            score_files_unnamed_refuse(way.unnamed_refused);
            high_score_texts_free();
            const std::set<std::string> extra = c.scores_linked ? std::set<std::string>{"kept.scores"} : std::set<std::string>{};
            if (c.scores_linked) {
                file_write("kept.scores", c.before[1]);
                ASSERT_EQ(symlink("kept.scores", SCORE_FILES[1]), 0);
                files_put({c.before[0], nullptr});
            } else {
                files_put(c.before);
            }
            Identity before[2] = {identity_of(SCORE_FILES[0]), identity_of(SCORE_FILES[1])};
            const Identity kept = identity_of("kept.scores");

            {
                FileSizeLimit limit(c.limit, SIG_IGN);
                ASSERT_TRUE(limit.set);
                c.op();
            }

            expect_holding(c.after);
            for (int i = 0; i < 2; ++i) {
                if (c.before[i] != nullptr && c.after[i] == c.before[i])
                    EXPECT_TRUE(identity_of(SCORE_FILES[i]) == before[i]) << SCORE_FILES[i] << " was replaced";
            }
            EXPECT_TRUE(identity_of("kept.scores") == kept) << "the file the link leads to was replaced";
            ASSERT_NE(high_scores_text, nullptr);
            ASSERT_NE(scores_text, nullptr);
            EXPECT_STREQ(high_scores_text, c.texts[0]);
            EXPECT_STREQ(scores_text, c.texts[1]);
            EXPECT_EQ(dir_names(), names_holding(c.after, extra)) << "a new file was left";

            high_score_files_load();
            expect_holding({HIGH_SCORES_PLACEHOLDER.c_str(), SCORES_PH});
            EXPECT_EQ(dir_names(), names_holding(SCORE_FILES, extra));
            if (c.scores_linked)
                EXPECT_TRUE(std::filesystem::is_symlink(SCORE_FILES[1]));
        }
    }
}

// Whether the working directory's file system makes files without a name
// (O_TMPFILE).
bool folder_offers_unnamed()
{
    int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Whether name is one a write of file makes for its new file:
// ".<file>.<16 hex digits>.new".
bool name_is_own_new(const std::string& name, const char* file)
{
    const std::string head = std::string(".") + file + ".";
    const std::string tail = ".new";
    if (name.size() != head.size() + 16 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<long>(head.size()), name.end() - static_cast<long>(tail.size()),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A process killed in the middle of a write: a file-size limit with SIGXFSZ
// at its default ends the child at the write that crosses it, with part of
// the bytes on disk. The name never holds an empty or cut file, however many
// kills come one after the other, and the next load brings the placeholders.
// A new file without a name leaves nothing behind. One made under a name of
// its own from the start (where the file system refuses unnamed ones) is
// left cut at every kill, under a name that says whose it is, and stays:
// nothing is removed that this write did not make.
TEST_F(ScoreFilesTest, KilledWriteLeavesNoCutFile)
{
    const rlim_t LIMIT = 10; // less than either file's placeholders
    const int KILLS = 3;
    struct Case {
        const char* what;
        Contents before;
        bool table_dangles; // the table's name a link to nowhere: only the scores are written
        void (*op)();
    };
    const Case cases[] = {
        {"neither file: the table's write is killed", {}, false, high_score_files_load},
        {"scores missing: the write over the table is killed", {TABLE_ANN, nullptr}, false, high_score_files_load},
        {"clear: the new table's write is killed", {TABLE_ANN, SCORES_900}, false, high_score_files_clear},
        {"table a link to nowhere: the write over the scores is killed", {nullptr, SCORES_900}, true, high_score_files_load},
    };
    for (const WriteWay& way : WRITE_WAYS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << way.what << ": " << c.what);
            restart();
            score_files_unnamed_refuse(way.unnamed_refused);
            const bool named = way.unnamed_refused || !folder_offers_unnamed();
            high_score_texts_free();
            files_put(c.before);
            if (c.table_dangles)
                ASSERT_EQ(symlink("nowhere", SCORE_FILES[0]), 0);
            const Identity link = identity_of(SCORE_FILES[0]);
            // A clear takes the table away before it writes the new one; a link
            // to nowhere reads as nothing.
            const Contents after = {c.table_dangles ? "" : c.op == high_score_files_clear ? nullptr : c.before[0], c.before[1]};
            const std::set<std::string> names = names_holding(after);

            for (int kill = 0; kill < KILLS; ++kill) {
                SCOPED_TRACE(testing::Message() << "kill " << kill + 1);
                const int status = child_run([&](int) {
                    FileSizeLimit limit(LIMIT, SIG_DFL);
                    if (!limit.set)
                        _exit(2);
                    c.op();
                });
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
                expect_holding(after);
                if (c.table_dangles)
                    EXPECT_TRUE(identity_of(SCORE_FILES[0]) == link);
            }
            // What the kills left besides the names.
            std::set<std::string> left = dir_names();
            for (const std::string& name : names)
                EXPECT_EQ(left.erase(name), 1u) << name;
            EXPECT_EQ(left.size(), named ? static_cast<size_t>(KILLS) : 0u);
            const char* const killed = SCORE_FILES[c.table_dangles ? 1 : 0];
            for (const std::string& name : left) {
                EXPECT_TRUE(name_is_own_new(name, killed)) << name << " is not named as the killed write's own";
                EXPECT_EQ(identity_of(name.c_str()).size, static_cast<off_t>(LIMIT)) << name << " is no cut write";
            }

            high_score_files_load();
            expect_holding({c.table_dangles ? "" : HIGH_SCORES_PLACEHOLDER.c_str(), SCORES_PLACEHOLDER.c_str()});
            if (c.table_dangles)
                EXPECT_TRUE(identity_of(SCORE_FILES[0]) == link);
            EXPECT_EQ(dir_names(), names_holding(SCORE_FILES, left));
        }
    }
}

// What a reader finds at a score file's name while others write it.
struct Sightings {
    int whole = 0;
    int empty = 0;
    int cut = 0;   // the first bytes of the placeholders, not all of them
    int other = 0; // anything else
};

// Reads the name once, if anything stands there, and files what it holds.
void sighting_take(const char* name, const std::string& whole, Sightings* seen)
{
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[1024];
    std::string got;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (got == whole)
        ++seen->whole;
    else if (got.empty())
        ++seen->empty;
    else if (whole.compare(0, got.size(), got) == 0)
        ++seen->cut;
    else
        ++seen->other;
}

// A folder of its own on a tmpfs (/dev/shm) where there is one, taken away
// with everything in it when this goes out of scope; empty where there is
// none. A sync costs nothing there, so writers side by side meet far more
// often in a short time than on a disk.
struct RaceFolder {
    RaceFolder()
    {
        std::string pattern = "/dev/shm/kestovar-race-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~RaceFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Games side by side in one folder, each clearing the table over and over:
// whenever a name holds a file, it holds its placeholders whole, never an
// empty or cut one, and once they are done the two files are all that is
// left. This process reads both names all the while. (Writers that shared
// one ".new" file each showed some empty files within 3 x 2000 clears.)
TEST_F(ScoreFilesTest, WritersSideBySideNeverShowAnEmptyOrCutFile)
{
    const int WRITERS = 3;
    const int CLEARS = 2000; // each, unless the time below runs out first
    const auto WRITING_TIME = std::chrono::seconds(2);
    const auto DEADLINE = WRITING_TIME * 3; // writers still running are killed
    const std::string wholes[2] = {HIGH_SCORES_PLACEHOLDER, SCORES_PLACEHOLDER};
    for (const WriteWay& way : WRITE_WAYS) {
        SCOPED_TRACE(way.what);
        restart();
        const RaceFolder race;
        if (!race.path.empty())
            ASSERT_TRUE(test_chdir(race.path));
        score_files_unnamed_refuse(way.unnamed_refused);
        files_put({HIGH_SCORES_PLACEHOLDER.c_str(), SCORES_PLACEHOLDER.c_str()});

        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> writers;
        std::fflush(nullptr);
        for (int w = 0; w < WRITERS; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (int i = 0; i < CLEARS && std::chrono::steady_clock::now() - start < WRITING_TIME; ++i)
                    high_score_files_clear();
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            writers.push_back(pid);
        }
        // The writers not yet reaped: only these are ever killed.
        auto writers_reap = [&](int options, std::vector<int>* statuses) {
            for (auto it = writers.begin(); it != writers.end();) {
                int status = 0;
                if (waitpid(*it, &status, options) == *it) {
                    statuses->push_back(status);
                    it = writers.erase(it);
                } else {
                    ++it;
                }
            }
        };
        Sightings seen[2];
        std::vector<int> statuses;
        while (!writers.empty() && std::chrono::steady_clock::now() - start < DEADLINE) {
            for (int i = 0; i < 2; ++i)
                sighting_take(SCORE_FILES[i], wholes[i], &seen[i]);
            writers_reap(WNOHANG, &statuses);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!writers.empty()) {
            ADD_FAILURE() << writers.size() << " writers did not end within the deadline";
            for (pid_t pid : writers)
                kill(pid, SIGKILL);
            writers_reap(0, &statuses);
        }
        std::printf("%s: %d writers side by side in %.2f s%s\n", way.what, WRITERS, took,
                    race.path.empty() ? "" : " on a tmpfs");
        for (int i = 0; i < 2; ++i) {
            std::printf("  %s seen %d times whole, %d empty, %d cut, %d otherwise\n", SCORE_FILES[i], seen[i].whole,
                        seen[i].empty, seen[i].cut, seen[i].other);
            EXPECT_EQ(seen[i].empty + seen[i].cut + seen[i].other, 0) << SCORE_FILES[i] << " was seen not whole";
        }
        for (int status : statuses)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer ended with wait status " << status;
        expect_holding({HIGH_SCORES_PLACEHOLDER.c_str(), SCORES_PLACEHOLDER.c_str()});
        EXPECT_EQ(dir_names(), names_holding(SCORE_FILES)) << "litter was left";
        ASSERT_TRUE(test_chdir(dir));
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
            const Identity before[2] = {identity_of(SCORE_FILES[0]), identity_of(SCORE_FILES[1])};

            std::string said;
            const int status = child_run(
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
                EXPECT_TRUE(identity_of(SCORE_FILES[i]) == before[i]) << SCORE_FILES[i] << " was changed";
            EXPECT_EQ(dir_names(), names_holding(SCORE_FILES)) << "something was made";
        }
    }
}

// A file written anew over an old one keeps the old one's mode, also where
// a link leads to it.
TEST_F(ScoreFilesTest, ReplacedFileKeepsItsMode)
{
    for (const WriteWay& way : WRITE_WAYS) {
        for (bool linked : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.what << (linked ? ", through a link" : ", at the name"));
            restart();
            score_files_unnamed_refuse(way.unnamed_refused);
            const char* file = linked ? "kept.scores" : SCORE_FILES[1];
            file_write(file, SCORES_900);
            ASSERT_EQ(chmod(file, 0604), 0);
            if (linked)
                ASSERT_EQ(symlink(file, SCORE_FILES[1]), 0);

            high_score_files_load(); // the table is missing: both are written

            EXPECT_EQ(file_read(file), SCORES_PLACEHOLDER);
            struct stat st;
            ASSERT_EQ(stat(file, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0604u);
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
