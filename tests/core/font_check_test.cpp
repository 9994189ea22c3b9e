// The font measuring program as the game runs it, when things go wrong
// around it: the program stopped or killed while it works, no process to be
// had for a moment, the game's own standard streams closed. Each ends in an
// answer within the game's wait, and the game keeps nothing of the program's
// and closes nothing of its own. And the bound the program holds itself to,
// as seen from outside.
#include <gtest/gtest.h>

#include <allegro5/allegro_font.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <physfs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/font_check.h"
#include "support/search_path_folder.h"
#include "support/test_files.h"
#include "support/test_support.h"
#include "support/ttf_forge.h"

// Every posix_spawn of this test program passes here. The next
// spawns_to_refuse starts of the measuring program are answered EAGAIN, as
// the system answers for want of a process (a process limit), and counted.
static std::atomic<int> spawns_to_refuse{0};
static std::atomic<int> spawns_refused{0};

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* files,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const Spawn libc = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    if (std::strstr(path, FONT_MEASURER_NAME) != nullptr && spawns_to_refuse > 0) {
        --spawns_to_refuse;
        ++spawns_refused;
        return EAGAIN;
    }
    return libc != nullptr ? libc(pid, path, files, attributes, argv, envp) : ENOSYS;
}

namespace {

const std::string DATA = KESTOVAR_DATA_DIR;
const int SIZE = 25;

// The measuring program of this process's measuring under way: its pid, or
// -1 when there is none.
pid_t measurer_find()
{
    // The system keeps the first 15 bytes of a program's name.
    const std::string name = std::string(FONT_MEASURER_NAME).substr(0, 15);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        const size_t open = std::getline(stat, line) ? line.find('(') : std::string::npos;
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size())
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        long parent = -1;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == name && parent == (long)getpid())
            return (pid_t)std::stol(entry.path().filename().string());
    }
    return -1;
}

// The soft limit of the process's line of /proc/PID/limits that begins with
// what ("Max data size": RLIMIT_DATA, in bytes); -1 when it has none.
int64_t limit_of(pid_t process, const std::string& what)
{
    std::ifstream limits("/proc/" + std::to_string(process) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind(what, 0) == 0) {
            std::istringstream fields(line.substr(what.size()));
            std::string soft;
            fields >> soft;
            return soft == "unlimited" ? -1 : std::stoll(soft);
        }
    return -1;
}

// Waits until the measuring program has set its limits of CPU time, which
// it does once it has read its request, after everything it was started
// with is in place: false when it ends or the game's wait is over first.
bool measurer_at_work(pid_t measurer)
{
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(FONT_CHECK_MAX_WAIT_SECONDS);
    while (kill(measurer, 0) == 0 && std::chrono::steady_clock::now() < until) {
        if (limit_of(measurer, "Max cpu time") >= 0)
            return true;
        usleep(1000);
    }
    return false;
}

// The signals the process ignores, a bit for each (signal n at bit n - 1),
// but the C library's own from 32 up to SIGRTMIN: posix_spawn leaves those
// ignored in the program it starts, and nothing else can set them.
uint64_t signals_ignored_by(pid_t process)
{
    const std::string status = test_file_read(("/proc/" + std::to_string(process) + "/status").c_str());
    const size_t at = status.find("\nSigIgn:\t");
    uint64_t ignored = at != std::string::npos ? std::stoull(status.substr(at + 9, 16), nullptr, 16) : ~0ull;
    for (int sig = 32; sig < SIGRTMIN; ++sig)
        ignored &= ~(1ull << (sig - 1));
    return ignored;
}

// The answers of the measuring program started by this test itself, in
// environment alone, for one font at SIZE.
std::vector<FontMeasure> measurer_answers(const std::string& font, char* const environment[])
{
    std::vector<FontMeasure> answers;
    const int request = memfd_create("fonts", MFD_CLOEXEC);
    int answer[2] = {-1, -1};
    const int32_t size = SIZE;
    const int64_t length = (int64_t)font.size();
    const bool written = request >= 0 && write(request, &size, sizeof size) == (ssize_t)sizeof size &&
                         write(request, &length, sizeof length) == (ssize_t)sizeof length &&
                         write(request, font.data(), font.size()) == (ssize_t)font.size() &&
                         lseek(request, 0, SEEK_SET) == 0;
    if (!written || pipe2(answer, O_CLOEXEC) != 0) {
        close(request);
        return answers;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, request, 0);
    posix_spawn_file_actions_adddup2(&files, answer[1], 1);
    std::string path = KESTOVAR_FONT_MEASURER, parent = std::to_string(getpid());
    char* const argv[] = {path.data(), parent.data(), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, path.c_str(), &files, nullptr, argv, environment) == 0;
    posix_spawn_file_actions_destroy(&files);
    close(request);
    close(answer[1]);
    FontMeasure measure;
    while (started && read(answer[0], &measure, sizeof measure) == (ssize_t)sizeof measure)
        answers.push_back(measure);
    close(answer[0]);
    if (started)
        waitpid(pid, nullptr, 0);
    return answers;
}

class FontCheckTest : public SearchPathFolderTest {
protected:
    bool font_write(const char* name, const std::string& bytes) { return !bytes.empty() && file_write(name, bytes); }
};

// The program stopped (as a debugger or a job control stop leaves it) or
// killed while it works on a font that keeps FreeType busy: the game gives
// up at the end of its wait, or at once when the program is gone, says
// which, and leaves no process behind, stopped or not.
TEST_F(FontCheckTest, AMeasuringProgramStoppedOrKilledEndsInAnAnswerAndLeavesNothing)
{
    struct Case {
        const char* what;
        int signal;
        FontVerdict verdict;
    };
    const Case cases[] = {
        {"stopped", SIGSTOP, FONT_NO_ANSWER},
        {"killed", SIGKILL, FONT_MEASURING_ENDED},
    };
    const char* name = "busy.ttf";
    ASSERT_TRUE(font_write(name, ttf_forge({SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        asset_fonts_measure_start(&name, 1, SIZE);
        const pid_t measuring = measurer_find();
        ASSERT_GT(measuring, 0);
        ASSERT_EQ(kill(measuring, c.signal), 0);
        ALLEGRO_FONT* font = nullptr;
        // A program that cannot be ended leaves this waiting for ever.
        test_returns_within((int)FONT_CHECK_MAX_WAIT_SECONDS + 10, c.what,
                            [&] { font = asset_font_load(name, SIZE); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ((int)asset_font_refusal().verdict, (int)c.verdict) << asset_font_refusal_text();
        EXPECT_LT(seconds, FONT_CHECK_MAX_WAIT_SECONDS + 2.0);
        // Gone, and its exit taken: not even a zombie is left.
        EXPECT_EQ(kill(measuring, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        if (font != nullptr)
            al_destroy_font(font);
    }
}

// No process to be had when the game starts its measuring (a process limit
// reached): the game tries again for FONT_CHECK_START_RETRY_SECONDS. A limit
// lifted within that time lets the measuring start and the font load; one
// that never lifts ends in the font refused after that time, saying why.
TEST_F(FontCheckTest, AProcessLimitLiftedWhileTheGameTriesAgainLetsTheMeasuringStart)
{
    struct Case {
        const char* what;
        int refused; // the starts the system refuses
        bool loads;
    };
    const Case cases[] = {
        {"lifted after three tries", 3, true},
        {"never lifted", INT_MAX, false},
    };
    const char* name = "times.ttf";
    ASSERT_TRUE(font_write(name, test_file_read((DATA + "/fonts/times.ttf").c_str())));
    const std::string no_process = std::string("could not be started: ") + std::strerror(EAGAIN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawns_refused = 0;
        spawns_to_refuse = c.refused;
        const auto start = std::chrono::steady_clock::now();
        ALLEGRO_FONT* font = asset_font_load(name, SIZE);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        spawns_to_refuse = 0;
        EXPECT_GT(spawns_refused.load(), 0);
        if (c.loads) {
            EXPECT_EQ(spawns_refused.load(), c.refused);
            EXPECT_NE(font, nullptr) << asset_font_refusal_text();
        } else {
            EXPECT_EQ(font, nullptr);
            EXPECT_EQ((int)asset_font_refusal().verdict, (int)FONT_NO_MEASURING);
            EXPECT_TRUE(std::string(asset_font_refusal_text()).ends_with(no_process)) << asset_font_refusal_text();
            EXPECT_GE(seconds, FONT_CHECK_START_RETRY_SECONDS);
        }
        if (font != nullptr)
            al_destroy_font(font);
    }
}

// The measuring program runs in an environment that the game makes: of the
// game's own, FreeType's properties reach it, as they reach the game
// library's FreeType; a malloc setting that has the first allocation ask
// for more than the program's memory bound, or a preloaded library, does
// not, nor does a signal the game ignores. Looked at while it works on a
// busy font, after the game's own fonts, which load. The malloc settings
// given to the program itself leave FreeType unable to start: it says so,
// before any font.
TEST_F(FontCheckTest, TheMeasuringProgramHasAnEnvironmentOfTheGamesMaking)
{
    struct Case {
        const char* variable;
        const char* value;
        bool reaches;
        bool starves_freetype;
    };
    const Case cases[] = {
        {"MALLOC_TOP_PAD_", "1073741824", false, true},
        {"GLIBC_TUNABLES", "glibc.malloc.top_pad=1073741824", false, true},
        {"LD_PRELOAD", PRELOAD_PROBE, false, false},
        {"FREETYPE_PROPERTIES", "autofitter:no-stem-darkening=1", true, false},
    };
    const char* names[] = {"times.ttf", "impact.ttf", "busy.ttf"};
    const std::string times = test_file_read((DATA + "/fonts/times.ttf").c_str());
    ASSERT_TRUE(font_write(names[0], times));
    ASSERT_TRUE(font_write(names[1], test_file_read((DATA + "/fonts/impact.ttf").c_str())));
    ASSERT_TRUE(font_write(names[2], ttf_forge({SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2})));
    const std::string probe = std::filesystem::path(PRELOAD_PROBE).filename();
    void (*const pipe_before)(int) = signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const char* was = std::getenv(c.variable);
        const std::string before = was != nullptr ? was : "";
        setenv(c.variable, c.value, 1);
        asset_fonts_measure_start(names, 3, SIZE);
        if (was != nullptr)
            setenv(c.variable, before.c_str(), 1);
        else
            unsetenv(c.variable);
        const pid_t measurer = measurer_find();
        const bool at_work = measurer > 0 && measurer_at_work(measurer);
        EXPECT_TRUE(at_work) << "the measuring program was not at work on the busy font";
        if (at_work) {
            const std::string at = "/proc/" + std::to_string(measurer);
            std::string setting = std::string(c.variable) + "=" + c.value;
            EXPECT_EQ(test_file_read((at + "/environ").c_str()), c.reaches ? setting + '\0' : "");
            EXPECT_EQ(test_file_read((at + "/maps").c_str()).find(probe), std::string::npos);
            EXPECT_EQ(signals_ignored_by(measurer), 0u);
        }
        for (int i = 0; i < 2; ++i) {
            ALLEGRO_FONT* font = asset_font_load(names[i], SIZE);
            EXPECT_NE(font, nullptr) << asset_font_refusal_text();
            if (font != nullptr)
                al_destroy_font(font);
        }
        if (!c.starves_freetype || !FONT_CHECK_MEMORY_BOUNDED)
            continue;
        std::string setting = std::string(c.variable) + "=" + c.value;
        char* const environment[] = {setting.data(), nullptr};
        const std::vector<FontMeasure> answers = measurer_answers(times, environment);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ((int)answers[0].verdict, (int)FONT_NO_FREETYPE);
    }
    signal(SIGPIPE, pipe_before);
}

// Started with its standard streams closed, a program of the game library's
// own must not have its measuring's memory file or pipe given their
// numbers: what it later writes to stdout or stderr would go into them.
TEST_F(FontCheckTest, StandardStreamsClosedGetNoneOfTheMeasuringsDescriptors)
{
    const char* name = "times.ttf";
    ASSERT_TRUE(font_write(name, test_file_read((DATA + "/fonts/times.ttf").c_str())));
    int saved[3];
    for (int fd = 0; fd < 3; ++fd) {
        saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        ASSERT_GE(saved[fd], 10);
    }
    for (int fd = 0; fd < 3; ++fd)
        close(fd);
    asset_fonts_measure_start(&name, 1, SIZE);
    bool taken[3];
    for (int fd = 0; fd < 3; ++fd)
        taken[fd] = fcntl(fd, F_GETFD) != -1;
    ALLEGRO_FONT* font = asset_font_load(name, SIZE);
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    for (int fd = 0; fd < 3; ++fd)
        EXPECT_FALSE(taken[fd]) << "descriptor " << fd << " was given to the measuring";
    EXPECT_NE(font, nullptr) << asset_font_refusal_text();
    if (font != nullptr)
        al_destroy_font(font);
}

// The measuring program holds itself to FONT_CHECK_MAX_MEMORY of data:
// seen from outside while it measures a font that keeps it busy.
TEST_F(FontCheckTest, FontMeasuringHoldsItselfToItsMemory)
{
    if (!FONT_CHECK_MEMORY_BOUNDED)
        GTEST_SKIP() << "no memory bound under the address sanitizer";
    ASSERT_TRUE(font_write("busy.ttf", ttf_forge({SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2})));
    const char* name = "busy.ttf";
    asset_fonts_measure_start(&name, 1, SIZE);
    const pid_t measurer = measurer_find();
    ASSERT_GT(measurer, 0);
    // It sets its limits once it has read its request: waited for until it
    // has ended (its data then gone) or the game's wait is over.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(FONT_CHECK_MAX_WAIT_SECONDS);
    int64_t limit = -1, held = 0;
    while (limit < 0 && held >= 0 && std::chrono::steady_clock::now() < until) {
        limit = limit_of(measurer, "Max data size");
        held = test_memory_of("VmData", std::to_string(measurer));
        usleep(1000);
    }
    ASSERT_GE(limit, 0) << "the measuring program set no data limit";
    ASSERT_GT(held, 0) << "the measuring program ended";
    EXPECT_EQ(limit, FONT_CHECK_MAX_MEMORY);
    EXPECT_LT(held, limit);
    EXPECT_EQ(asset_font_load(name, SIZE), nullptr);
}

} // namespace
