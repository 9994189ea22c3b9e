#include "core/assets/font_check.h"

#include <allegro5/allegro_ttf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/assets/asset_files.h"
#include "core/assets/font_answer.h"
#include "core/assets/font_file.h"

extern char** environ;

// The most fonts one measuring takes: the game measures two.
constexpr int FONT_RUN_MAX = 4;

// One font of a measuring: its bytes (hinting taken out) until a load takes
// them, and its verdict once known.
struct FontRunEntry {
    char name[256];
    FontBytes* bytes;
    FontMeasure measure;
    bool answered; // measure holds the verdict
    bool taken;
};

// The measuring under way: its request's mark, the program (-1: none), the
// end of the pipe it answers through (-1: none, or collected), and when the
// game stops waiting.
struct FontRun {
    FontRunEntry entries[FONT_RUN_MAX];
    int count;
    int size;
    FontMark mark;
    pid_t pid = -1;
    int answers = -1;
    double give_up;
    double waited; // the length of that wait, in seconds
};

static FontRun run = {};
static FontMeasure refusal = {FONT_FITS, 0, 0, 0, 0};
static char refusal_text[512] = "";
// The errno of a measuring program that could not be started.
static int start_error = 0;

static double clock_now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The measuring program: beside the running program, or where the build put it.
static const char* measurer_path()
{
    static char path[4096] = "";
    if (path[0] != '\0')
        return path;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        char* slash = std::strrchr(self, '/');
        if (slash != nullptr) {
            *slash = '\0';
            const int n = std::snprintf(path, sizeof path, "%.3000s/%s", self, FONT_MEASURER_NAME);
            if (n > 0 && n < (int)sizeof path && access(path, X_OK) == 0)
                return path;
        }
    }
    std::snprintf(path, sizeof path, "%s", KESTOVAR_FONT_MEASURER);
    return path;
}

// A mark for a request: this build's form, and a random half that a program
// which does not read the request cannot know (the clock's, should the
// system have no random bytes to give).
static FontMark mark_make()
{
    FontMark mark = {FONT_MEASURING_FORM, 0};
    if (getrandom(&mark.request, sizeof mark.request, GRND_NONBLOCK) != (ssize_t)sizeof mark.request) {
        timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        mark.request = ((uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec) ^ ((uint64_t)getpid() << 40);
    }
    return mark;
}

// The request for the measuring program (font_answer.h): its mark, then the
// fonts one after another.
static int request_write(const FontRun* r)
{
    const int fd = memfd_create("kestovar-fonts", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    bool ok = write(fd, &r->mark, sizeof r->mark) == (ssize_t)sizeof r->mark;
    for (int i = 0; i < r->count && ok; ++i) {
        const FontRunEntry& e = r->entries[i];
        if (e.answered)
            continue;
        const int32_t size = r->size;
        const int64_t length = e.bytes->size;
        ok = write(fd, &size, sizeof size) == (ssize_t)sizeof size &&
             write(fd, &length, sizeof length) == (ssize_t)sizeof length;
        for (int64_t at = 0; ok && at < length;) {
            const ssize_t n = write(fd, e.bytes->data + at, (size_t)(length - at));
            ok = n > 0;
            at += ok ? n : 0;
        }
    }
    if (!ok || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// fd itself, or a copy of it above the standard streams (closing fd): a game
// started with one of them closed would have them given to its own files,
// and one of the measuring program's could then be put over the other.
static int fd_above_standard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return above;
}

// Starts the measuring program with the request on its standard input and
// its standard output into answer; nothing else of the game's is left open
// in it, and every signal is at its default. Its environment is made here:
// nothing of the game's own (a malloc setting or tunable that asks for more
// memory than its bound, a preloaded library) changes how it runs, but
// FREETYPE_PROPERTIES, which the game library's FreeType reads as it starts
// and which changes how the glyphs are laid out. A process limit is waited
// out for FONT_CHECK_START_RETRY_SECONDS.
static pid_t measurer_spawn(int request, int answer)
{
    static const char PROPERTIES[] = "FREETYPE_PROPERTIES=";
    char* environment[2] = {nullptr, nullptr};
    for (char** entry = environ; *entry != nullptr && environment[0] == nullptr; ++entry)
        if (std::strncmp(*entry, PROPERTIES, sizeof PROPERTIES - 1) == 0)
            environment[0] = *entry;

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, request, 0);
    posix_spawn_file_actions_adddup2(&files, answer, 1);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char parent[24];
    std::snprintf(parent, sizeof parent, "%ld", (long)getpid());
    const char* path = measurer_path();
    char* const argv[] = {const_cast<char*>(path), parent, nullptr};
    pid_t pid = -1;
    const double until = clock_now() + FONT_CHECK_START_RETRY_SECONDS;
    for (;;) {
        start_error = posix_spawn(&pid, path, &files, &attributes, argv, environment);
        if (start_error != EAGAIN || clock_now() >= until)
            break;
        const timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return start_error == 0 ? pid : -1;
}

// Ends the measuring program, if it still runs, and takes its exit.
static void measurer_end(FontRun* r)
{
    if (r->answers >= 0)
        close(r->answers);
    r->answers = -1;
    if (r->pid > 0) {
        kill(r->pid, SIGKILL);
        // With SIGCHLD ignored the program is taken by the system and this
        // says ECHILD once it has ended.
        while (waitpid(r->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    r->pid = -1;
}

static void run_free(FontRun* r)
{
    measurer_end(r);
    for (int i = 0; i < r->count; ++i)
        font_bytes_free(r->entries[i].bytes);
    *r = FontRun{};
}

void asset_fonts_measure_start(const char* const* names, int count, int size)
{
    run_free(&run);
    run.size = size;
    run.count = count < FONT_RUN_MAX ? count : FONT_RUN_MAX;
    int to_measure = 0;
    for (int i = 0; i < run.count; ++i) {
        FontRunEntry& e = run.entries[i];
        std::snprintf(e.name, sizeof e.name, "%s", names[i]);
        e.bytes = font_bytes_read(names[i]);
        e.answered = true;
        e.measure = {FONT_NOT_READ, 0, 0, 0, 0};
        if (e.bytes == nullptr)
            continue;
        if (!font_hinting_strip(e.bytes->data, e.bytes->size)) {
            e.measure.verdict = FONT_NOT_TRUETYPE;
            continue;
        }
        e.answered = false;
        ++to_measure;
    }
    if (to_measure == 0)
        return;
    start_error = 0;
    run.mark = mark_make();
    const int request = fd_above_standard(request_write(&run));
    int answer[2] = {-1, -1};
    if (request >= 0 && pipe2(answer, O_CLOEXEC) == 0) {
        answer[0] = fd_above_standard(answer[0]);
        answer[1] = fd_above_standard(answer[1]);
    }
    if (request >= 0 && answer[0] >= 0 && answer[1] >= 0)
        run.pid = measurer_spawn(request, answer[1]);
    else
        start_error = errno;
    if (request >= 0)
        close(request);
    if (answer[1] >= 0)
        close(answer[1]);
    run.answers = answer[0];
    run.waited = to_measure * FONT_CHECK_MAX_WAIT_SECONDS;
    run.give_up = clock_now() + run.waited;
    if (run.pid < 0) {
        measurer_end(&run);
        for (int i = 0; i < run.count; ++i) {
            FontRunEntry& e = run.entries[i];
            if (!e.answered) {
                e.measure = {FONT_NO_MEASURING, 0, 0, 0, 0};
                e.answered = true;
            }
        }
    }
}

// Whether an answer is one the game can take: the measuring program's of
// this build to this request (its mark), with a verdict that the program
// gives, and for a font that fits, figures within the bounds it was judged
// by.
static bool answer_readable(const FontAnswer& answer, const FontMark& mark)
{
    if (answer.mark.form != mark.form || answer.mark.request != mark.request)
        return false;
    const FontMeasure& m = answer.measure;
    switch (m.verdict) {
    case FONT_FITS:
        return m.glyph_w >= 0 && m.glyph_w <= FONT_GLYPH_MAX_SIDE && m.glyph_h >= 0 &&
               m.glyph_h <= FONT_GLYPH_MAX_SIDE && m.pages >= 0 && m.pages <= FONT_PAGES_MAX_PIXELS &&
               m.kerning >= 0 && m.kerning <= FONT_KERNING_MAX_PS;
    case FONT_UNREADABLE:
    case FONT_GLYPH_TOO_LARGE:
    case FONT_PAGES_TOO_MANY:
    case FONT_TOO_SLOW:
    case FONT_TRICKY:
    case FONT_OUT_OF_MEMORY:
    case FONT_NO_FREETYPE:
    case FONT_KERNING_TOO_SLOW:
        return true;
    // The game's own verdicts, never the program's.
    case FONT_NOT_READ:
    case FONT_NOT_TRUETYPE:
    case FONT_MEASURING_ENDED:
    case FONT_NOT_MEASURED:
    case FONT_NO_MEASURING:
    case FONT_NO_ANSWER:
    case FONT_ANSWER_UNREADABLE:
        return false;
    }
    return false;
}

// Reads the answers, in the order the fonts were sent, until all have come,
// the program has ended or the wait is over; then ends the program. A font
// whose answer cannot be read (another mark, or cut short) is refused for
// it; a font without an answer has its measuring's end as its verdict, and
// the fonts after it were never measured.
static void run_collect(FontRun* r)
{
    if (r->answers < 0)
        return;
    FontAnswer answers[FONT_RUN_MAX];
    const size_t wanted = [&] {
        size_t n = 0;
        for (int i = 0; i < r->count; ++i)
            n += r->entries[i].answered ? 0 : 1;
        return n * sizeof(FontAnswer);
    }();
    size_t got = 0;
    bool late = false;
    while (got < wanted) {
        // Past the wait, what has come is still taken: the game may reach
        // its fonts long after they were measured (a large icon to scale).
        const double left = r->give_up - clock_now();
        pollfd p = {r->answers, POLLIN, 0};
        const int ready = poll(&p, 1, left > 0 ? (int)(left * 1000) + 1 : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && left <= 0) {
            late = true;
            break;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = read(r->answers, reinterpret_cast<char*>(answers) + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    measurer_end(r);
    size_t next = 0;
    bool ended = false;
    for (int i = 0; i < r->count; ++i) {
        FontRunEntry& e = r->entries[i];
        if (e.answered)
            continue;
        e.answered = true;
        const size_t from = next++ * sizeof(FontAnswer);
        if (from + sizeof(FontAnswer) <= got && answer_readable(answers[next - 1], r->mark))
            e.measure = answers[next - 1].measure;
        else if (from < got)
            e.measure = {FONT_ANSWER_UNREADABLE, 0, 0, 0, 0};
        else
            e.measure = {ended ? FONT_NOT_MEASURED : late ? FONT_NO_ANSWER : FONT_MEASURING_ENDED, 0, 0, 0, 0};
        ended = ended || e.measure.verdict != FONT_FITS;
    }
}

static void refusal_say(const char* name, const FontMeasure& m)
{
    refusal = m;
    // A font no folder holds is named where the game keeps its fonts.
    const char* folder = asset_file_folder(name);
    int n = std::snprintf(refusal_text, sizeof refusal_text, "%s/%s: ", folder != nullptr ? folder : ASSET_FONT_FOLDER,
                          name);
    if (n < 0 || n >= (int)sizeof refusal_text)
        return;
    char* at = refusal_text + n;
    const size_t room = sizeof refusal_text - (size_t)n;
    switch (m.verdict) {
    case FONT_FITS:
        std::snprintf(at, room, "the game library could not load it");
        break;
    case FONT_NOT_READ: {
        // A file that passed the look and was still not read whole could
        // not be read.
        const AssetFileFault fault = asset_file_fault(name);
        asset_file_fault_say(at, room, fault == ASSET_FILE_USABLE ? ASSET_FILE_UNREADABLE : fault);
        break;
    }
    case FONT_NOT_TRUETYPE:
        std::snprintf(at, room, "not a TrueType or OpenType font");
        break;
    case FONT_UNREADABLE:
        std::snprintf(at, room, "FreeType cannot read it");
        break;
    case FONT_GLYPH_TOO_LARGE:
        std::snprintf(at, room, "a glyph of %dx%d pixels, larger than %dx%d", (int)m.glyph_w, (int)m.glyph_h,
                      FONT_GLYPH_MAX_SIDE, FONT_GLYPH_MAX_SIDE);
        break;
    case FONT_PAGES_TOO_MANY:
        std::snprintf(at, room, "its glyphs could fill %lld pixels of glyph pages, more than %lld",
                      (long long)m.pages, (long long)FONT_PAGES_MAX_PIXELS);
        break;
    case FONT_KERNING_TOO_SLOW:
        std::snprintf(at, room, "its kerning could cost FreeType %lld ps a lookup, more than %lld ps",
                      (long long)m.kerning, (long long)FONT_KERNING_MAX_PS);
        break;
    case FONT_TOO_SLOW:
        std::snprintf(at, room, "its glyphs could not be measured within %g s of CPU time", FONT_CHECK_MAX_SECONDS);
        break;
    case FONT_NO_ANSWER:
        std::snprintf(at, room, "the measuring program gave no answer within the wait of %g s", run.waited);
        break;
    case FONT_TRICKY:
        std::snprintf(at, room, "FreeType would run the font's own glyph programs (a font it classes as tricky)");
        break;
    case FONT_OUT_OF_MEMORY:
        std::snprintf(at, room, "its glyphs could not be measured within %lld MiB of memory",
                      (long long)(FONT_CHECK_MAX_MEMORY >> 20));
        break;
    case FONT_MEASURING_ENDED:
        std::snprintf(at, room, "the measuring program ended before it answered");
        break;
    case FONT_NOT_MEASURED:
        std::snprintf(at, room, "not measured: the measuring ended at an earlier font");
        break;
    case FONT_NO_MEASURING:
        std::snprintf(at, room, "the measuring program %.300s could not be started: %s", measurer_path(),
                      std::strerror(start_error));
        break;
    case FONT_NO_FREETYPE:
        std::snprintf(at, room, "the measuring program %.300s could not start FreeType", measurer_path());
        break;
    case FONT_ANSWER_UNREADABLE:
        std::snprintf(at, room, "the measuring program %.300s gave an answer the game cannot read", measurer_path());
        break;
    }
}

ALLEGRO_FONT* asset_font_load(const char* name, int size)
{
    int i = 0;
    while (i < run.count && (run.entries[i].taken || run.size != size || std::strcmp(run.entries[i].name, name) != 0))
        ++i;
    if (i == run.count) {
        asset_fonts_measure_start(&name, 1, size);
        i = 0;
    }
    run_collect(&run);
    FontRunEntry& e = run.entries[i];
    e.taken = true;
    FontBytes* bytes = e.bytes;
    e.bytes = nullptr;
    if (e.measure.verdict != FONT_FITS) {
        refusal_say(name, e.measure);
        font_bytes_free(bytes);
        return nullptr;
    }
    // The font owns the file from here on, also when it fails to load:
    // closing it frees the bytes.
    ALLEGRO_FILE* file = font_bytes_file(bytes);
    ALLEGRO_FONT* font = file != nullptr ? al_load_ttf_font_f(file, name, size, 0) : nullptr;
    if (font == nullptr)
        refusal_say(name, e.measure);
    return font;
}

FontMeasure asset_font_refusal()
{
    return refusal;
}

const char* asset_font_refusal_text()
{
    return refusal_text;
}
