// Preloaded into the game: the X server ends while the window is being
// made, at the game library's first question to GLX (glXGetFBConfigs), and
// the question then faults as Mesa's GLX does when the reply never comes
// (now and then it does, reading a configuration the server never sent).
// KESTOVAR_TEST_X_SERVER is the X server's pid; it is killed, and the
// question faults once the connection shows it hung up. Without it the
// question faults at once.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct __GLXFBConfigRec* GLXFBConfig;

GLXFBConfig* glXGetFBConfigs(Display* display, int screen, int* count)
{
    (void)screen;
    *count = 0;
    // Without a server named the question faults with the X server still
    // there, as a fault of any other cause.
    const char* server = getenv("KESTOVAR_TEST_X_SERVER");
    if (server != NULL)
        kill((pid_t)atol(server), SIGKILL);
    // Until the connection is hung up; a minute only tells a hang.
    struct pollfd p = {ConnectionNumber(display), POLLRDHUP, 0};
    for (int waited = 0; server != NULL && waited < 60000; waited += 10) {
        if (poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            break;
        const struct timespec step = {0, 10 * 1000 * 1000};
        nanosleep(&step, NULL);
    }
    volatile int* nowhere = NULL;
    *nowhere = 1;
    return NULL;
}
