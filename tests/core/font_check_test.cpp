// The font measuring program as the game runs it, when things go wrong
// around it: the program stopped or killed while it works, no process to be
// had for a moment, the game's own standard streams closed. Each ends in an
// answer within the game's wait, and the game keeps nothing of the program's
// and closes nothing of its own; a program whose answer is not this build's
// to this request is not believed. And the bound the program holds itself
// to, as seen from outside.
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
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/assets/font_answer.h"
#include "core/assets/font_check.h"
#include "core/assets/font_file.h"
#include "support/search_path_folder.h"
#include "support/test_files.h"
#include "support/test_support.h"
#include "support/ttf_forge.h"

// Every posix_spawn of this test program passes here. The next
// spawns_to_refuse starts of the measuring program are answered EAGAIN, as
// the system answers for want of a process (a process limit), and counted.
// A start of the measuring program that is let through is given the
// entries of spawn_environment_added beside the environment the game made
// for it, and runs stand_in in its place when that is set: a shell script,
// with the measuring program's path as $0 and the game's pid as $1. The
// path the game started is kept in measurer_started.
static std::atomic<int> spawns_to_refuse{0};
static std::atomic<int> spawns_refused{0};
static std::vector<std::string> spawn_environment_added;
static std::string stand_in;
static std::string measurer_started;

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* files,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const Spawn libc = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    if (libc == nullptr)
        return ENOSYS;
    if (std::strstr(path, FONT_MEASURER_NAME) == nullptr)
        return libc(pid, path, files, attributes, argv, envp);
    if (spawns_to_refuse > 0) {
        --spawns_to_refuse;
        ++spawns_refused;
        return EAGAIN;
    }
    measurer_started = path;
    std::vector<char*> environment;
    for (char* const* entry = envp; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    for (std::string& entry : spawn_environment_added)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    if (stand_in.empty())
        return libc(pid, path, files, attributes, argv, environment.data());
    char shell[] = "/bin/sh", dash_c[] = "-c";
    char* const shell_argv[] = {shell, dash_c, stand_in.data(), argv[0], argv[1], nullptr};
    return libc(pid, shell, files, attributes, shell_argv, environment.data());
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

// A process's limits as /proc shows them: each limit's name ("Max data
// size") to its soft and hard values ("unlimited" or a number).
std::map<std::string, std::pair<std::string, std::string>> limits_of(pid_t process)
{
    std::map<std::string, std::pair<std::string, std::string>> limits;
    std::ifstream file("/proc/" + std::to_string(process) + "/limits");
    std::string line;
    // The names take the first 26 columns.
    while (std::getline(file, line))
        if (line.size() > 26 && line.rfind("Max ", 0) == 0) {
            std::istringstream values(line.substr(26));
            std::string soft, hard;
            values >> soft >> hard;
            limits[line.substr(0, line.find_last_not_of(' ', 25) + 1)] = {soft, hard};
        }
    return limits;
}

// A limit as /proc shows it.
std::string limit_text(rlim_t limit)
{
    return limit == RLIM_INFINITY ? "unlimited" : std::to_string(limit);
}

// The descriptors a process holds open.
std::set<int> descriptors_of(pid_t process)
{
    std::set<int> open;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error))
        open.insert(std::stoi(entry.path().filename().string()));
    return open;
}

// Waits until the measuring program has set its limits of CPU time, which
// it does once it has read its request, after everything it was started
// with is in place: false when it ends first (its data then gone), or
// hangs.
bool measurer_at_work(pid_t measurer)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(TEST_HANG_SECONDS);
    while (test_memory_of("VmData", std::to_string(measurer)) >= 0 && std::chrono::steady_clock::now() < until) {
        if (limits_of(measurer)["Max cpu time"].first != "unlimited")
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

// The bytes of a value, as they go between the game and the program.
template <class T> std::string bytes_of(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The mark of the test's own requests to the measuring program.
const FontMark TEST_MARK = {FONT_MEASURING_FORM, 0x6b6573746f766172ull};

// A request for the measuring program: the mark, then the fonts at SIZE.
std::string request_of(const FontMark& mark, const std::vector<std::string>& fonts)
{
    std::string request = bytes_of(mark);
    for (const std::string& font : fonts)
        request += bytes_of((int32_t)SIZE) + bytes_of((int64_t)font.size()) + font;
    return request;
}

// How a measuring program started by the test ended: what it answered, its
// exit status, and the pages of memory it touched (each counted by the
// kernel as a page fault when first touched, and again when touched after
// it was given back: at least the most memory it held).
struct MeasurerEnd {
    std::string answer;
    int status = -1;
    long faults = 0;

    // The verdict of its first answer; FONT_MEASURING_ENDED when it gave
    // none, FONT_ANSWER_UNREADABLE when that is not marked as the test's.
    FontVerdict first_verdict() const
    {
        FontAnswer first = {TEST_MARK, {FONT_MEASURING_ENDED, 0, 0, 0, 0}};
        if (answer.size() >= sizeof first)
            std::memcpy(&first, answer.data(), sizeof first);
        const bool marked = first.mark.form == TEST_MARK.form && first.mark.request == TEST_MARK.request;
        return marked ? first.measure.verdict : FONT_ANSWER_UNREADABLE;
    }
};

// Starts the measuring program as the game does, with the fonts at SIZE as
// its request and `parent` as the game's pid, under a soft data limit of
// data_limit (RLIM_INFINITY: this process's own), in environment, and
// collects its end. Its own limits end it: it answers within its time, or
// its backstop of CPU time kills it.
MeasurerEnd measurer_run(const std::vector<std::string>& fonts, long parent, rlim_t data_limit,
                         char* const environment[] = environ)
{
    MeasurerEnd end;
    const int request = memfd_create("request", MFD_CLOEXEC);
    int answer[2];
    if (request < 0 || pipe2(answer, O_CLOEXEC) != 0)
        return end;
    const std::string bytes = request_of(TEST_MARK, fonts);
    if (write(request, bytes.data(), bytes.size()) != (ssize_t)bytes.size() || lseek(request, 0, SEEK_SET) != 0)
        return end;
    // All made before the fork: the copy of this threaded process makes
    // only calls that are safe in it until the exec.
    std::string path = KESTOVAR_FONT_MEASURER, pid = std::to_string(parent);
    char* const argv[] = {path.data(), pid.data(), nullptr};
    rlimit data;
    getrlimit(RLIMIT_DATA, &data);
    data.rlim_cur = std::min(data.rlim_cur, data_limit);
    const pid_t child = fork();
    if (child == 0) {
        if (dup2(request, 0) == 0 && dup2(answer[1], 1) == 1 && setrlimit(RLIMIT_DATA, &data) == 0)
            execve(argv[0], argv, environment);
        _exit(127);
    }
    close(request);
    close(answer[1]);
    if (child < 0) {
        close(answer[0]);
        return end;
    }
    char buffer[256];
    for (;;) {
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        end.answer.append(buffer, (size_t)n);
    }
    close(answer[0]);
    rusage usage;
    while (wait4(child, &end.status, 0, &usage) < 0 && errno == EINTR) {
    }
    end.faults = usage.ru_minflt + usage.ru_majflt;
    return end;
}

class FontCheckTest : public SearchPathFolderTest {
protected:
    bool font_write(const char* name, const std::string& bytes) { return !bytes.empty() && file_write(name, bytes); }
};

// The program stopped (as a debugger or a job control stop leaves it) or
// killed while it works on a font that keeps FreeType busy: the game gives
// up at the end of its wait, FONT_CHECK_MAX_WAIT_SECONDS for each font it
// measures, or at once when the program is gone, says which (the wait as
// the README gives it), and leaves no process behind, stopped or not.
TEST_F(FontCheckTest, AMeasuringProgramStoppedOrKilledEndsInAnAnswerAndLeavesNothing)
{
    struct Case {
        const char* what;
        int signal;
        int fonts;
        FontVerdict verdict;
        double wait; // what the game waits, in seconds
        const char* line; // what the refusal says after the font's name
    };
    const Case cases[] = {
        {"stopped", SIGSTOP, 1, FONT_NO_ANSWER, 8, "the measuring program gave no answer within the wait of 8 s"},
        {"stopped with two fonts", SIGSTOP, 2, FONT_NO_ANSWER, 16,
         "the measuring program gave no answer within the wait of 16 s"},
        {"killed", SIGKILL, 1, FONT_MEASURING_ENDED, 0, "the measuring program ended before it answered"},
    };
    const char* names[] = {"busy.ttf", "busy too.ttf"};
    for (const char* name : names)
        ASSERT_TRUE(font_write(name, ttf_forge({SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2})));
    const char* name = names[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        asset_fonts_measure_start(names, c.fonts, SIZE);
        const pid_t measuring = measurer_find();
        ASSERT_GT(measuring, 0);
        ASSERT_EQ(kill(measuring, c.signal), 0);
        ALLEGRO_FONT* font = nullptr;
        // A program that cannot be ended leaves this waiting for ever: a
        // hang, whatever the machine's pace.
        test_returns_within((int)(c.fonts * FONT_CHECK_MAX_WAIT_SECONDS + TEST_HANG_SECONDS), c.what,
                            [&] { font = asset_font_load(name, SIZE); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ((int)asset_font_refusal().verdict, (int)c.verdict) << asset_font_refusal_text();
        EXPECT_EQ(asset_font_refusal_text(), at(name) + ": " + c.line);
        // The game waited its whole wait for a stopped program, however
        // fast the machine.
        EXPECT_GE(seconds, c.wait);
        // Gone, and its exit taken: not even a zombie is left.
        EXPECT_EQ(kill(measuring, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        if (font != nullptr)
            al_destroy_font(font);
    }
}

// The bytes as a shell's printf writes them.
std::string printf_of(const std::string& bytes)
{
    std::string format = "printf '";
    char octal[8];
    for (const unsigned char byte : bytes) {
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        format += octal;
    }
    return format + "'";
}

// A measure with no stray bytes between its fields.
FontMeasure measure_of(FontVerdict verdict, int32_t glyph_side, int64_t pages, int64_t kerning)
{
    FontMeasure m;
    std::memset(&m, 0, sizeof m);
    m.verdict = verdict;
    m.glyph_w = m.glyph_h = glyph_side;
    m.pages = pages;
    m.kerning = kerning;
    return m;
}

// Answers that are not the measuring program's of this build to this
// request, from a program that stands in its place: zeros, text, a
// well-formed answer to another request, another form, an answer cut short,
// a verdict the program never gives, a "fits" whose figures break the
// bounds it is judged by. Each is refused as an answer the game cannot
// read, naming the program the game started; the program itself behind the
// same shell, and a stand-in that repeats the request's mark and answers
// "fits" at the bounds, load the font.
TEST_F(FontCheckTest, AnAnswerThatIsNotThisBuildsToThisRequestIsRefused)
{
    const char* name = "times.ttf";
    const std::string times = test_file_read((DATA + "/fonts/times.ttf").c_str());
    ASSERT_TRUE(font_write(name, times));
    // The program's own answer to a request of another mark.
    const FontMark other_request = {FONT_MEASURING_FORM, TEST_MARK.request};
    ASSERT_TRUE(font_write("other.request", request_of(other_request, {times})));
    // The request's mark, then a measure of the stand-in's making.
    const auto marked = [](const FontMeasure& m) { return "head -c " + std::to_string(sizeof(FontMark)) + "; " + printf_of(bytes_of(m)); };
    const FontMeasure fits = measure_of(FONT_FITS, FONT_GLYPH_MAX_SIDE, FONT_PAGES_MAX_PIXELS, FONT_KERNING_MAX_PS);
    struct Case {
        const char* what;
        std::string stand_in;
        bool loads;
    };
    const Case cases[] = {
        {"the program itself", "exec \"$0\" \"$1\"", true},
        {"the request's mark and a fit at every bound", marked(fits), true},
        {"4096 zero bytes", "head -c 4096 /dev/zero", false},
        {"text", "echo 'kestovar-measure-fonts: every font fits, at every size it was asked for'", false},
        {"a well-formed answer to another request", "exec \"$0\" \"$1\" <'" + at("other.request") + "'", false},
        {"another form, with the request's random half",
         printf_of(bytes_of(FONT_MEASURING_FORM + 1)) + "; tail -c +" + std::to_string(sizeof(uint64_t) + 1) +
             " | head -c " + std::to_string(sizeof(uint64_t)) + "; " + printf_of(bytes_of(fits)),
         false},
        {"the program's answer cut after its mark", "\"$0\" $$ | head -c " + std::to_string(sizeof(FontMark) + 4),
         false},
        {"a verdict no program gives", marked(measure_of((FontVerdict)200, 0, 0, 0)), false},
        {"a verdict of the game's own", marked(measure_of(FONT_NO_MEASURING, 0, 0, 0)), false},
        {"fits, with a glyph a pixel over its bound",
         marked(measure_of(FONT_FITS, FONT_GLYPH_MAX_SIDE + 1, fits.pages, fits.kerning)), false},
        {"fits, with a pixel of pages over their bound",
         marked(measure_of(FONT_FITS, FONT_GLYPH_MAX_SIDE, FONT_PAGES_MAX_PIXELS + 1, fits.kerning)), false},
        {"fits, with kerning over its bound",
         marked(measure_of(FONT_FITS, FONT_GLYPH_MAX_SIDE, fits.pages, FONT_KERNING_MAX_PS + 1)), false},
        {"fits, with a glyph of a negative width", marked(measure_of(FONT_FITS, -1, fits.pages, fits.kerning)),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in = c.stand_in;
        measurer_started.clear();
        ALLEGRO_FONT* font = nullptr;
        test_returns_within((int)FONT_CHECK_MAX_WAIT_SECONDS + 10, c.what,
                            [&] { font = asset_font_load(name, SIZE); });
        stand_in.clear();
        if (c.loads) {
            EXPECT_NE(font, nullptr) << asset_font_refusal_text();
        } else {
            EXPECT_EQ(font, nullptr);
            EXPECT_EQ((int)asset_font_refusal().verdict, (int)FONT_ANSWER_UNREADABLE) << asset_font_refusal_text();
            EXPECT_EQ(asset_font_refusal_text(), at(name) + ": the measuring program " + measurer_started +
                                                     " gave an answer the game cannot read");
        }
        EXPECT_FALSE(measurer_started.empty());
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
// given to the program itself (under its memory bound), or a library that
// keeps FreeType's auto-hinter from being added, leave FreeType unable to
// start: the program says so before any font, and the game says it of the
// first font, naming the program.
TEST_F(FontCheckTest, TheMeasuringProgramHasAnEnvironmentOfTheGamesMaking)
{
    // What FreeType does with the setting in the program's own environment.
    enum FreeTypeWith { STARTS, STARVED_UNDER_THE_BOUND, WITHOUT_THE_AUTO_HINTER };
    struct Case {
        const char* variable;
        const char* value;
        bool reaches;
        FreeTypeWith freetype;
    };
    const Case cases[] = {
        {"MALLOC_TOP_PAD_", "1073741824", false, STARVED_UNDER_THE_BOUND},
        {"GLIBC_TUNABLES", "glibc.malloc.top_pad=1073741824", false, STARVED_UNDER_THE_BOUND},
        {"LD_PRELOAD", PRELOAD_PROBE, false, STARTS},
        {"LD_PRELOAD", NO_AUTO_HINTER, false, WITHOUT_THE_AUTO_HINTER},
        {"FREETYPE_PROPERTIES", "autofitter:no-stem-darkening=1", true, STARTS},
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
        if (c.freetype == STARTS || (c.freetype == STARVED_UNDER_THE_BOUND && !FONT_CHECK_MEMORY_BOUNDED))
            continue;
        // The sanitizers' runtime lets a library be preloaded before it;
        // nothing else reads this.
        std::vector<std::string> setting = {std::string(c.variable) + "=" + c.value,
                                            "ASAN_OPTIONS=verify_asan_link_order=0"};
        std::vector<char*> environment;
        for (std::string& entry : setting)
            environment.push_back(entry.data());
        environment.push_back(nullptr);
        const MeasurerEnd end = measurer_run({times}, getpid(), RLIM_INFINITY, environment.data());
        EXPECT_EQ(end.answer.size(), sizeof(FontAnswer));
        EXPECT_EQ((int)end.first_verdict(), (int)FONT_NO_FREETYPE);
        // The same put in the program's environment as the game starts it.
        spawn_environment_added = setting;
        ALLEGRO_FONT* font = asset_font_load(names[0], SIZE);
        spawn_environment_added.clear();
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ((int)asset_font_refusal().verdict, (int)FONT_NO_FREETYPE);
        EXPECT_EQ(asset_font_refusal_text(),
                  at(names[0]) + ": the measuring program " + measurer_started + " could not start FreeType");
        if (font != nullptr)
            al_destroy_font(font);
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

// The measuring program as it runs, seen from outside while it measures a
// font that keeps it busy: it holds itself to FONT_CHECK_MAX_MEMORY of data
// (soft and hard, or less when it was given less), half the game's stack
// (at most 4 MiB), a backstop of CPU time past the font's own time, no core
// file; and it holds the standard streams alone, its answer's pipe for its
// output, none of the game's own descriptors, even one the game left open
// across an exec.
TEST_F(FontCheckTest, FontMeasuringHoldsItselfToItsMemory)
{
    ASSERT_TRUE(font_write("busy.ttf", ttf_forge({SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2})));
    const char* name = "busy.ttf";
    rlimit data, stack;
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &data), 0);
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    const rlim_t data_bound = FONT_CHECK_MEMORY_BOUNDED ? (rlim_t)FONT_CHECK_MAX_MEMORY : RLIM_INFINITY;
    const std::pair<std::string, std::string> data_expected = {limit_text(std::min(data.rlim_cur, data_bound)),
                                                               limit_text(std::min(data.rlim_max, data_bound))};
    const rlim_t stack_at_most = 4 << 20;
    const std::pair<std::string, std::string> stack_expected = {
        limit_text(stack.rlim_cur == RLIM_INFINITY ? stack_at_most : std::min(stack.rlim_cur / 2, stack_at_most)),
        limit_text(stack.rlim_max)};
    const int left_open = open("/dev/null", O_RDONLY); // no close-on-exec
    ASSERT_GE(left_open, 3);
    asset_fonts_measure_start(&name, 1, SIZE);
    close(left_open);
    const pid_t measurer = measurer_find();
    ASSERT_GT(measurer, 0);
    // It sets its limits once it has read its request: waited for until
    // they are all set, or it has ended (its data then gone), or hangs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(TEST_HANG_SECONDS);
    std::map<std::string, std::pair<std::string, std::string>> limits;
    std::set<int> descriptors;
    int64_t held = 0;
    const auto cpu_set = [&] { return limits["Max cpu time"].first != "unlimited"; };
    while (!(cpu_set() && limits["Max data size"] == data_expected) && held >= 0 &&
           std::chrono::steady_clock::now() < until) {
        usleep(1000);
        limits = limits_of(measurer);
        descriptors = descriptors_of(measurer);
        held = test_memory_of("VmData", std::to_string(measurer));
    }
    ASSERT_GT(held, 0) << "the measuring program ended";
    EXPECT_EQ(limits["Max data size"], data_expected);
    if (data.rlim_cur != RLIM_INFINITY || FONT_CHECK_MEMORY_BOUNDED)
        EXPECT_LT(held, (int64_t)std::min(data.rlim_cur, data_bound));
    EXPECT_EQ(limits["Max stack size"], stack_expected);
    EXPECT_EQ(limits["Max core file size"], std::make_pair(std::string("0"), std::string("0")));
    // The font's own time ends its work first; the backstop comes within
    // a second or two of it, its hard limit after its soft one.
    ASSERT_TRUE(cpu_set());
    const double cpu_soft = std::stod(limits["Max cpu time"].first);
    EXPECT_GT(cpu_soft, FONT_CHECK_MAX_SECONDS);
    EXPECT_LE(cpu_soft, FONT_CHECK_MAX_SECONDS + 2);
    ASSERT_NE(limits["Max cpu time"].second, "unlimited");
    EXPECT_GT(std::stod(limits["Max cpu time"].second), cpu_soft);
    EXPECT_EQ(descriptors, std::set<int>({0, 1, 2}));
    char target[64] = "";
    EXPECT_GT(readlink(("/proc/" + std::to_string(measurer) + "/fd/1").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("pipe:", 0), 0u) << target;
    EXPECT_EQ(asset_font_load(name, SIZE), nullptr);
}

// The measuring program on its own: a first glyph that runs out of memory
// as it loads is answered so, the program having touched no more memory
// than FONT_CHECK_MAX_MEMORY or the lower data limit it was given, beyond
// what it touches to measure the game's own fonts; and a program whose
// parent is not the game it was told of ends without measuring, however
// busy its font.
TEST_F(FontCheckTest, TheMeasuringProgramAnswersWithinItsMemoryAndOnlyToTheGame)
{
    if (!FONT_CHECK_MEMORY_BOUNDED)
        GTEST_SKIP() << "no memory bound under the address sanitizer";
    // What the program touches to start and measure the game's own fonts,
    // their hinting taken out, as at every start of the game.
    std::vector<std::string> own_fonts;
    for (const char* name : {"times.ttf", "impact.ttf"}) {
        own_fonts.push_back(test_file_read((DATA + "/fonts/" + name).c_str()));
        std::string& bytes = own_fonts.back();
        ASSERT_TRUE(font_hinting_strip(reinterpret_cast<unsigned char*>(bytes.data()), (int64_t)bytes.size()));
    }
    const MeasurerEnd start = measurer_run(own_fonts, getpid(), RLIM_INFINITY);
    ASSERT_EQ(start.answer.size(), 2 * sizeof(FontAnswer));
    ASSERT_EQ((int)start.first_verdict(), (int)FONT_FITS);
    // Glyph 0 of 4096 copies of 4096 copies of the glyphs after it; only a
    // space in the cmap, which keeps the auto-hinter's look at the letters
    // off them.
    TtfForgeSpec hungry = {SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 4096};
    hungry.copies = TTF_FORGE_COPIES_AFTER;
    hungry.characters = 1;
    struct Case {
        const char* what;
        TtfForgeSpec font;
        bool parent_is_this; // false: the program is told of another parent
        rlim_t data_limit;
        bool answers; // with FONT_OUT_OF_MEMORY, and exits with 0
    };
    const Case cases[] = {
        {"a first glyph that runs out of memory", hungry, true, RLIM_INFINITY, true},
        {"the same with a data limit of 16 MiB given", hungry, true, 16 << 20, true},
        {"copies of copies, for a parent that is not the game", {SIZE, 64, FONT_GLYPH_MAX_SIDE, false, 2}, false,
         RLIM_INFINITY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MeasurerEnd end =
            measurer_run({ttf_forge(c.font)}, c.parent_is_this ? getpid() : getppid(), c.data_limit);
        ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status) == 0, c.answers);
        ASSERT_EQ(end.answer.size(), c.answers ? sizeof(FontAnswer) : 0u);
        if (c.answers)
            EXPECT_EQ((int)end.first_verdict(), (int)FONT_OUT_OF_MEMORY);
        const rlim_t bound = std::min(c.data_limit, (rlim_t)FONT_CHECK_MAX_MEMORY);
        EXPECT_LE(end.faults, start.faults + (long)(bound / getpagesize())) << "pages the measuring program touched";
    }
}

} // namespace
