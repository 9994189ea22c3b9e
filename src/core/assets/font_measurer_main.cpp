// kestovar-measure-fonts <parent pid>: the game's font measuring program.
// Reads fonts from its standard input (a memory file: the request's mark,
// then for each font its pixel size in 4 bytes, its length in 8, its bytes;
// font_answer.h), measures each with font_glyphs_measure and writes one
// FontAnswer for each to its standard output, in order, with the request's
// mark. A request of another form is not answered. It bounds itself:
// FONT_CHECK_MAX_SECONDS of work a font (then it answers FONT_TOO_SLOW for
// that font and ends), FONT_CHECK_MAX_MEMORY of memory (a font whose
// measuring cannot get memory is FONT_OUT_OF_MEMORY; FreeType that cannot
// start at all is FONT_NO_FREETYPE, for the first font and the end), and it
// ends with the game that started it.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/assets/font_answer.h"

// The request's mark, which every answer repeats.
static FontMark mark = {0, 0};

static bool answer_write(const FontMeasure& measure)
{
    const FontAnswer answer = {mark, measure};
    const char* p = reinterpret_cast<const char*>(&answer);
    size_t left = sizeof answer;
    while (left > 0) {
        const ssize_t n = write(1, p, left);
        if (n <= 0)
            return false;
        p += n;
        left -= (size_t)n;
    }
    return true;
}

// A font that used up its time: its answer, made before the time ran, and
// the end.
static FontAnswer time_up_answer = {};

static void on_time_up(int)
{
    (void)!write(1, &time_up_answer, sizeof time_up_answer);
    _exit(0);
}

// Limits this process: no core file, half the stack the game has (a glyph
// nested nearly as deep as the game's stack goes is refused here rather
// than met while drawing), a hard bound of work for all the fonts beside
// the timer of each, and FONT_CHECK_MAX_MEMORY of data, or less when it was
// given less. The data limit bounds all the memory measuring can take (the
// heap, FreeType's allocations) and leaves out the fonts' bytes, mapped
// read-only, and the stack, bounded above.
static void limits_set(double seconds_in_all)
{
    rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit stack;
    if (getrlimit(RLIMIT_STACK, &stack) == 0) {
        stack.rlim_cur = std::min<rlim_t>(stack.rlim_cur, 8 * 1024 * 1024) / 2;
        setrlimit(RLIMIT_STACK, &stack);
    }
    const rlim_t work = (rlim_t)std::ceil(seconds_in_all) + 1;
    rlimit cpu = {work, work + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    rlimit data;
    if (FONT_CHECK_MEMORY_BOUNDED && getrlimit(RLIMIT_DATA, &data) == 0) {
        data.rlim_cur = std::min<rlim_t>(data.rlim_cur, FONT_CHECK_MAX_MEMORY);
        data.rlim_max = std::min<rlim_t>(data.rlim_max, FONT_CHECK_MAX_MEMORY);
        setrlimit(RLIMIT_DATA, &data);
    }
}

int main(int argc, char** argv)
{
    // Ends with the game: the death signal comes when the game's thread that
    // started this one ends, and the game may have ended before it was set.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2 || getppid() != (pid_t)std::atol(argv[1]))
        return 1;

    struct stat st;
    if (fstat(0, &st) != 0 || st.st_size < (off_t)sizeof mark)
        return 1;
    const size_t size = (size_t)st.st_size;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, 0);
    if (mapped == MAP_FAILED)
        return 1;
    const unsigned char* request = static_cast<const unsigned char*>(mapped);
    std::memcpy(&mark, request, sizeof mark);
    if (mark.form != FONT_MEASURING_FORM)
        return 1;
    time_up_answer = {mark, {FONT_TOO_SLOW, 0, 0, 0, 0}};

    // Count the fonts first, for the hard bound.
    int fonts = 0;
    for (size_t at = sizeof mark; at + FONT_REQUEST_FONT_HEADER <= size; ++fonts) {
        int64_t length;
        std::memcpy(&length, request + at + sizeof(int32_t), sizeof length);
        if (length < 0 || (uint64_t)length > size - at - FONT_REQUEST_FONT_HEADER)
            break;
        at += FONT_REQUEST_FONT_HEADER + (size_t)length;
    }
    limits_set(fonts * FONT_CHECK_MAX_SECONDS);
    // Under those limits, before any font: a FreeType that cannot start says
    // nothing of the fonts.
    if (!font_glyphs_freetype_starts()) {
        answer_write({FONT_NO_FREETYPE, 0, 0, 0, 0});
        return 1;
    }

    // Each font's own time: a timer on this process's work.
    struct sigaction on_xcpu = {};
    on_xcpu.sa_handler = on_time_up;
    sigaction(SIGXCPU, &on_xcpu, nullptr);
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timer_t timer;
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0)
        return 1;

    size_t at = sizeof mark;
    for (int i = 0; i < fonts; ++i) {
        int32_t pixel_size;
        int64_t length;
        std::memcpy(&pixel_size, request + at, sizeof pixel_size);
        std::memcpy(&length, request + at + sizeof pixel_size, sizeof length);
        const unsigned char* bytes = request + at + FONT_REQUEST_FONT_HEADER;
        at += FONT_REQUEST_FONT_HEADER + (size_t)length;

        const double whole = std::floor(FONT_CHECK_MAX_SECONDS);
        itimerspec time_up = {{0, 0}, {(time_t)whole, (long)((FONT_CHECK_MAX_SECONDS - whole) * 1e9)}};
        timer_settime(timer, 0, &time_up, nullptr);
        const FontMeasure measure = font_glyphs_measure(bytes, (size_t)length, pixel_size);
        const itimerspec stop = {};
        timer_settime(timer, 0, &stop, nullptr);
        if (!answer_write(measure))
            return 1;
    }
    return 0;
}
