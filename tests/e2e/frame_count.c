/* Counts the frames a window is given, as the X server sees them drawn, so
 * that a test can wait for the game by its own pace: a starved game draws
 * few frames a second, and a deadline in frames waits for it as long as it
 * needs, where one in seconds would not.
 *
 *   frame_count <window id> <file>
 *
 * Every drawing into the window after the one counted last is a frame (the
 * DAMAGE extension reports the first drawing into a window whose damage was
 * taken away, and the count takes it away at once): a flip of the game is
 * one drawing, and frames drawn faster than this program is woken count as
 * one, so the count is never more than the frames drawn. The count is kept
 * in <file>, written whole before it gets the name, until the window is
 * gone. */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>

static int x_error = 0;

static int on_x_error(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    x_error = 1;
    return 0;
}

static int count_write(const char* file, unsigned long count)
{
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", file);
    FILE* f = fopen(tmp, "w");
    if (!f)
        return 0;
    int ok = fprintf(f, "%lu\n", count) > 0;
    ok = (fclose(f) == 0) && ok;
    return ok && rename(tmp, file) == 0;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: frame_count <window id> <file>\n");
        return 2;
    }
    const char* file = argv[2];
    Window win = (Window)strtoul(argv[1], NULL, 0);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "frame_count: no X display\n");
        return 1;
    }
    int damage_event, damage_error;
    if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
        fprintf(stderr, "frame_count: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    unsigned long count = 0;
    if (!count_write(file, count)) {
        fprintf(stderr, "frame_count: cannot write %s\n", file);
        return 1;
    }
    /* The window's end is told by its DestroyNotify, or by an error on a
     * window that had gone before. */
    XSelectInput(d, win, StructureNotifyMask);
    Damage damage = XDamageCreate(d, win, XDamageReportNonEmpty);
    XSync(d, False);
    while (!x_error) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == DestroyNotify && e.xdestroywindow.window == win)
            break;
        if (e.type != damage_event + XDamageNotify)
            continue;
        XDamageSubtract(d, damage, None, None);
        XFlush(d);
        if (!count_write(file, ++count)) {
            fprintf(stderr, "frame_count: cannot write %s\n", file);
            return 1;
        }
    }
    printf("%lu frames\n", count);
    XCloseDisplay(d);
    return 0;
}
