#include "core/app.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_physfs.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <physfs.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/assets/asset_files.h"
#include "core/bitmap_registry.h"
#include "core/display_loss.h"
#include "core/entity.h"
#include "core/input.h"
#include "core/loading_screen.h"
#include "core/main_loop.h"
#include "core/render_queue.h"

App* app = nullptr;

static AppHooks hooks{};

void app_hooks_install(const AppHooks* installed)
{
    hooks = *installed;
}

const AppHooks* app_hooks()
{
    return &hooks;
}

App* app_get()
{
    return app;
}

// The title of every error box.
static const char ERROR_BOX_TITLE[] = "Error!";

static bool app_fail(const char* heading, const char* text)
{
    // The line first: it stays when the box cannot be shown (no display) or
    // the game is ended while the box waits.
    std::fprintf(stderr, "kestovar: %s %s %s\n", ERROR_BOX_TITLE, heading, text);
    // The dialog addon starts its toolkit (GTK) only here, when a box is
    // needed: started with the other addons it cost every start-up about
    // 40 ms before the first frame and 5 MB of resident memory.
    al_init_native_dialog_addon();
    // GTK puts its own handlers of a lost display and of X errors in place as
    // it starts: one ends the game silently, the other ignores the errors of
    // the game's own connection.
    display_loss_handler_install();
    // With no window (the display failed) the box has no owner. Without a
    // display the toolkit does not start and the box returns at once.
    al_show_native_message_box(app->display, ERROR_BOX_TITLE, heading, text, nullptr, ALLEGRO_MESSAGEBOX_ERROR);
    return false;
}

void app_libraries_start(const char* program_path)
{
    // Before the game library opens its connection to the X server and starts
    // its X thread.
    display_loss_handler_install();
    al_install_system(ALLEGRO_VERSION_INT, atexit);
    al_init_image_addon();
    al_init_font_addon();
    al_init_ttf_addon();
    al_init_primitives_addon();
    // Chipmunk 7 needs no global start; the physics world is made by its
    // own set-up step.
    PHYSFS_init(program_path);
}

// The line that a file of the game could not be loaded, naming it (with its
// folder) and why.
static void load_failure_say(const char* file)
{
    std::fprintf(stderr, "kestovar: could not load %s\n", file);
}

// The line that names the picture that last failed to load, and why; false
// when none has.
static bool picture_failure_say()
{
    const char* file = asset_failed_name();
    if (file[0] == '\0')
        return false;
    load_failure_say(file);
    return true;
}

// The line that says why the window could not be made, beside the box's:
// no display named, the one named could not be opened, or it was opened and
// still held no window of the game's.
static void display_failure_say()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        std::fputs("kestovar: DISPLAY is not set: there is no display to open the window on\n", stderr);
        return;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        std::fprintf(stderr, "kestovar: the display %.200s (DISPLAY) could not be opened\n", name);
        return;
    }
    XCloseDisplay(display);
    std::fprintf(stderr, "kestovar: the display %.200s (DISPLAY) was opened, but no window could be made on it\n", name);
}

// The text font and the button font, and the size both are drawn at.
static const char* const GAME_FONTS[2] = {"times.ttf", "impact.ttf"};
static const int GAME_FONT_SIZE = 25;

// A font of the game, or null after a line that says why it was refused
// (none for a font that was not measured because an earlier one ended the
// measuring: that one's line says why).
static ALLEGRO_FONT* app_font_load(const char* name)
{
    ALLEGRO_FONT* font = asset_font_load(name, GAME_FONT_SIZE);
    if (font == nullptr && asset_font_refusal().verdict != FONT_NOT_MEASURED)
        load_failure_say(asset_font_refusal_text());
    return font;
}

bool app_init()
{
    App* a = app;
    al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_RESIZABLE);
    al_set_new_display_refresh_rate(60);
    // The fonts are measured while the window is made: the search path is
    // set first, and the verdicts are taken at the font step.
    PHYSFS_mount("images", nullptr, 1);
    PHYSFS_mount(ASSET_FONT_FOLDER, nullptr, 1);
    PHYSFS_mount("buttons", nullptr, 1);
    asset_fonts_measure_start(GAME_FONTS, 2, GAME_FONT_SIZE);
    display_loss_fault_guard(true);
    a->display = al_create_display(LOGICAL_WIDTH, LOGICAL_HEIGHT);
    display_loss_fault_guard(false);
    if (a->display == nullptr) {
        display_failure_say();
        return app_fail("Display Error:", "Failed to create window!");
    }

    // Every image is kept with straight alpha so that a tint's alpha makes
    // it translucent; the blender weights the source by its alpha.
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    blender_set(opaque_white());

    al_set_physfs_file_interface();

    al_hide_mouse_cursor(a->display);

    // A picture that does not load is named, and why, before its box.
    a->cursor = asset_bitmap_load("cursor_darkgrey.png");
    if (a->cursor == nullptr) {
        picture_failure_say();
        return app_fail("Cursor Error:", "Failed to locate cursor!");
    }

    al_set_window_title(a->display, "Kestovar!");

    a->icon = asset_icon_load("kestovardisplayicon.png");
    if (a->icon == nullptr) {
        picture_failure_say();
        return app_fail("Icon Error:", "Failed to locate icon!");
    }
    al_set_display_icon(a->display, a->icon);

    a->text_font = app_font_load(GAME_FONTS[0]);
    a->button_font = app_font_load(GAME_FONTS[1]);
    if (a->text_font == nullptr || a->button_font == nullptr)
        return app_fail("Font Error:", "Failed to load font!");

    a->clear_color = al_map_rgba(0, 0, 0, 0);

    if (!al_install_keyboard())
        return app_fail("Keyboard Error:", "Failed to install keyboard handler!");
    if (!mouse_install())
        return app_fail("Mouse Error:", "Failed to install mouse handler!");

    int rate = al_get_display_refresh_rate(a->display);
    if (rate == 0)
        rate = 60;
    a->timer = al_create_timer(1.0 / rate);
    if (a->timer == nullptr)
        return app_fail("Timer Error:", "Failed to initialize timer!");
    al_start_timer(a->timer);

    a->timer_queue = al_create_event_queue();
    al_register_event_source(a->timer_queue, al_get_timer_event_source(a->timer));

    a->input_queue = al_create_event_queue();
    al_register_event_source(a->input_queue, al_get_keyboard_event_source());
    al_register_event_source(a->input_queue, al_get_display_event_source(a->display));
    al_register_event_source(a->input_queue, al_get_mouse_event_source());

    app_screen_flags_reset(a);
    return true;
}

void app_screen_flags_reset(App* a)
{
    a->quit = false;
    a->playing = false;
    a->in_options = false;
    a->in_high_score = false;
    a->in_how_to_play = false;
    a->paused = false;
}

void app_shutdown(App* a)
{
    render_queue_free(render_queue_head());
    entity_list_free(entity_list_head());
    bitmap_registry_free(bitmap_registry_head());
    hooks.buttons_free();
    hooks.button_images_free();
    progress_bar_list_free(progress_bar_list_head());

    al_destroy_event_queue(a->timer_queue);
    al_destroy_timer(a->timer);
    al_destroy_font(a->text_font);
    al_destroy_font(a->button_font);
    asset_bitmap_destroy(a->icon);
    asset_bitmap_destroy(a->cursor);
    PHYSFS_deinit();
}

// A set-up step after app_init, which has no box: what it sets up, for the
// line that says it failed.
struct SetupStep {
    bool (*run)();
    const char* what;
};

bool app_setup()
{
    if (!app_init())
        return false;
    const SetupStep steps[] = {
        {hooks.scene_create, "the scene"},
        {hooks.main_menu_create, "the main menu"},
        {hooks.physics_world_create, "the physics world"},
    };
    for (const SetupStep& step : steps) {
        if (step.run())
            continue;
        // Set-up ends at the first image that does not load, so an image
        // named as failed is this step's.
        if (!picture_failure_say())
            std::fprintf(stderr, "kestovar: could not set up %s\n", step.what);
        return false;
    }
    return true;
}

// Opens each of descriptors 0, 1 and 2 that is not open on /dev/null (read
// for 0, write for 1 and 2). Started with one of them closed, the game's own
// X connection, pipes and files would be given its number, and what goes to
// stdout or stderr (the game's lines, a library's banner or warning) would
// be written into them; a close of "stdin" would close one of them.
static void standard_streams_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Those below are open: the lowest free number is fd itself.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int app_run(int argc, char** argv)
{
    (void)argc;
    // Before any library is started.
    standard_streams_open();
    // A write to a reader that has gone (stdout or stderr a pipe into a
    // program that has ended) fails with EPIPE and is dropped, as any failed
    // write of a line is; it does not end the game. The measuring program is
    // started with every signal at its default.
    signal(SIGPIPE, SIG_IGN);
    app_hooks_install(&game_hooks);
    // The record lives until the process ends.
    app = new (std::nothrow) App{};
    if (app == nullptr) {
        std::fputs("kestovar: no memory for the application record\n", stderr);
        return 1;
    }

    app_libraries_start(argv[0]);

    if (!app_setup())
        std::exit(1);

    loading_screen_run();
    app_main_loop();
    app_shutdown(app);
    return 0;
}
