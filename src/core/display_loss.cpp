#include "core/display_loss.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <unistd.h>

static const char DISPLAY_LOSS_LINE[] = "kestovar: the connection to the display was lost\n";

// How long a second thread that meets the end waits for the first to finish
// the line before it ends the process itself.
static constexpr long DISPLAY_LOSS_WAIT_NS = 500'000'000;
static constexpr long DISPLAY_LOSS_POLL_NS = 1'000'000;

// One claim for both ends, a lost connection and a protocol error: whichever
// thread claims first writes its line, so the process ends with one line
// however many threads meet either end at once.
static std::atomic<bool> display_loss_claimed{false};
static std::atomic<bool> display_loss_written{false};

static void display_loss_write_line(const char* line, size_t length)
{
    while (length > 0) {
        ssize_t n = write(STDERR_FILENO, line, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        line += n;
        length -= static_cast<size_t>(n);
    }
}

// Ends the process with line on stderr and exit code 1, from whichever
// thread Xlib called a handler on, possibly two at once. Only what is safe in
// a signal handler happens here: no stdio, no allocation, no lock, and _exit
// so that no exit handler runs.
[[noreturn]] static void display_end(const char* line, size_t length)
{
    if (!display_loss_claimed.exchange(true)) {
        display_loss_write_line(line, length);
        display_loss_written.store(true);
        _exit(1);
    }
    // The other thread writes the line: ending the process now could cut it
    // short, so wait for it a while.
    timespec poll{0, DISPLAY_LOSS_POLL_NS};
    for (long waited = 0; waited < DISPLAY_LOSS_WAIT_NS && !display_loss_written.load();
         waited += DISPLAY_LOSS_POLL_NS)
        nanosleep(&poll, nullptr);
    _exit(1);
}

// It never returns (Xlib would call exit then).
static int display_loss_on_io_error(Display*)
{
    display_end(DISPLAY_LOSS_LINE, sizeof DISPLAY_LOSS_LINE - 1);
}

// The core protocol's errors by code, with the words Xlib's own report uses.
// An extension's error (a code past these) is named by its number: asking
// Xlib for its words reads the error database, allocating and taking Xlib's
// global lock, which another thread may hold while it waits here.
static const char* const X_ERROR_NAMES[] = {
    nullptr,
    "BadRequest (bad request code)",
    "BadValue (integer parameter out of range for operation)",
    "BadWindow (invalid Window parameter)",
    "BadPixmap (invalid Pixmap parameter)",
    "BadAtom (invalid Atom parameter)",
    "BadCursor (invalid Cursor parameter)",
    "BadFont (invalid Font parameter)",
    "BadMatch (invalid parameter attributes)",
    "BadDrawable (invalid Pixmap or Window parameter)",
    "BadAccess (attempt to access private resource denied)",
    "BadAlloc (insufficient resources for operation)",
    "BadColor (invalid Colormap parameter)",
    "BadGC (invalid GC parameter)",
    "BadIDChoice (invalid resource ID chosen for this connection)",
    "BadName (named color or font does not exist)",
    "BadLength (poly request too large or internal Xlib length error)",
    "BadImplementation (server does not implement operation)",
};
static constexpr int X_ERROR_NAME_COUNT = sizeof X_ERROR_NAMES / sizeof X_ERROR_NAMES[0];

// Appends text at *end, keeping within limit; returns the new end.
static char* line_append(char* end, const char* limit, const char* text)
{
    while (*text != '\0' && end < limit)
        *end++ = *text++;
    return end;
}

static char* line_append_number(char* end, const char* limit, unsigned value)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0 && end < limit)
        *end++ = digits[--n];
    return end;
}

// The line for an X protocol error, ending in a newline, into line (of size
// bytes, cut short to fit); returns its length.
static size_t x_error_line(const XErrorEvent* error, char* line, size_t size)
{
    if (size == 0)
        return 0;
    char* end = line;
    const char* limit = line + size - 1;
    end = line_append(end, limit, "kestovar: X error ");
    if (error->error_code < X_ERROR_NAME_COUNT && X_ERROR_NAMES[error->error_code] != nullptr)
        end = line_append(end, limit, X_ERROR_NAMES[error->error_code]);
    else
        end = line_append_number(end, limit, error->error_code);
    end = line_append(end, limit, " on request ");
    end = line_append_number(end, limit, error->request_code);
    // An extension's requests (from 128 on) share their code; the minor code
    // tells which one.
    if (error->request_code >= 128) {
        end = line_append(end, limit, ", minor ");
        end = line_append_number(end, limit, error->minor_code);
    }
    end = line_append(end, limit + 1, "\n");
    return static_cast<size_t>(end - line);
}

// A request that the X server refused, such as one on a window that another
// client destroyed: the game cannot go on without what it asked for.
static int display_loss_on_error(Display*, XErrorEvent* error)
{
    char line[160];
    display_end(line, x_error_line(error, line, sizeof line));
}

void display_loss_handler_install()
{
    XSetIOErrorHandler(display_loss_on_io_error);
    XSetErrorHandler(display_loss_on_error);
}

// The faults the guard takes, the handlers they had before it, and the
// descriptors it looks through for the X server's connections (the game's
// few, all low).
static const int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS};
static constexpr int FAULT_SIGNAL_COUNT = sizeof FAULT_SIGNALS / sizeof FAULT_SIGNALS[0];
static struct sigaction fault_before[FAULT_SIGNAL_COUNT];
static bool fault_guarded = false;
static int fault_descriptors = 0;
static constexpr int FAULT_DESCRIPTORS_MOST = 1024;

// Whether a socket of the process has been hung up by its peer: the game's
// only sockets are its connections to the X server. Safe in a signal
// handler.
static bool display_socket_hung_up()
{
    for (int fd = 0; fd < fault_descriptors; ++fd) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        pollfd p = {fd, POLLRDHUP, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return true;
    }
    return false;
}

static void display_loss_on_fault(int signal)
{
    if (display_socket_hung_up())
        display_end(DISPLAY_LOSS_LINE, sizeof DISPLAY_LOSS_LINE - 1);
    // Not the display's: back to the handler before, and the faulting
    // instruction, run again, meets it.
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
        if (FAULT_SIGNALS[i] == signal)
            sigaction(signal, &fault_before[i], nullptr);
}

void display_loss_fault_guard(bool on)
{
    if (on == fault_guarded)
        return;
    fault_guarded = on;
    if (!on) {
        for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
            sigaction(FAULT_SIGNALS[i], &fault_before[i], nullptr);
        return;
    }
    rlimit files;
    fault_descriptors = getrlimit(RLIMIT_NOFILE, &files) == 0
                            ? (int)std::min<rlim_t>(files.rlim_cur, FAULT_DESCRIPTORS_MOST)
                            : FAULT_DESCRIPTORS_MOST;
    struct sigaction guard = {};
    guard.sa_handler = display_loss_on_fault;
    sigemptyset(&guard.sa_mask);
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
        sigaction(FAULT_SIGNALS[i], &guard, &fault_before[i]);
}
