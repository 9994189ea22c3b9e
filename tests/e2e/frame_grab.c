/* Reads a rectangle of a window over and over with XGetImage (a few
 * milliseconds a read, where a screenshot with ImageMagick takes 100-300 ms)
 * and writes every picture that differs from the one before as a PPM file,
 * so that a state shown for a fraction of a second is caught.
 *
 *   frame_grab <window> <out dir> <seconds> <x> <y> <w> <h> [pictures]
 *
 * <window> is a window id, or name=<title>: then it waits for a mapped
 * window of that title first (within <seconds>), to catch what a window
 * shows from its first pictures on.
 * Writes <out dir>/00001.ppm, 00002.ppm, ... (each whole before it gets its
 * name) until <seconds> have passed (never, with 0: the test then ends it
 * at the game's pace), [pictures] (at most 3000, the default) are written,
 * the window is gone, or SIGTERM; prints how many it read and wrote. A
 * count of pictures is a count of the game's updates, whatever the load on
 * the machine. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { MAX_FRAMES = 3000 };

static volatile sig_atomic_t stop = 0;
static int x_error = 0;

static void on_term(int sig)
{
    (void)sig;
    stop = 1;
}

static int on_x_error(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    x_error = 1;
    return 0;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int shift_of(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

/* A mapped window named `name` under `w`, or 0. */
static Window find_named(Display* d, Window w, const char* name)
{
    XTextProperty title;
    if (XGetWMName(d, w, &title) && title.value) {
        /* UTF-8 or Latin-1: the same bytes for a plain ASCII title. */
        int same = title.format == 8 && title.nitems == strlen(name) &&
                   memcmp(title.value, name, title.nitems) == 0;
        XFree(title.value);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = find_named(d, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

/* The image as packed RGB bytes. */
static void to_rgb(XImage* img, unsigned char* rgb)
{
    int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask), bs = shift_of(img->blue_mask);
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            unsigned long p;
            if (img->bits_per_pixel == 32)
                p = ((unsigned int*)(img->data + y * img->bytes_per_line))[x];
            else
                p = XGetPixel(img, x, y);
            unsigned char* o = rgb + 3 * (y * img->width + x);
            o[0] = (p & img->red_mask) >> rs;
            o[1] = (p & img->green_mask) >> gs;
            o[2] = (p & img->blue_mask) >> bs;
        }
    }
}

static int write_ppm(const char* dir, int n, const unsigned char* rgb, int w, int h)
{
    char tmp[4096], name[4096];
    snprintf(tmp, sizeof tmp, "%s/.%05d.tmp", dir, n);
    snprintf(name, sizeof name, "%s/%05d.ppm", dir, n);
    FILE* f = fopen(tmp, "wb");
    if (!f)
        return 0;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    size_t size = (size_t)w * h * 3;
    int ok = fwrite(rgb, 1, size, f) == size;
    ok = (fclose(f) == 0) && ok;
    return ok && rename(tmp, name) == 0;
}

int main(int argc, char** argv)
{
    if (argc != 8 && argc != 9) {
        fprintf(stderr, "usage: frame_grab <window> <out dir> <seconds> <x> <y> <w> <h> [pictures]\n");
        return 2;
    }
    const char* dir = argv[2];
    double seconds = atof(argv[3]);
    int x = atoi(argv[4]), y = atoi(argv[5]), w = atoi(argv[6]), h = atoi(argv[7]);
    int max_frames = argc == 9 ? atoi(argv[8]) : MAX_FRAMES;
    if (max_frames < 1 || max_frames > MAX_FRAMES)
        max_frames = MAX_FRAMES;
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "frame_grab: no X display\n");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    signal(SIGTERM, on_term);
    signal(SIGINT, on_term);

    size_t size = (size_t)w * h * 3;
    unsigned char* rgb = malloc(size);
    unsigned char* last = calloc(1, size);
    if (!rgb || !last)
        return 1;
    int reads = 0, written = 0;
    double end = seconds > 0 ? now() + seconds : HUGE_VAL;
    Window win = 0;
    if (strncmp(argv[1], "name=", 5) == 0) {
        /* Windows come and go while the tree is searched: the X errors
         * that gives are not the grab's. */
        while (!stop && now() < end && !(win = find_named(d, DefaultRootWindow(d), argv[1] + 5))) {
            struct timespec rest = {0, 2000000};
            nanosleep(&rest, NULL);
        }
        XSync(d, False);
        x_error = 0;
    } else {
        win = (Window)strtoul(argv[1], NULL, 0);
    }
    while (win && !stop && !x_error && now() < end && written < max_frames) {
        XImage* img = XGetImage(d, win, x, y, w, h, AllPlanes, ZPixmap);
        if (!img)
            break;
        ++reads;
        to_rgb(img, rgb);
        XDestroyImage(img);
        if (written == 0 || memcmp(rgb, last, size) != 0) {
            if (!write_ppm(dir, written + 1, rgb, w, h)) {
                fprintf(stderr, "frame_grab: cannot write into %s\n", dir);
                return 1;
            }
            ++written;
            memcpy(last, rgb, size);
        }
        /* A short rest: a picture of the game lasts 16 ms at least. */
        struct timespec rest = {0, 3000000};
        nanosleep(&rest, NULL);
    }
    printf("%d reads, %d pictures\n", reads, written);
    free(rgb);
    free(last);
    XCloseDisplay(d);
    return 0;
}
