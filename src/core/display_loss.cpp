#include "core/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <unistd.h>

static const char DISPLAY_LOSS_LINE[] = "kestovar: the connection to the display was lost\n";

// How long a second thread that lost the connection waits for the first to
// finish the line before it ends the process itself.
static constexpr long DISPLAY_LOSS_WAIT_NS = 500'000'000;
static constexpr long DISPLAY_LOSS_POLL_NS = 1'000'000;

static std::atomic<bool> display_loss_claimed{false};
static std::atomic<bool> display_loss_written{false};

static void display_loss_write_line()
{
    const char* p = DISPLAY_LOSS_LINE;
    size_t left = sizeof DISPLAY_LOSS_LINE - 1;
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Runs on whichever thread Xlib finds the connection gone, possibly on two at
// once. Only what is safe in a signal handler happens here: no stdio, no
// allocation, no lock, and _exit so that no exit handler runs. It never
// returns (Xlib would call exit then).
static int display_loss_on_io_error(Display*)
{
    if (!display_loss_claimed.exchange(true)) {
        display_loss_write_line();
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

void display_loss_handler_install()
{
    XSetIOErrorHandler(display_loss_on_io_error);
}
