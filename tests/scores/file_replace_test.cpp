// Replacing a file whole or not at all, in a fresh temporary working
// directory per test.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "scores/file_replace.h"
#include "support/test_files.h"
#include "support/test_support.h"
#include "support/working_folder.h"

namespace {

// A sync or a rename that a write made, in the order made.
struct FileCall {
    bool sync;   // or a rename
    bool folder; // a sync through a directory's descriptor
    dev_t dev;   // what was synced
    ino_t ino;
};

std::atomic<bool> file_calls_watched{false};
std::mutex file_calls_lock;
std::vector<FileCall> file_calls;

void file_call_note(bool sync, int fd)
{
    if (!file_calls_watched.load())
        return;
    FileCall call = {sync, false, 0, 0};
    struct stat st;
    if (sync && fstat(fd, &st) == 0) {
        call.folder = S_ISDIR(st.st_mode);
        call.dev = st.st_dev;
        call.ino = st.st_ino;
    }
    std::lock_guard<std::mutex> hold(file_calls_lock);
    file_calls.push_back(call);
}

// The C library's own function of that name, the one after this program's.
template <typename Function>
Function file_call_next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The syncs and renames that run makes.
std::vector<FileCall> file_calls_during(const std::function<void()>& run)
{
    {
        std::lock_guard<std::mutex> hold(file_calls_lock);
        file_calls.clear();
    }
    file_calls_watched = true;
    run();
    file_calls_watched = false;
    std::lock_guard<std::mutex> hold(file_calls_lock);
    return std::move(file_calls);
}

} // namespace

// Every sync and rename of this test program passes here: the game's
// library is linked into it, so its calls bind to these, which note them
// while a write is watched and pass them on to the C library.
extern "C" int fsync(int fd)
{
    static const auto next = file_call_next<int (*)(int)>("fsync");
    file_call_note(true, fd);
    return next(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto next = file_call_next<int (*)(int)>("fdatasync");
    file_call_note(true, fd);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next = file_call_next<int (*)(const char*, const char*)>("rename");
    file_call_note(false, -1);
    return next(from, to);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept
{
    static const auto next = file_call_next<int (*)(int, const char*, int, const char*)>("renameat");
    file_call_note(false, -1);
    return next(from_folder, from, to_folder, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) noexcept
{
    static const auto next = file_call_next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    file_call_note(false, -1);
    return next(from_folder, from, to_folder, to, flags);
}

namespace {

// The two ways a new file is made: without a name until it is whole, where
// the folder's file system offers that (the test folder's does), or under a
// name of its own from the start, where it refuses.
struct WriteWay {
    const char* what;
    bool unnamed_refused;
};
const WriteWay WRITE_WAYS[] = {
    {"unnamed new file", false},
    {"named new file (no unnamed files)", true},
};

const char* const NAME = "table.dat";
const std::string OLD_BYTES = "the old content^";
const std::string NEW_BYTES(200, 'n');

// What stands at NAME before a write: nothing, a file, or a link to a file
// ("kept.dat") in the same folder or another one.
struct NameState {
    const char* what;
    const char* folder; // of the file a link leads to; null for no link
    bool file;          // a file stands at the name, or where the link leads
};
const NameState NAME_STATES[] = {
    {"free name", nullptr, false},
    {"file at the name", nullptr, true},
    {"link to a file beside it", "", true},
    {"link to a file in another folder", "other/", true},
};

// The file a write of NAME goes to in state s.
std::string name_target(const NameState& s)
{
    return s.folder != nullptr ? std::string(s.folder) + "kept.dat" : NAME;
}

// Puts state s in the working directory, the file holding OLD_BYTES.
bool name_state_put(const NameState& s)
{
    if (s.folder != nullptr && *s.folder != '\0' && !std::filesystem::create_directory(s.folder))
        return false;
    if (s.file)
        test_file_write(name_target(s).c_str(), OLD_BYTES);
    return s.folder == nullptr || symlink(name_target(s).c_str(), NAME) == 0;
}

// Every name below the working directory, files in folders as "folder/name".
std::set<std::string> tree_names()
{
    std::set<std::string> there;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        there.insert(entry.path().lexically_relative(".").string());
    return there;
}

// The names state s puts in the working directory.
std::set<std::string> name_state_names(const NameState& s)
{
    std::set<std::string> names;
    if (s.file || s.folder != nullptr)
        names.insert(NAME);
    if (s.folder != nullptr) {
        names.insert(name_target(s));
        if (*s.folder != '\0')
            names.insert("other");
    }
    return names;
}

class FileReplaceTest : public WorkingFolderTest {
protected:
    void TearDown() override
    {
        file_replace_unnamed_refuse(false);
        WorkingFolderTest::TearDown();
    }

    // Empties the working directory for the next case of a table, where
    // writes go the way given.
    void restart(const WriteWay& way = WRITE_WAYS[0])
    {
        WorkingFolderTest::restart();
        file_replace_unnamed_refuse(way.unnamed_refused);
    }

    // Runs check for each way and each state of the name, in a working
    // directory that holds just that state.
    void each_way_and_state(const std::function<void(const WriteWay&, const NameState&)>& check)
    {
        for (const WriteWay& way : WRITE_WAYS) {
            for (const NameState& s : NAME_STATES) {
                SCOPED_TRACE(testing::Message() << way.what << ": " << s.what);
                restart(way);
                if (name_state_put(s))
                    check(way, s);
                else
                    ADD_FAILURE() << "the state could not be put";
            }
        }
    }
};

// A write replaces the file at the name, or the one a link leads to in
// whichever folder, keeping its mode, and the link stays. The new file is
// synced before the rename puts it there, and its folder after it, so that
// the rename outlasts a crash. Nothing else there changes: files beside it
// that this did not make, named as new files once were or look now, stay
// byte for byte as they were, and nothing is left.
TEST_F(FileReplaceTest, ReplacesTheFileOrTheOneALinkLeadsTo)
{
    each_way_and_state([&](const WriteWay&, const NameState& s) {
        const std::string target = name_target(s);
        if (s.file)
            ASSERT_EQ(chmod(target.c_str(), 0604), 0);
        const std::string folder = s.folder != nullptr ? s.folder : "";
        const std::string base = target.substr(folder.size());
        const std::vector<std::string> bystanders = {folder + base + ".new",
                                                     folder + "." + base + ".0123456789abcdef.new"};
        std::vector<FileIdentity> before;
        for (const std::string& name : bystanders) {
            test_file_write(name.c_str(), "not ours: " + name);
            before.push_back(file_identity_of(name.c_str()));
        }

        int error = -2;
        const std::vector<FileCall> calls = file_calls_during(
            [&] { EXPECT_TRUE(file_replace(NAME, NEW_BYTES.data(), NEW_BYTES.size(), &error)); });

        EXPECT_EQ(test_file_read(target.c_str()), NEW_BYTES);
        const auto renamed = std::find_if(calls.begin(), calls.end(), [](const FileCall& c) { return !c.sync; });
        ASSERT_NE(renamed, calls.end()) << "no rename seen";
        const auto synced = [](const FileIdentity& what, bool folder) {
            return [=](const FileCall& c) {
                return c.sync && c.folder == folder && c.dev == what.dev && c.ino == what.ino;
            };
        };
        EXPECT_TRUE(std::any_of(calls.begin(), renamed, synced(file_identity_of(target.c_str()), false)))
            << "the new file was not synced before the rename";
        const FileIdentity there = file_identity_of(folder.empty() ? "." : folder.c_str());
        EXPECT_TRUE(std::any_of(renamed + 1, calls.end(), synced(there, true)))
            << "the folder was not synced after the rename";
        if (s.file) {
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0604u);
        }
        EXPECT_EQ(std::filesystem::is_symlink(NAME), s.folder != nullptr);
        for (size_t i = 0; i < bystanders.size(); ++i) {
            EXPECT_EQ(test_file_read(bystanders[i].c_str()), "not ours: " + bystanders[i]);
            EXPECT_TRUE(file_identity_of(bystanders[i].c_str()) == before[i]) << bystanders[i] << " was replaced";
        }
        std::set<std::string> names = name_state_names(s);
        names.insert(NAME);
        names.insert(bystanders.begin(), bystanders.end());
        EXPECT_EQ(tree_names(), names);
    });
}

// A write that fails part-way (a file-size limit with SIGXFSZ ignored fails
// it with EFBIG, as a full disk does with ENOSPC) changes nothing and says
// so: a free name stays free, a file there, or the one a link leads to,
// stays byte for byte the same file, and no new file is left beside it.
TEST_F(FileReplaceTest, FailedWriteLeavesTheNameAsItWas)
{
    each_way_and_state([&](const WriteWay&, const NameState& s) {
        const std::string target = name_target(s);
        const FileIdentity before[2] = {file_identity_of(NAME), file_identity_of(target.c_str())};

        int error = 0;
        bool replaced = true;
        {
            FileSizeLimit limit(10, SIG_IGN);
            ASSERT_TRUE(limit.set);
            replaced = file_replace(NAME, NEW_BYTES.data(), NEW_BYTES.size(), &error);
        }

        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, EFBIG) << file_replace_error_text(error);
        EXPECT_TRUE(file_identity_of(NAME) == before[0]) << "the name was changed";
        EXPECT_TRUE(file_identity_of(target.c_str()) == before[1]) << "the file was replaced";
        if (s.file)
            EXPECT_EQ(test_file_read(target.c_str()), OLD_BYTES);
        EXPECT_EQ(tree_names(), name_state_names(s)) << "a new file was left";
    });
}

// A folder that may not be read (mode 0333) takes the new file but cannot be
// synced after the rename: the write counts as done, and says what stopped
// the sync. Each way runs in a child; as root, to whom no mode refuses
// anything, the child takes the unprivileged user 65534, owner of the folder.
TEST_F(FileReplaceTest, FolderThatCannotBeSyncedStillTakesTheNewFile)
{
    const uid_t NOBODY = 65534;
    const bool root = geteuid() == 0;
    for (const WriteWay& way : WRITE_WAYS) {
        SCOPED_TRACE(way.what);
        restart(way);
        ASSERT_EQ(mkdir("locked", 0755), 0);
        test_file_write("locked/table.dat", OLD_BYTES);
        if (root) {
            ASSERT_EQ(chown("locked", NOBODY, NOBODY), 0);
            ASSERT_EQ(chown("locked/table.dat", NOBODY, NOBODY), 0);
        }
        ASSERT_EQ(chmod("locked", 0333), 0);

        std::string said;
        const int status = test_child_run(
            [&](int out) {
                if (root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                    _exit(77);
                if (open("locked", O_RDONLY | O_DIRECTORY) >= 0)
                    _exit(77); // readable all the same
                int error = -2;
                const bool replaced = file_replace("locked/table.dat", NEW_BYTES.data(), NEW_BYTES.size(), &error);
                if (dprintf(out, "%d %d", replaced, error) < 0)
                    _exit(3);
            },
            &said);
        ASSERT_EQ(chmod("locked", 0755), 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "the folder cannot be made unreadable here";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;

        EXPECT_EQ(said, "1 " + std::to_string(EACCES)) << "replaced, error";
        EXPECT_EQ(test_file_read("locked/table.dat"), NEW_BYTES);
        EXPECT_EQ(tree_names(), (std::set<std::string>{"locked", "locked/table.dat"}));
    }
}

// Where nothing may be written at the name, the write is refused, says why,
// is never waited on, and leaves what stands there as it is and nothing
// beside it. A link to nowhere is never written through.
TEST_F(FileReplaceTest, RefusedWriteSaysWhyAndTouchesNothing)
{
    struct Case {
        const char* what;
        const char* name;
        bool (*make)();
        int error;
    };
    const std::string too_long(PATH_MAX, 'x');
    const Case cases[] = {
        {"FIFO without a reader", NAME, [] { return mkfifo(NAME, 0644) == 0; }, FILE_REPLACE_NOT_REGULAR},
        {"directory", NAME, [] { return mkdir(NAME, 0755) == 0; }, FILE_REPLACE_NOT_REGULAR},
        {"link to /dev/null", NAME, [] { return symlink("/dev/null", NAME) == 0; }, FILE_REPLACE_NOT_REGULAR},
        {"link to nowhere", NAME, [] { return symlink("nowhere", NAME) == 0; }, FILE_REPLACE_NOT_REGULAR},
        {"link loop", NAME, [] { return symlink(NAME, NAME) == 0; }, ELOOP},
        {"no such folder", "gone/table.dat", [] { return true; }, ENOENT},
        {"name longer than a path", too_long.c_str(), [] { return true; }, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ASSERT_TRUE(c.make());
        const FileIdentity before = file_identity_of(c.name);
        const std::set<std::string> names = tree_names();

        int error = 0;
        bool replaced = true;
        test_returns_promptly("the write", [&] { replaced = file_replace(c.name, "x", 1, &error); });

        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, c.error) << file_replace_error_text(error);
        EXPECT_TRUE(file_identity_of(c.name) == before) << "what stands at the name was changed";
        EXPECT_EQ(tree_names(), names) << "something was made";
    }
    EXPECT_STREQ(file_replace_error_text(FILE_REPLACE_NOT_REGULAR), "not a regular file");
    EXPECT_STREQ(file_replace_error_text(ELOOP), std::strerror(ELOOP));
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
bool name_is_own_new(const std::string& name, const std::string& file)
{
    const std::string head = "." + file + ".";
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
// kills come one after the other, and the next write goes through. A new
// file without a name leaves nothing behind. One made under a name of its
// own from the start (where the file system refuses unnamed ones) is left
// cut at every kill, beside the file it was to replace, under a name that
// says whose it is, and stays: nothing is removed that this write did not
// make.
TEST_F(FileReplaceTest, KilledWriteLeavesNoCutFile)
{
    const rlim_t LIMIT = 10; // less than the new bytes
    const int KILLS = 3;
    each_way_and_state([&](const WriteWay& way, const NameState& s) {
        const bool named = way.unnamed_refused || !folder_offers_unnamed();
        const std::string target = name_target(s);
        const FileIdentity before[2] = {file_identity_of(NAME), file_identity_of(target.c_str())};
        const std::set<std::string> names = name_state_names(s);

        for (int kill = 0; kill < KILLS; ++kill) {
            SCOPED_TRACE(testing::Message() << "kill " << kill + 1);
            const int status = test_child_run([&](int) {
                FileSizeLimit limit(LIMIT, SIG_DFL);
                if (!limit.set)
                    _exit(2);
                int error = 0;
                file_replace(NAME, NEW_BYTES.data(), NEW_BYTES.size(), &error);
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
            EXPECT_TRUE(file_identity_of(NAME) == before[0]) << "the name was changed";
            EXPECT_TRUE(file_identity_of(target.c_str()) == before[1]) << "the file was replaced";
        }
        // What the kills left besides the names.
        std::set<std::string> left = tree_names();
        for (const std::string& name : names)
            EXPECT_EQ(left.erase(name), 1u) << name;
        EXPECT_EQ(left.size(), named ? static_cast<size_t>(KILLS) : 0u);
        const std::string folder = s.folder != nullptr ? s.folder : "";
        const std::string base = target.substr(folder.size());
        for (const std::string& name : left) {
            EXPECT_TRUE(name.compare(0, folder.size(), folder) == 0 && name_is_own_new(name.substr(folder.size()), base))
                << name << " is not named as the killed write's own";
            EXPECT_EQ(file_identity_of(name.c_str()).size, static_cast<off_t>(LIMIT)) << name << " is no cut write";
        }

        int error = 0;
        EXPECT_TRUE(file_replace(NAME, NEW_BYTES.data(), NEW_BYTES.size(), &error));
        EXPECT_EQ(test_file_read(NAME), NEW_BYTES);
        std::set<std::string> after = names;
        after.insert(NAME);
        after.insert(left.begin(), left.end());
        EXPECT_EQ(tree_names(), after);
    });
}

// What a reader finds at a name while others write it.
struct Sightings {
    int whole = 0;
    int empty = 0;
    int cut = 0;   // the first bytes of a writer's content, not all of them
    int other = 0; // anything else
};

// Reads the name once, if anything stands there, and files what it holds
// against the wholes the writers write.
void sighting_take(const char* name, const std::vector<std::string>& wholes, Sightings* seen)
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
    const auto is_whole = [&](const std::string& whole) { return got == whole; };
    const auto is_cut = [&](const std::string& whole) { return whole.compare(0, got.size(), got) == 0; };
    if (std::any_of(wholes.begin(), wholes.end(), is_whole))
        ++seen->whole;
    else if (got.empty())
        ++seen->empty;
    else if (std::any_of(wholes.begin(), wholes.end(), is_cut))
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

// Writers side by side in one folder (games sharing their score files), each
// replacing two files over and over with contents of its own: whenever a
// name holds a file, it holds one writer's content whole, never an empty,
// cut or mixed one, and once they are done the two files are all that is
// left. This process reads both names all the while, and must see them
// whole. (Writers that shared one ".new" file each showed some empty files
// within 3 x 2000 writes.)
TEST_F(FileReplaceTest, WritersSideBySideNeverShowAnEmptyOrCutFile)
{
    const int WRITERS = 3;
    const int WRITES = 2000; // each, unless the time below runs out first
    const auto WRITING_TIME = std::chrono::seconds(2);
    const auto DEADLINE = WRITING_TIME * 3; // writers still running are killed
    const char* const names[2] = {"table.dat", "scores.dat"};
    std::vector<std::string> wholes[2];
    for (int w = 0; w < WRITERS; ++w) {
        for (int i = 0; i < 2; ++i)
            wholes[i].push_back(std::string(200 + 10 * w + i, static_cast<char>('a' + w)));
    }
    for (const WriteWay& way : WRITE_WAYS) {
        SCOPED_TRACE(way.what);
        restart(way);
        const RaceFolder race;
        if (!race.path.empty())
            ASSERT_TRUE(test_chdir(race.path));
        for (int i = 0; i < 2; ++i)
            test_file_write(names[i], wholes[i][0]);

        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> writers;
        std::fflush(nullptr);
        for (int w = 0; w < WRITERS; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (int n = 0; n < WRITES && std::chrono::steady_clock::now() - start < WRITING_TIME; ++n) {
                    for (int i = 0; i < 2; ++i) {
                        int error = 0;
                        if (!file_replace(names[i], wholes[i][w].data(), wholes[i][w].size(), &error))
                            _exit(1);
                    }
                }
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
                sighting_take(names[i], wholes[i], &seen[i]);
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
            std::printf("  %s seen %d times whole, %d empty, %d cut, %d otherwise\n", names[i], seen[i].whole,
                        seen[i].empty, seen[i].cut, seen[i].other);
            EXPECT_GT(seen[i].whole, 0) << names[i] << " was never seen whole";
            EXPECT_EQ(seen[i].empty + seen[i].cut + seen[i].other, 0) << names[i] << " was seen not whole";
        }
        for (int status : statuses)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer ended with wait status " << status;
        EXPECT_EQ(test_dir_names(), (std::set<std::string>{names[0], names[1]})) << "litter was left";
        ASSERT_TRUE(test_chdir(dir));
    }
}

} // namespace
