// gen_art: draws every picture of Kestovar! and writes them as PNG files.
//
//   gen_art DATA_DIR
//
// writes DATA_DIR/images/*.png and DATA_DIR/buttons/button_n.png. It draws
// into memory bitmaps only, so it runs without a display (no X needed).
// Every picture is drawn four times larger (twice for the two 800-wide
// ones) and averaged down, which gives smooth edges; pixels are stored
// without premultiplied alpha, the way the game loads them.
//
// Sizes, and why. The floor line is y 510 (top of the ground tile). A frame
// is placed with its centre on its physics body, and the body's box is the
// size of the frame shown at spawn.
//
// | file                         | size    | why                                              |
// |------------------------------|---------|--------------------------------------------------|
// | stickfigure_move_1.png       | 45x80   | the figure's box for the whole game: the body    |
// |                              |         | rests at y 470; its top (430) reaches into a     |
// |                              |         | high brick wall (400..460) and a high steel wall |
// |                              |         | (380..440); a jump (350 px/s up, gravity 600)    |
// |                              |         | lifts it 102 px, over a 60 px wall               |
// | stickfigure_move_2.png       | 45x80   | second run frame, same box                       |
// | stickfigure_slide.png        | 70x50   | drawn 15 lower: top 460, bottom 510, so it shows |
// |                              |         | under a high brick wall (bottom 460)             |
// | stickfigure_attack_run.png   | 70x80   | punch forward; torso on the frame's centre       |
// | stickfigure_attack_jump.png  | 70x80   | flying kick; same height as the run frames       |
// | stickfigure_attack_slide.png | 70x40   | drawn 20 lower: bottom on the floor (470..510)   |
// | stickfigure_dead.png         | 70x80   | lying figure at the bottom of an 80-high frame,  |
// |                              |         | so it lies on the floor, not at the body centre  |
// | stickfigure_lives.png        | 30x40   | lives icons at x 770, 730, 690 (30 + 10 gap)     |
// | amean_1..3.png               | 50x60   | spawns at y 450: 450 + 60 = 510                  |
// | brick_wallx2.png             | 40x60   | low at y 450 (bottom 510); high at 400 (bottom   |
// |                              |         | 460, a slide passes under it)                    |
// | steel_wall.png               | 40x60   | low at y 450; high at 380 (bottom 440)           |
// | clamp_open.png, clamp_close  | 50x60   | drops from y 0 until its bottom reaches 470      |
// | arm.png                      | 50x210  | two segments stack above the clamp; 2 x 210 =    |
// |                              |         | 420 covers the 410 px from the dropped clamp's   |
// |                              |         | top to the top of the screen; bar centred like   |
// |                              |         | the clamp's mount                                |
// | flying_fist.png              | 60x40   | flies at y 410..450, head height: slide under it |
// | spikes.png                   | 60x35   | spawns at y 475: 475 + 35 = 510                  |
// | raw_1.png, raw_2.png         | 45x45   | spawns at y 465: 465 + 45 = 510; the cannon's    |
// |                              |         | bore is 30..36 below its top, where the laser    |
// |                              |         | leaves                                           |
// | lazer.png                    | 30x6    | drawn with its top 30 below the RAW's top        |
// | plant_1.png, plant_2.png     | 45x45   | spawns at y 465: 465 + 45 = 510; rises until its |
// |                              |         | bottom is at 440                                 |
// | stem.png                     | 45x80   | drawn below the plant: covers 440..510 once it   |
// |                              |         | has risen; same width so the stalk lines up      |
// | cloud.png                    | 180x90  | new heights are drawn from 1..420 (510 - 90)     |
// | ground_block.png             | 800x90  | y 510..600, two tiles side by side, seamless     |
// | background_day.png           | 800x600 | the whole sky, opaque; its bottom strip matches  |
// |                              |         | the ground for the menus and the loading screen  |
// | cursor_darkgrey.png          | 20x20   | arrow with its tip on the top-left pixel, which  |
// |                              |         | is drawn at the pointer                          |
// | kestovardisplayicon.png      | 32x32   | window icon                                      |
// | buttons/button_n.png         | 280x60  | buttons start at x -280 (fully hidden), rest at  |
// |                              |         | 263, 50 and 475 (475 + 280 < 800), 75 px apart   |
// |                              |         | in the menu; "FPS COUNTER: OFF" at size 25 is    |
// |                              |         | 269 px wide. Light grey so the blue tint colours |
// |                              |         | it                                               |
//
// Everything but the background and the ground has transparent corners.

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

struct Pt {
    float x;
    float y;
};

// A picture being drawn: a larger memory bitmap scaled so that drawing
// happens in the final picture's pixel coordinates.
struct Canvas {
    ALLEGRO_BITMAP* big;
    int w;
    int h;
    int ss;
};

std::string out_dir;
ALLEGRO_FONT* builtin_font = nullptr;

// Colours are made without Allegro's tables so that they can be constants;
// they are kept premultiplied while drawing (Allegro's default blender).
constexpr ALLEGRO_COLOR rgb(int r, int g, int b)
{
    return ALLEGRO_COLOR{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

constexpr ALLEGRO_COLOR rgba(int r, int g, int b, int a)
{
    return ALLEGRO_COLOR{r * a / 65025.0f, g * a / 65025.0f, b * a / 65025.0f, a / 255.0f};
}

// Small deterministic generator so every run draws the same pictures.
struct Rng {
    unsigned state;
};

float rng_next(Rng& rng)
{
    rng.state = rng.state * 1664525u + 1013904223u;
    return static_cast<float>((rng.state >> 8) & 0xFFFFFF) / 16777216.0f;
}

float rng_range(Rng& rng, float lo, float hi)
{
    return lo + (hi - lo) * rng_next(rng);
}

bool canvas_begin(Canvas& c, int w, int h, int ss)
{
    c.w = w;
    c.h = h;
    c.ss = ss;
    c.big = al_create_bitmap(w * ss, h * ss);
    if (!c.big) {
        std::fprintf(stderr, "gen_art: cannot create a %dx%d bitmap\n", w * ss, h * ss);
        return false;
    }
    al_set_target_bitmap(c.big);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_scale_transform(&t, static_cast<float>(ss), static_cast<float>(ss));
    al_use_transform(&t);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    return true;
}

// Averages the large bitmap down, un-premultiplies, and writes the PNG
// through a temporary name so a reader never sees half a file.
bool canvas_save(Canvas& c, const std::string& relative)
{
    bool ok = false;
    ALLEGRO_BITMAP* small = al_create_bitmap(c.w, c.h);
    if (small) {
        ALLEGRO_LOCKED_REGION* src =
            al_lock_bitmap(c.big, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
        ALLEGRO_LOCKED_REGION* dst =
            al_lock_bitmap(small, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
        if (src && dst) {
            const int n = c.ss * c.ss;
            for (int y = 0; y < c.h; ++y) {
                unsigned char* out = static_cast<unsigned char*>(dst->data) + y * dst->pitch;
                for (int x = 0; x < c.w; ++x) {
                    unsigned sum[4] = {0, 0, 0, 0};
                    for (int sy = 0; sy < c.ss; ++sy) {
                        const unsigned char* in = static_cast<const unsigned char*>(src->data) +
                                                  (y * c.ss + sy) * src->pitch + x * c.ss * 4;
                        for (int sx = 0; sx < c.ss; ++sx)
                            for (int k = 0; k < 4; ++k)
                                sum[k] += in[sx * 4 + k];
                    }
                    unsigned char* p = out + x * 4;
                    const unsigned a = (sum[3] + n / 2) / n;
                    for (int k = 0; k < 3; ++k) {
                        unsigned v = sum[3] ? (sum[k] * 255 + sum[3] / 2) / sum[3] : 0;
                        p[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
                    }
                    p[3] = static_cast<unsigned char>(a);
                }
            }
            ok = true;
        }
        if (src)
            al_unlock_bitmap(c.big);
        if (dst)
            al_unlock_bitmap(small);
    }
    const std::string path = out_dir + "/" + relative;
    const std::string tmp = path + ".tmp" + std::to_string(getpid()) + ".png";
    if (ok)
        ok = al_save_bitmap(tmp.c_str(), small);
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "gen_art: cannot write %s\n", path.c_str());
    }
    if (small)
        al_destroy_bitmap(small);
    al_destroy_bitmap(c.big);
    c.big = nullptr;
    return ok;
}

// ---------------------------------------------------------------- helpers

void stroke(const std::vector<Pt>& pts, float thickness, ALLEGRO_COLOR col)
{
    al_draw_polyline(&pts[0].x, sizeof(Pt), static_cast<int>(pts.size()), ALLEGRO_LINE_JOIN_ROUND,
                     ALLEGRO_LINE_CAP_ROUND, col, thickness, 0);
}

// Allegro's polygon fill only takes one winding; any other is turned round.
void fill_polygon(const std::vector<Pt>& pts, ALLEGRO_COLOR col)
{
    float area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area > 0) {
        std::vector<Pt> turned(pts.rbegin(), pts.rend());
        al_draw_filled_polygon(&turned[0].x, static_cast<int>(turned.size()), col);
    } else {
        al_draw_filled_polygon(&pts[0].x, static_cast<int>(pts.size()), col);
    }
}

void outline_polygon(const std::vector<Pt>& pts, float thickness, ALLEGRO_COLOR col)
{
    al_draw_polygon(&pts[0].x, static_cast<int>(pts.size()), ALLEGRO_LINE_JOIN_ROUND, col,
                    thickness, 0);
}

// A quadrilateral whose top edge has colour top and bottom edge colour bottom.
void gradient_rect(float x1, float y1, float x2, float y2, ALLEGRO_COLOR top, ALLEGRO_COLOR bottom)
{
    ALLEGRO_VERTEX v[4] = {
        {x1, y1, 0, 0, 0, top},
        {x2, y1, 0, 0, 0, top},
        {x2, y2, 0, 0, 0, bottom},
        {x1, y2, 0, 0, 0, bottom},
    };
    al_draw_prim(v, nullptr, nullptr, 0, 4, ALLEGRO_PRIM_TRIANGLE_FAN);
}

// Clears everything outside a rounded rectangle (corners of walls, plates).
// Each corner's cut reaches a pixel beyond the edges, so the outermost
// samples are cleared too.
void erase_outside_rounded(float x1, float y1, float x2, float y2, float r)
{
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ZERO, ALLEGRO_ZERO);
    const Pt corners[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    const Pt centres[4] = {{x1 + r, y1 + r}, {x2 - r, y1 + r}, {x2 - r, y2 - r}, {x1 + r, y2 - r}};
    for (int i = 0; i < 4; ++i) {
        const float sx = (i == 0 || i == 3) ? -1.0f : 1.0f;
        const float sy = (i < 2) ? -1.0f : 1.0f;
        const Pt corner = corners[i];
        // nudges a point on the rectangle's edge one pixel outwards
        auto outwards = [&](Pt p) {
            return std::fabs(p.x - corner.x) < 0.01f ? Pt{p.x + sx, p.y} : Pt{p.x, p.y + sy};
        };
        std::vector<Pt> poly;
        const float start = PI + i * PI / 2;
        for (int k = 0; k <= 12; ++k) {
            float a = start + (PI / 2) * k / 12.0f;
            poly.push_back({centres[i].x + r * std::cos(a), centres[i].y + r * std::sin(a)});
        }
        const Pt first = poly.front();
        const Pt last = poly.back();
        poly.push_back(outwards(last));
        poly.push_back({corner.x + sx, corner.y + sy});
        poly.push_back(outwards(first));
        fill_polygon(poly, ALLEGRO_COLOR{0, 0, 0, 0});
    }
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
}

// A little burst of lines around p: the flash of a hit.
void burst(Pt p, float r1, float r2, int rays, ALLEGRO_COLOR col, float thickness)
{
    for (int i = 0; i < rays; ++i) {
        float a = -PI / 2 + 2 * PI * i / rays;
        stroke({{p.x + r1 * std::cos(a), p.y + r1 * std::sin(a)},
                {p.x + r2 * std::cos(a), p.y + r2 * std::sin(a)}},
               thickness, col);
    }
}

void star(Pt c, float r_out, float r_in, ALLEGRO_COLOR fill, ALLEGRO_COLOR edge)
{
    std::vector<Pt> poly;
    for (int i = 0; i < 10; ++i) {
        float a = -PI / 2 + PI * i / 5;
        float r = (i % 2) ? r_in : r_out;
        poly.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    fill_polygon(poly, fill);
    outline_polygon(poly, 0.8f, edge);
}

// ---------------------------------------------------------- stick figure

constexpr ALLEGRO_COLOR INK = rgb(22, 22, 28);
constexpr ALLEGRO_COLOR INK_FAR = rgb(92, 92, 104);

struct Pose {
    Pt head;
    float head_r;
    float face;          // +1 looks right, -1 left, 0 no eye
    Pt neck;
    Pt hip;
    Pt shoulder;
    Pt near_arm[2];      // elbow, hand
    Pt far_arm[2];
    Pt near_leg[2];      // knee, foot
    Pt far_leg[2];
    float limb;          // line thickness
    bool fist;           // draw the near hand as a fist
    bool dead_eyes;
};

void figure_draw(const Pose& p)
{
    const float t = p.limb;
    stroke({p.shoulder, p.far_arm[0], p.far_arm[1]}, t, INK_FAR);
    stroke({p.hip, p.far_leg[0], p.far_leg[1]}, t, INK_FAR);
    stroke({p.neck, p.hip}, t + 0.8f, INK);
    stroke({p.hip, p.near_leg[0], p.near_leg[1]}, t, INK);
    stroke({p.shoulder, p.near_arm[0], p.near_arm[1]}, t, INK);
    if (p.fist)
        al_draw_filled_circle(p.near_arm[1].x, p.near_arm[1].y, t * 0.95f, INK);
    // head: white face in a thick ring
    al_draw_filled_circle(p.head.x, p.head.y, p.head_r, rgb(250, 250, 245));
    al_draw_circle(p.head.x, p.head.y, p.head_r - 1.2f, INK, 2.6f);
    if (p.dead_eyes) {
        const float e = p.head_r * 0.2f;
        for (float dx : {-p.head_r * 0.33f, p.head_r * 0.33f}) {
            Pt c{p.head.x + dx, p.head.y - p.head_r * 0.05f};
            stroke({{c.x - e, c.y - e}, {c.x + e, c.y + e}}, 1.5f, INK);
            stroke({{c.x - e, c.y + e}, {c.x + e, c.y - e}}, 1.5f, INK);
        }
    } else if (p.face != 0) {
        al_draw_filled_circle(p.head.x + p.face * p.head_r * 0.4f, p.head.y - p.head_r * 0.15f,
                              p.head_r * 0.17f, INK);
    }
}

// Standing run frames: 45x80, body centre at x 22.5, feet on the last row.
Pose pose_run_1()
{
    Pose p{};
    p.head = {26.5f, 10.0f};
    p.head_r = 8.5f;
    p.face = 1;
    p.neck = {24.5f, 19.5f};
    p.hip = {21.0f, 47.0f};
    p.shoulder = {24.0f, 24.5f};
    p.near_arm[0] = {31.0f, 33.0f};
    p.near_arm[1] = {38.5f, 27.5f};
    p.far_arm[0] = {15.5f, 32.0f};
    p.far_arm[1] = {9.5f, 39.5f};
    p.near_leg[0] = {29.5f, 61.0f};
    p.near_leg[1] = {38.0f, 77.5f};
    p.far_leg[0] = {14.5f, 62.0f};
    p.far_leg[1] = {5.0f, 72.5f};
    p.limb = 4.4f;
    return p;
}

Pose pose_run_2()
{
    Pose p{};
    p.head = {25.5f, 10.0f};
    p.head_r = 8.5f;
    p.face = 1;
    p.neck = {24.0f, 19.5f};
    p.hip = {21.5f, 47.0f};
    p.shoulder = {23.5f, 24.5f};
    p.near_arm[0] = {19.0f, 34.5f};
    p.near_arm[1] = {14.0f, 42.0f};
    p.far_arm[0] = {28.5f, 34.0f};
    p.far_arm[1] = {35.5f, 29.5f};
    p.near_leg[0] = {25.0f, 62.0f};
    p.near_leg[1] = {20.0f, 77.5f};
    p.far_leg[0] = {31.5f, 56.5f};
    p.far_leg[1] = {25.5f, 69.5f};
    p.limb = 4.4f;
    return p;
}

void draw_move_1()
{
    figure_draw(pose_run_1());
}

void draw_move_2()
{
    figure_draw(pose_run_2());
}

void dust(Pt c, float scale)
{
    al_draw_filled_circle(c.x, c.y, 4.5f * scale, rgba(170, 140, 100, 120));
    al_draw_filled_circle(c.x + 5 * scale, c.y + 1.5f * scale, 3.5f * scale, rgba(170, 140, 100, 100));
    al_draw_filled_circle(c.x - 4.5f * scale, c.y + 2 * scale, 3.0f * scale, rgba(170, 140, 100, 90));
}

// Baseball slide, 70x50: leaning back, front leg along the floor.
void draw_slide()
{
    dust({8.0f, 44.0f}, 1.0f);
    Pose p{};
    p.head = {22.0f, 17.0f};
    p.head_r = 8.0f;
    p.face = 1;
    p.neck = {27.0f, 25.0f};
    p.hip = {38.0f, 40.5f};
    p.shoulder = {29.0f, 28.0f};
    p.near_arm[0] = {22.5f, 36.5f};
    p.near_arm[1] = {17.0f, 46.0f};
    p.far_arm[0] = {34.5f, 20.0f};
    p.far_arm[1] = {31.0f, 11.0f};
    p.near_leg[0] = {52.0f, 43.0f};
    p.near_leg[1] = {66.0f, 47.6f};
    p.far_leg[0] = {48.0f, 33.5f};
    p.far_leg[1] = {54.0f, 47.4f};
    p.limb = 4.4f;
    figure_draw(p);
    // speed lines behind
    for (int i = 0; i < 3; ++i) {
        float y = 22.0f + 7.0f * i;
        stroke({{2.0f + 2 * i, y}, {10.0f + 2 * i, y}}, 1.4f, rgba(60, 60, 70, 140));
    }
}

// Running punch, 70x80: torso on x 35, fist far forward with a flash.
void draw_attack_run()
{
    burst({62.0f, 25.0f}, 4.5f, 8.0f, 8, rgb(255, 170, 20), 1.8f);
    Pose p{};
    p.head = {38.0f, 10.0f};
    p.head_r = 8.5f;
    p.face = 1;
    p.neck = {36.5f, 19.5f};
    p.hip = {32.0f, 47.0f};
    p.shoulder = {36.0f, 24.5f};
    p.near_arm[0] = {47.0f, 25.0f};
    p.near_arm[1] = {58.5f, 25.0f};
    p.far_arm[0] = {27.0f, 33.0f};
    p.far_arm[1] = {31.5f, 39.0f};
    p.near_leg[0] = {42.5f, 61.0f};
    p.near_leg[1] = {50.0f, 77.5f};
    p.far_leg[0] = {24.0f, 62.5f};
    p.far_leg[1] = {15.0f, 77.5f};
    p.limb = 4.4f;
    p.fist = true;
    figure_draw(p);
    for (int i = 0; i < 3; ++i) {
        float y = 21.0f + 4.0f * i;
        stroke({{10.0f + 3 * i, y}, {20.0f + 3 * i, y}}, 1.3f, rgba(60, 60, 70, 130));
    }
}

// Flying kick, 70x80: leaning back, front leg straight out.
void draw_attack_jump()
{
    burst({63.0f, 44.0f}, 4.5f, 8.0f, 8, rgb(255, 170, 20), 1.8f);
    Pose p{};
    p.head = {24.0f, 13.0f};
    p.head_r = 8.5f;
    p.face = 1;
    p.neck = {26.5f, 22.5f};
    p.hip = {32.5f, 49.0f};
    p.shoulder = {27.0f, 27.0f};
    p.near_arm[0] = {17.5f, 31.5f};
    p.near_arm[1] = {9.0f, 26.0f};
    p.far_arm[0] = {36.0f, 22.0f};
    p.far_arm[1] = {43.0f, 15.0f};
    p.near_leg[0] = {45.5f, 47.0f};
    p.near_leg[1] = {59.0f, 44.5f};
    p.far_leg[0] = {33.0f, 63.5f};
    p.far_leg[1] = {22.5f, 66.0f};
    p.limb = 4.4f;
    figure_draw(p);
    for (int i = 0; i < 3; ++i) {
        float y = 50.0f + 5.0f * i;
        stroke({{5.0f, y}, {15.0f - 2 * i, y}}, 1.3f, rgba(60, 60, 70, 130));
    }
}

// Sliding punch, 70x40: low slide with the fist forward.
void draw_attack_slide()
{
    dust({7.0f, 35.0f}, 0.9f);
    burst({63.5f, 18.0f}, 4.0f, 6.5f, 8, rgb(255, 170, 20), 1.6f);
    Pose p{};
    p.head = {17.5f, 11.0f};
    p.head_r = 7.5f;
    p.face = 1;
    p.neck = {23.0f, 18.0f};
    p.hip = {33.0f, 32.0f};
    p.shoulder = {25.0f, 20.5f};
    p.near_arm[0] = {38.0f, 19.5f};
    p.near_arm[1] = {50.5f, 18.0f};
    p.far_arm[0] = {18.5f, 27.0f};
    p.far_arm[1] = {13.0f, 36.5f};
    p.near_leg[0] = {46.5f, 34.5f};
    p.near_leg[1] = {60.0f, 37.5f};
    p.far_leg[0] = {42.0f, 26.0f};
    p.far_leg[1] = {47.0f, 37.0f};
    p.limb = 4.2f;
    p.fist = true;
    figure_draw(p);
}

// Knocked out, 70x80: flat on its back on the bottom rows, stars above.
void draw_dead()
{
    Pose p{};
    p.head = {11.0f, 68.5f};
    p.head_r = 10.0f;
    p.face = 0;
    p.dead_eyes = true;
    p.neck = {20.0f, 71.5f};
    p.hip = {46.0f, 74.0f};
    p.shoulder = {24.0f, 72.0f};
    p.near_arm[0] = {31.0f, 64.5f};
    p.near_arm[1] = {39.5f, 61.5f};
    p.far_arm[0] = {24.0f, 62.0f};
    p.far_arm[1] = {17.5f, 56.5f};
    p.near_leg[0] = {56.5f, 66.0f};
    p.near_leg[1] = {66.5f, 77.5f};
    p.far_leg[0] = {57.0f, 76.0f};
    p.far_leg[1] = {67.0f, 72.0f};
    p.limb = 4.4f;
    figure_draw(p);
    star({9.0f, 50.0f}, 4.5f, 2.0f, rgb(255, 215, 40), rgb(170, 120, 0));
    star({21.0f, 45.0f}, 3.5f, 1.6f, rgb(255, 215, 40), rgb(170, 120, 0));
    star({31.0f, 50.0f}, 4.0f, 1.8f, rgb(255, 215, 40), rgb(170, 120, 0));
    al_draw_elliptical_arc(20.0f, 50.0f, 14.0f, 4.0f, 0.0f, 2 * PI, rgba(120, 120, 130, 150), 0.9f);
}

// Lives icon, 30x40: a small cheering figure.
void draw_lives()
{
    Pose p{};
    p.head = {15.0f, 7.0f};
    p.head_r = 6.0f;
    p.face = 1;
    p.neck = {15.0f, 13.0f};
    p.hip = {15.0f, 27.0f};
    p.shoulder = {15.0f, 16.0f};
    p.near_arm[0] = {21.5f, 12.5f};
    p.near_arm[1] = {26.0f, 5.0f};
    p.far_arm[0] = {8.5f, 12.5f};
    p.far_arm[1] = {4.0f, 5.0f};
    p.near_leg[0] = {19.5f, 32.5f};
    p.near_leg[1] = {22.0f, 38.5f};
    p.far_leg[0] = {10.5f, 32.5f};
    p.far_leg[1] = {8.0f, 38.5f};
    p.limb = 3.0f;
    p.fist = false;
    figure_draw(p);
}

// ------------------------------------------------------------- obstacles

// AMEAN, 50x60: a spiky purple creature; the frames grow its spikes and
// open its mouth.
void draw_amean(int frame)
{
    const float spike_len[3] = {6.0f, 8.5f, 11.0f};
    const float bob[3] = {0.0f, -1.0f, -2.0f};
    const Pt c{25.0f, 34.0f + bob[frame]};
    const float r = 15.5f;
    constexpr ALLEGRO_COLOR body = rgb(140, 50, 170);
    constexpr ALLEGRO_COLOR body_dark = rgb(80, 20, 100);
    constexpr ALLEGRO_COLOR spike = rgb(250, 205, 70);
    constexpr ALLEGRO_COLOR spike_edge = rgb(120, 70, 20);

    // feet: shift in turns so it looks like it is stomping
    const float foot_dx[3] = {0.0f, 1.5f, -1.5f};
    for (float side : {-1.0f, 1.0f}) {
        float fx = c.x + side * 8.0f + foot_dx[frame] * side;
        stroke({{fx, c.y + 10.0f}, {fx, 56.5f}}, 3.5f, body_dark);
        al_draw_filled_ellipse(fx + 2.0f, 57.0f, 5.0f, 2.8f, body_dark);
    }
    // spikes around the upper two thirds
    const int spikes = 11;
    for (int i = 0; i < spikes; ++i) {
        float a = PI * 0.85f + (PI * 1.3f) * i / (spikes - 1);
        float len = spike_len[frame] * (i % 2 ? 0.8f : 1.0f);
        float half = 0.21f;
        std::vector<Pt> tri = {
            {c.x + (r - 1) * std::cos(a - half), c.y + (r - 1) * std::sin(a - half)},
            {c.x + (r + len) * std::cos(a), c.y + (r + len) * std::sin(a)},
            {c.x + (r - 1) * std::cos(a + half), c.y + (r - 1) * std::sin(a + half)},
        };
        fill_polygon(tri, spike);
        outline_polygon(tri, 0.9f, spike_edge);
    }
    al_draw_filled_circle(c.x, c.y, r, body);
    al_draw_filled_circle(c.x - 4.0f, c.y - 5.0f, r * 0.45f, rgba(200, 120, 225, 110));
    al_draw_circle(c.x, c.y, r - 0.6f, body_dark, 1.4f);
    // angry eyes
    for (float side : {-1.0f, 1.0f}) {
        Pt e{c.x + side * 5.5f, c.y - 3.0f};
        al_draw_filled_circle(e.x, e.y, 3.6f, rgb(255, 250, 120));
        al_draw_filled_circle(e.x - 1.0f, e.y + 0.5f, 1.7f, INK);
        stroke({{e.x - side * 3.5f, e.y - 3.2f}, {e.x + side * 4.0f, e.y - 7.0f}}, 2.0f, INK);
    }
    // mouth with teeth, wider in each frame
    const float open[3] = {2.0f, 3.5f, 5.5f};
    Pt m{c.x, c.y + 7.0f};
    al_draw_filled_ellipse(m.x, m.y, 7.5f, open[frame], rgb(60, 0, 30));
    for (int i = 0; i < 4; ++i) {
        float tx = m.x - 5.5f + 3.7f * i;
        fill_polygon({{tx - 1.4f, m.y - open[frame]}, {tx + 1.4f, m.y - open[frame]},
                      {tx, m.y - open[frame] + 2.6f}},
                     rgb(255, 255, 255));
    }
}

// Brick wall, 40x60: two bricks to a course, every other course offset.
void draw_brick_wall()
{
    const float w = 40.0f;
    const float h = 60.0f;
    al_draw_filled_rectangle(0, 0, w, h, rgb(185, 175, 160));
    Rng rng{7};
    const float course = 10.0f;
    for (int row = 0; row < 6; ++row) {
        float y = row * course;
        float off = (row % 2) ? -10.0f : 0.0f;
        for (int k = 0; k < 4; ++k) {
            float x = off + k * 20.0f;
            float shade = rng_range(rng, -18.0f, 18.0f);
            ALLEGRO_COLOR base = rgb(static_cast<int>(178 + shade), static_cast<int>(64 + shade * 0.5f),
                                     static_cast<int>(46 + shade * 0.3f));
            al_draw_filled_rectangle(x + 1.0f, y + 1.0f, x + 19.0f, y + course - 1.0f, base);
            // lit top edge, dark bottom edge
            al_draw_filled_rectangle(x + 1.0f, y + 1.0f, x + 19.0f, y + 2.5f, rgba(255, 190, 160, 90));
            al_draw_filled_rectangle(x + 1.0f, y + course - 2.5f, x + 19.0f, y + course - 1.0f,
                                     rgba(60, 10, 5, 90));
            // a chip or two
            float cx = x + rng_range(rng, 4.0f, 16.0f);
            al_draw_filled_circle(cx, y + rng_range(rng, 3.5f, 6.5f), 0.9f, rgba(90, 30, 20, 120));
        }
    }
    al_draw_rectangle(0.7f, 0.7f, w - 0.7f, h - 0.7f, rgba(70, 30, 20, 200), 1.4f);
    erase_outside_rounded(0, 0, w, h, 3.0f);
}

// Steel wall, 40x60: a riveted plate with a sheen.
void draw_steel_wall()
{
    const float w = 40.0f;
    const float h = 60.0f;
    gradient_rect(0, 0, w, h, rgb(196, 204, 214), rgb(112, 120, 132));
    // diagonal sheen
    fill_polygon({{6, 0}, {16, 0}, {2, 60}, {-8, 60}}, rgba(255, 255, 255, 55));
    fill_polygon({{22, 0}, {26, 0}, {12, 60}, {8, 60}}, rgba(255, 255, 255, 40));
    // seams
    for (float y : {20.0f, 40.0f}) {
        al_draw_line(2.0f, y, w - 2.0f, y, rgba(60, 66, 76, 200), 1.2f);
        al_draw_line(2.0f, y + 1.1f, w - 2.0f, y + 1.1f, rgba(235, 240, 245, 120), 0.8f);
    }
    // border
    al_draw_rectangle(1.2f, 1.2f, w - 1.2f, h - 1.2f, rgb(62, 68, 78), 2.4f);
    al_draw_rectangle(3.0f, 3.0f, w - 3.0f, h - 3.0f, rgba(240, 244, 248, 90), 0.8f);
    // rivets
    for (float y : {6.0f, 26.0f, 46.0f})
        for (float x : {6.5f, 20.0f, 33.5f}) {
            float ry = (y == 6.0f) ? y : y + 1.0f;
            al_draw_filled_circle(x, ry, 1.9f, rgb(80, 86, 96));
            al_draw_filled_circle(x - 0.5f, ry - 0.5f, 1.0f, rgb(235, 238, 242));
        }
    for (float x : {6.5f, 20.0f, 33.5f}) {
        al_draw_filled_circle(x, 54.0f, 1.9f, rgb(80, 86, 96));
        al_draw_filled_circle(x - 0.5f, 53.5f, 1.0f, rgb(235, 238, 242));
    }
    erase_outside_rounded(0, 0, w, h, 3.0f);
}

constexpr ALLEGRO_COLOR STEEL = rgb(150, 158, 170);
constexpr ALLEGRO_COLOR STEEL_DARK = rgb(52, 56, 66);
constexpr ALLEGRO_COLOR STEEL_LIGHT = rgb(215, 222, 230);
constexpr ALLEGRO_COLOR HAZARD = rgb(245, 190, 20);

// Clamp, 50x60: a mount on the arm, a hinge and two hooked jaws.
void draw_clamp(bool closed)
{
    // jaws: hinge at (25, 18); open jaws spread wide, closed ones meet
    std::vector<Pt> left = closed ? std::vector<Pt>{{25.0f, 18.0f}, {14.0f, 30.0f}, {13.5f, 45.0f}, {22.5f, 55.5f}}
                                  : std::vector<Pt>{{25.0f, 18.0f}, {9.0f, 28.0f}, {4.5f, 44.0f}, {11.0f, 55.5f}};
    std::vector<Pt> right;
    for (Pt p : left)
        right.push_back({50.0f - p.x, p.y});
    for (const auto* jaw : {&left, &right}) {
        stroke(*jaw, 7.5f, STEEL_DARK);
        stroke(*jaw, 4.5f, STEEL);
        std::vector<Pt> hi;
        for (Pt p : *jaw)
            hi.push_back({p.x - 0.8f, p.y - 0.8f});
        stroke(hi, 1.2f, STEEL_LIGHT);
        // claw tip, pointing inwards
        Pt tip = jaw->back();
        float dir = (tip.x < 25.0f) ? 1.0f : -1.0f;
        std::vector<Pt> claw = {{tip.x - dir * 2.5f, tip.y - 3.5f}, {tip.x + dir * 5.0f, tip.y + 1.5f},
                                {tip.x - dir * 1.0f, tip.y + 3.5f}};
        fill_polygon(claw, STEEL_DARK);
    }
    // mount: hazard-striped block where the arm comes in
    al_draw_filled_rounded_rectangle(15.0f, 0.0f, 35.0f, 14.0f, 2.0f, 2.0f, STEEL_DARK);
    al_draw_filled_rectangle(17.0f, 1.5f, 33.0f, 12.5f, HAZARD);
    for (int i = 0; i < 4; ++i) {
        float x = 13.0f + 6.0f * i;
        fill_polygon({{x, 12.5f}, {x + 3.0f, 12.5f}, {x + 9.0f, 1.5f}, {x + 6.0f, 1.5f}}, rgb(30, 30, 30));
    }
    // the stripes overflow the block: trim them back to it
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ZERO, ALLEGRO_ZERO);
    al_draw_filled_rectangle(0.0f, 0.0f, 15.0f, 14.0f, al_map_rgba(0, 0, 0, 0));
    al_draw_filled_rectangle(35.0f, 0.0f, 50.0f, 14.0f, al_map_rgba(0, 0, 0, 0));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    al_draw_rectangle(16.0f, 0.8f, 34.0f, 13.2f, STEEL_DARK, 1.6f);
    // hinge
    al_draw_filled_circle(25.0f, 18.0f, 5.5f, STEEL_DARK);
    al_draw_filled_circle(25.0f, 18.0f, 3.8f, STEEL);
    al_draw_filled_circle(24.2f, 17.2f, 1.4f, STEEL_LIGHT);
}

// One arm segment, 50x210: a steel beam on the clamp's centre line, with
// a joint at each end so stacked segments read as one jointed arm.
void draw_arm()
{
    const float x1 = 19.0f;
    const float x2 = 31.0f;
    gradient_rect(x1, 0.0f, (x1 + x2) / 2, 210.0f, STEEL, STEEL_LIGHT);
    gradient_rect((x1 + x2) / 2, 0.0f, x2, 210.0f, STEEL_LIGHT, STEEL);
    // left half lighter at the edge, right half darker: a rounded beam
    al_draw_filled_rectangle(x1, 0.0f, x1 + 1.6f, 210.0f, STEEL_DARK);
    al_draw_filled_rectangle(x2 - 1.6f, 0.0f, x2, 210.0f, STEEL_DARK);
    al_draw_filled_rectangle(x2 - 4.0f, 0.0f, x2 - 1.6f, 210.0f, rgba(40, 44, 54, 70));
    // holes along the beam
    for (float y = 25.0f; y < 200.0f; y += 32.0f) {
        al_draw_filled_circle(25.0f, y, 2.2f, STEEL_DARK);
        al_draw_filled_circle(25.4f, y + 0.4f, 1.2f, rgb(25, 27, 32));
    }
    // joint collars at both ends
    for (float y : {0.0f, 204.0f}) {
        al_draw_filled_rectangle(x1 - 2.0f, y, x2 + 2.0f, y + 6.0f, STEEL_DARK);
        al_draw_filled_rectangle(x1 - 0.5f, y + 1.2f, x2 + 0.5f, y + 4.8f, HAZARD);
    }
}

// Flying fist, 60x40: a red boxing glove punching left, with speed lines.
void draw_flying_fist()
{
    constexpr ALLEGRO_COLOR red = rgb(214, 36, 36);
    constexpr ALLEGRO_COLOR red_dark = rgb(120, 12, 16);
    constexpr ALLEGRO_COLOR white = rgb(248, 246, 240);
    // speed lines
    for (int i = 0; i < 4; ++i) {
        float y = 9.0f + 7.5f * i;
        float x0 = 45.0f + (i % 2 ? 3.0f : 0.0f);
        stroke({{x0, y}, {58.0f, y}}, 1.6f, rgba(70, 70, 80, 150));
    }
    // cuff
    al_draw_filled_rounded_rectangle(31.0f, 9.0f, 43.0f, 33.0f, 3.0f, 3.0f, red_dark);
    al_draw_filled_rounded_rectangle(32.0f, 10.0f, 42.0f, 32.0f, 2.5f, 2.5f, white);
    al_draw_line(34.5f, 11.0f, 34.5f, 31.0f, rgba(160, 160, 160, 160), 0.9f);
    // glove: a big round fist with the thumb along its underside
    al_draw_filled_ellipse(19.0f, 19.0f, 17.5f, 15.5f, red_dark);
    al_draw_filled_ellipse(19.0f, 19.0f, 16.0f, 14.0f, red);
    al_draw_filled_rectangle(24.0f, 8.0f, 33.0f, 30.0f, red);
    al_draw_line(24.0f, 6.0f, 33.5f, 8.5f, red_dark, 1.5f);
    al_draw_line(24.0f, 32.0f, 33.5f, 30.0f, red_dark, 1.5f);
    al_draw_filled_ellipse(18.0f, 29.5f, 10.0f, 4.5f, red_dark);
    al_draw_filled_ellipse(18.0f, 29.0f, 8.8f, 3.4f, red);
    // shine and knuckle crease
    al_draw_filled_ellipse(13.0f, 11.0f, 6.0f, 3.0f, rgba(255, 200, 200, 130));
    al_draw_arc(19.0f, 19.0f, 9.0f, PI * 0.65f, PI * 0.7f, rgba(100, 0, 10, 170), 1.2f);
    al_draw_filled_circle(8.0f, 9.5f, 1.6f, rgba(255, 255, 255, 200));
}

// Floor spikes, 60x35: five steel spikes on a base plate.
void draw_spikes()
{
    const int n = 5;
    const float left = 1.5f;
    const float right = 58.5f;
    const float step = (right - left) / n;
    for (int i = 0; i < n; ++i) {
        float x = left + step * i;
        Pt tip{x + step / 2, 1.0f};
        fill_polygon({{x, 29.0f}, tip, {x + step / 2, 29.0f}}, rgb(215, 220, 228));
        fill_polygon({{x + step / 2, 29.0f}, tip, {x + step, 29.0f}}, rgb(120, 126, 138));
        outline_polygon({{x, 29.0f}, tip, {x + step, 29.0f}}, 1.0f, STEEL_DARK);
        // a bloodless red tip to say "sharp"
        fill_polygon({{tip.x - 1.6f, tip.y + 5.0f}, tip, {tip.x + 1.6f, tip.y + 5.0f}}, rgb(200, 40, 40));
    }
    al_draw_filled_rounded_rectangle(0.5f, 27.5f, 59.5f, 34.5f, 3.0f, 3.0f, STEEL_DARK);
    al_draw_filled_rounded_rectangle(1.8f, 28.8f, 58.2f, 31.2f, 1.0f, 1.0f, rgb(100, 106, 118));
    for (float x : {8.0f, 30.0f, 52.0f})
        al_draw_filled_circle(x, 31.5f, 1.2f, STEEL_LIGHT);
}

// RAW, 45x45: a tracked robot whose cannon points left; its bore is at
// y 30..36, where the laser leaves. The second frame fires.
void draw_raw(bool firing)
{
    constexpr ALLEGRO_COLOR shell = rgb(70, 150, 140);
    constexpr ALLEGRO_COLOR shell_dark = rgb(24, 64, 62);
    // antenna
    stroke({{28.0f, 9.0f}, {31.0f, 3.0f}}, 1.4f, shell_dark);
    al_draw_filled_circle(31.0f, 3.0f, 2.4f, firing ? rgb(255, 60, 40) : rgb(170, 50, 40));
    // tracks
    al_draw_filled_rounded_rectangle(8.0f, 36.5f, 43.0f, 44.5f, 4.0f, 4.0f, rgb(35, 35, 40));
    for (float x : {13.0f, 21.0f, 29.0f, 37.0f}) {
        al_draw_filled_circle(x, 40.5f, 2.8f, rgb(110, 110, 118));
        al_draw_filled_circle(x, 40.5f, 1.0f, rgb(35, 35, 40));
    }
    // body
    al_draw_filled_rounded_rectangle(11.0f, 8.0f, 42.0f, 37.0f, 5.0f, 5.0f, shell_dark);
    al_draw_filled_rounded_rectangle(12.5f, 9.5f, 40.5f, 35.5f, 4.0f, 4.0f, shell);
    al_draw_filled_rounded_rectangle(14.0f, 11.0f, 26.0f, 15.0f, 2.0f, 2.0f, rgba(200, 240, 230, 110));
    // visor with one eye
    al_draw_filled_rounded_rectangle(14.0f, 14.0f, 37.0f, 23.0f, 3.0f, 3.0f, rgb(20, 24, 30));
    ALLEGRO_COLOR eye = firing ? rgb(255, 70, 50) : rgb(200, 40, 40);
    al_draw_filled_circle(19.5f, 18.5f, 3.2f, eye);
    if (firing)
        al_draw_filled_circle(19.5f, 18.5f, 5.0f, rgba(255, 80, 50, 90));
    al_draw_filled_circle(18.7f, 17.7f, 1.0f, rgb(255, 220, 210));
    // name plate
    if (builtin_font) {
        ALLEGRO_TRANSFORM keep = *al_get_current_transform();
        ALLEGRO_TRANSFORM t = keep;
        ALLEGRO_TRANSFORM s;
        al_identity_transform(&s);
        al_scale_transform(&s, 0.75f, 0.75f);
        al_translate_transform(&s, 27.0f, 26.0f);
        al_compose_transform(&s, &t);
        al_use_transform(&s);
        al_draw_text(builtin_font, rgb(235, 245, 240), 0, 0, ALLEGRO_ALIGN_CENTRE, "RAW");
        al_use_transform(&keep);
    }
    // cannon on the left: bore centre at y 33
    al_draw_filled_rectangle(1.0f, 29.5f, 14.0f, 36.5f, shell_dark);
    al_draw_filled_rectangle(2.0f, 30.8f, 14.0f, 35.2f, rgb(120, 130, 140));
    al_draw_filled_rectangle(2.0f, 30.8f, 14.0f, 32.0f, rgb(200, 206, 214));
    al_draw_filled_rectangle(1.0f, 29.0f, 3.5f, 37.0f, shell_dark);
    if (firing) {
        al_draw_filled_circle(3.0f, 33.0f, 4.5f, rgba(255, 60, 40, 150));
        al_draw_filled_circle(2.5f, 33.0f, 2.6f, rgb(255, 200, 180));
        burst({3.0f, 33.0f}, 4.0f, 6.5f, 6, rgb(255, 60, 40), 1.2f);
    }
}

// Laser bolt, 30x6: a red beam with a hot core.
void draw_lazer()
{
    al_draw_filled_rounded_rectangle(0.0f, 0.0f, 30.0f, 6.0f, 3.0f, 3.0f, rgba(255, 40, 30, 150));
    al_draw_filled_rounded_rectangle(1.0f, 1.2f, 29.0f, 4.8f, 1.8f, 1.8f, rgb(235, 20, 20));
    al_draw_filled_rounded_rectangle(2.5f, 2.3f, 27.5f, 3.7f, 0.7f, 0.7f, rgb(255, 220, 210));
}

constexpr ALLEGRO_COLOR LEAF = rgb(70, 165, 60);
constexpr ALLEGRO_COLOR LEAF_DARK = rgb(30, 90, 30);

// The stalk stub that every plant frame ends in: it meets stem.png.
void plant_stalk(float top)
{
    al_draw_filled_rectangle(20.0f, top, 25.0f, 45.0f, LEAF_DARK);
    al_draw_filled_rectangle(21.0f, top, 24.0f, 45.0f, LEAF);
}

void leaf(Pt base, float dir, float len, float lift)
{
    std::vector<Pt> poly;
    for (int i = 0; i <= 10; ++i) {
        float t = i / 10.0f;
        poly.push_back({base.x + dir * len * t, base.y - lift * t - 4.0f * std::sin(PI * t)});
    }
    for (int i = 10; i >= 0; --i) {
        float t = i / 10.0f;
        poly.push_back({base.x + dir * len * t, base.y - lift * t + 3.0f * std::sin(PI * t)});
    }
    fill_polygon(poly, LEAF);
    outline_polygon(poly, 1.0f, LEAF_DARK);
    stroke({base, {base.x + dir * len * 0.8f, base.y - lift * 0.8f}}, 0.7f, LEAF_DARK);
}

// Teeth along one jaw edge from a to b, pointing along n.
void teeth(Pt a, Pt b, Pt n, int count, float len)
{
    for (int i = 0; i < count; ++i) {
        float t = (i + 0.5f) / count;
        Pt c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        float dx = (b.x - a.x) / count * 0.35f;
        float dy = (b.y - a.y) / count * 0.35f;
        fill_polygon({{c.x - dx, c.y - dy}, {c.x + n.x * len, c.y + n.y * len}, {c.x + dx, c.y + dy}},
                     rgb(252, 252, 240));
    }
}

// Plant, 45x45. Frame 1: the trap wide open; frame 2: a closed pod.
void draw_plant(bool open)
{
    plant_stalk(30.0f);
    leaf({21.0f, 40.0f}, -1.0f, 16.0f, 6.0f);
    leaf({24.0f, 40.0f}, 1.0f, 16.0f, 6.0f);
    constexpr ALLEGRO_COLOR lobe = rgb(100, 185, 70);
    constexpr ALLEGRO_COLOR inside = rgb(205, 40, 60);
    if (open) {
        // two lobes opened into a V, red inside, teeth on the rims
        std::vector<Pt> left = {{22.5f, 33.0f}, {9.0f, 26.0f}, {2.0f, 14.0f}, {3.0f, 5.0f}, {9.0f, 9.0f}, {22.5f, 30.0f}};
        std::vector<Pt> right;
        for (Pt p : left)
            right.push_back({45.0f - p.x, p.y});
        fill_polygon(left, lobe);
        outline_polygon(left, 1.2f, LEAF_DARK);
        fill_polygon(right, lobe);
        outline_polygon(right, 1.2f, LEAF_DARK);
        fill_polygon({{22.5f, 31.0f}, {10.0f, 22.0f}, {6.0f, 12.0f}, {12.0f, 14.0f}, {22.5f, 26.0f}}, inside);
        fill_polygon({{22.5f, 31.0f}, {35.0f, 22.0f}, {39.0f, 12.0f}, {33.0f, 14.0f}, {22.5f, 26.0f}}, inside);
        teeth({3.0f, 5.0f}, {11.0f, 11.0f}, {0.6f, -0.8f}, 3, 5.0f);
        teeth({42.0f, 5.0f}, {34.0f, 11.0f}, {-0.6f, -0.8f}, 3, 5.0f);
        teeth({2.5f, 9.0f}, {3.0f, 20.0f}, {-0.9f, -0.3f}, 2, 4.0f);
        teeth({42.5f, 9.0f}, {42.0f, 20.0f}, {0.9f, -0.3f}, 2, 4.0f);
        // spots in the throat
        for (Pt s : {Pt{13.0f, 18.0f}, Pt{32.0f, 18.0f}, Pt{17.0f, 23.0f}, Pt{28.0f, 23.0f}})
            al_draw_filled_circle(s.x, s.y, 1.2f, rgb(255, 210, 90));
    } else {
        // closed pod: two lobes pressed together, teeth interlocked on top
        teeth({13.0f, 9.0f}, {32.0f, 9.0f}, {0.0f, -1.0f}, 5, 5.5f);
        al_draw_filled_ellipse(22.5f, 20.0f, 12.5f, 12.0f, LEAF_DARK);
        al_draw_filled_ellipse(22.5f, 20.0f, 11.2f, 10.8f, lobe);
        al_draw_filled_ellipse(18.0f, 15.5f, 5.0f, 3.0f, rgba(200, 245, 170, 120));
        // the seam where the lobes meet, with a blush of red
        al_draw_line(10.5f, 19.5f, 34.5f, 19.5f, inside, 2.2f);
        al_draw_line(10.5f, 19.5f, 34.5f, 19.5f, LEAF_DARK, 0.8f);
        for (int i = 0; i < 5; ++i) {
            float x = 13.5f + 4.5f * i;
            fill_polygon({{x - 1.2f, 18.5f}, {x, 14.5f}, {x + 1.2f, 18.5f}}, rgb(252, 252, 240));
            fill_polygon({{x + 1.0f, 20.5f}, {x + 2.2f, 24.5f}, {x + 3.4f, 20.5f}}, rgb(252, 252, 240));
        }
    }
}

// Stem, 45x80: the stalk below a risen plant, on the plant's centre line.
void draw_stem()
{
    std::vector<Pt> pts;
    for (int i = 0; i <= 16; ++i) {
        float y = 80.0f * i / 16.0f;
        float sway = (i == 0 || i == 16) ? 0.0f : 1.6f * std::sin(y / 80.0f * 2 * PI);
        pts.push_back({22.5f + sway, y});
    }
    std::vector<Pt> ext = pts;
    ext.front().y = -2.0f;
    ext.back().y = 82.0f;
    al_draw_polyline(&ext[0].x, sizeof(Pt), static_cast<int>(ext.size()), ALLEGRO_LINE_JOIN_ROUND,
                     ALLEGRO_LINE_CAP_NONE, LEAF_DARK, 5.0f, 0);
    al_draw_polyline(&ext[0].x, sizeof(Pt), static_cast<int>(ext.size()), ALLEGRO_LINE_JOIN_ROUND,
                     ALLEGRO_LINE_CAP_NONE, LEAF, 3.0f, 0);
    leaf({23.5f, 30.0f}, 1.0f, 14.0f, 7.0f);
    leaf({21.5f, 58.0f}, -1.0f, 14.0f, 7.0f);
}

// ------------------------------------------------------------ the scene

void cloud_shape(float dx, float dy, ALLEGRO_COLOR col)
{
    al_draw_filled_circle(48 + dx, 55 + dy, 26, col);
    al_draw_filled_circle(82 + dx, 38 + dy, 32, col);
    al_draw_filled_circle(121 + dx, 44 + dy, 28, col);
    al_draw_filled_circle(150 + dx, 60 + dy, 20, col);
    al_draw_filled_rounded_rectangle(26 + dx, 50 + dy, 166 + dx, 80 + dy, 14, 14, col);
}

// Cloud, 180x90.
void draw_cloud()
{
    cloud_shape(0, 2, rgba(150, 170, 200, 90));
    cloud_shape(0, 0, rgb(214, 226, 240));
    cloud_shape(-2, -4, rgb(255, 255, 255));
    al_draw_filled_circle(70, 26, 10, rgba(255, 255, 255, 255));
}

// The ground strip (800x90 at (0, top)): grass on top, earth below.
// Everything that could cross the tile's edge is drawn again 800 px to the
// side, so two tiles side by side join without a seam.
void ground_strip(float top)
{
    const float w = 800.0f;
    gradient_rect(0, top, w, top + 90.0f, rgb(150, 104, 62), rgb(96, 62, 36));
    Rng rng{12345};
    // layers in the earth
    for (int layer = 0; layer < 3; ++layer) {
        float base = top + 36.0f + 18.0f * layer;
        float phase = rng_range(rng, 0.0f, 2 * PI);
        std::vector<Pt> band;
        for (int i = 0; i <= 80; ++i) {
            float x = w * i / 80.0f;
            band.push_back({x, base + 3.0f * std::sin(x / w * 2 * PI * (3 + layer) + phase)});
        }
        stroke(band, 2.0f, rgba(70, 44, 24, 70));
    }
    // pebbles
    for (int i = 0; i < 140; ++i) {
        float x = rng_range(rng, 0.0f, w);
        float y = top + rng_range(rng, 20.0f, 86.0f);
        float rx = rng_range(rng, 1.5f, 4.5f);
        float ry = rx * rng_range(rng, 0.55f, 0.85f);
        int g = static_cast<int>(rng_range(rng, 120.0f, 185.0f));
        for (float ox : {-w, 0.0f, w}) {
            al_draw_filled_ellipse(x + ox, y + 0.8f, rx, ry, rgba(50, 32, 18, 110));
            al_draw_filled_ellipse(x + ox, y, rx, ry, rgb(g, g - 14, g - 34));
            al_draw_filled_ellipse(x + ox - rx * 0.3f, y - ry * 0.35f, rx * 0.4f, ry * 0.35f,
                                   rgba(255, 255, 255, 70));
        }
    }
    // grass: a band with blades hanging into the earth
    al_draw_filled_rectangle(0, top, w, top + 11.0f, rgb(84, 168, 56));
    for (int i = 0; i < 200; ++i) {
        float x = i * 4.0f;
        float len = 4.0f + 4.0f * (0.5f + 0.5f * std::sin(i * 1.7f)) + ((i * 7) % 3);
        for (float ox : {0.0f, w})
            fill_polygon({{x + ox - 2.2f, top + 10.5f}, {x + ox + 2.2f, top + 10.5f},
                          {x + ox + 0.6f, top + 10.5f + len}},
                         rgb(84, 168, 56));
    }
    al_draw_filled_rectangle(0, top, w, top + 3.0f, rgb(140, 208, 90));
    al_draw_filled_rectangle(0, top + 3.0f, w, top + 4.0f, rgb(112, 190, 72));
    for (int i = 0; i < 100; ++i) {
        float x = i * 8.0f + 3.0f;
        al_draw_line(x, top + 5.0f, x + 1.5f, top + 9.0f, rgba(50, 120, 36, 150), 1.0f);
    }
}

void draw_ground()
{
    ground_strip(0.0f);
}

// A soft round glow: col in the middle, fading out to nothing at radius r.
void glow(Pt c, float r, ALLEGRO_COLOR col)
{
    std::vector<ALLEGRO_VERTEX> v;
    v.push_back({c.x, c.y, 0, 0, 0, col});
    const ALLEGRO_COLOR none{0, 0, 0, 0};
    for (int i = 0; i <= 64; ++i) {
        float a = 2 * PI * i / 64;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), 0, 0, 0, none});
    }
    al_draw_prim(v.data(), nullptr, nullptr, 0, static_cast<int>(v.size()), ALLEGRO_PRIM_TRIANGLE_FAN);
}

void hills(float base, float amp, float period, float phase, ALLEGRO_COLOR col)
{
    std::vector<Pt> pts;
    pts.push_back({800.0f, 520.0f});
    pts.push_back({0.0f, 520.0f});
    for (int i = 0; i <= 100; ++i) {
        float x = 8.0f * i;
        float y = base - amp * (0.6f * std::sin(x / period + phase) + 0.4f * std::sin(x / (period * 0.43f) + phase * 2));
        pts.push_back({x, y});
    }
    fill_polygon(pts, col);
}

// Day sky, 800x600: sky, sun, far hills, and the ground strip at the bottom.
void draw_background()
{
    gradient_rect(0, 0, 800, 330, rgb(88, 156, 228), rgb(166, 208, 244));
    gradient_rect(0, 330, 800, 520, rgb(166, 208, 244), rgb(214, 234, 248));
    // sun with a soft glow
    glow({640, 120}, 100, rgba(255, 248, 210, 150));
    al_draw_filled_circle(640, 120, 36, rgb(255, 236, 150));
    al_draw_filled_circle(640, 120, 30, rgb(255, 246, 196));
    // faint far clouds
    for (Pt c : {Pt{140, 150}, Pt{460, 80}, Pt{330, 250}}) {
        al_draw_filled_ellipse(c.x, c.y, 55, 10, rgba(255, 255, 255, 90));
        al_draw_filled_ellipse(c.x + 20, c.y - 6, 30, 9, rgba(255, 255, 255, 80));
    }
    hills(430, 40, 90, 0.5f, rgb(150, 192, 176));
    hills(470, 30, 60, 2.0f, rgb(112, 172, 120));
    hills(500, 14, 38, 4.0f, rgb(86, 150, 80));
    ground_strip(510.0f);
}

// ------------------------------------------------------------- interface

// Arrow pointer, 20x20: its tip is the top-left pixel.
void draw_cursor()
{
    std::vector<Pt> arrow = {{0.6f, 0.6f}, {0.6f, 16.5f}, {4.6f, 12.8f}, {7.6f, 19.2f},
                             {10.6f, 17.8f}, {7.7f, 11.6f}, {13.2f, 11.6f}};
    fill_polygon(arrow, rgb(72, 72, 78));
    outline_polygon(arrow, 1.1f, rgb(235, 235, 240));
    fill_polygon({{2.2f, 3.5f}, {2.2f, 8.0f}, {5.5f, 6.5f}}, rgba(160, 160, 170, 120));
}

// Window icon, 32x32: the running figure on a patch of sky and grass.
void draw_icon()
{
    gradient_rect(0, 0, 32, 32, rgb(88, 156, 228), rgb(190, 222, 248));
    al_draw_filled_rectangle(0, 25, 32, 32, rgb(84, 168, 56));
    al_draw_filled_rectangle(0, 25, 32, 26.2f, rgb(140, 208, 90));
    ALLEGRO_TRANSFORM keep = *al_get_current_transform();
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_scale_transform(&t, 0.31f, 0.31f);
    al_translate_transform(&t, 9.0f, 0.8f);
    al_compose_transform(&t, &keep);
    al_use_transform(&t);
    Pose p = pose_run_1();
    p.limb = 7.0f;
    figure_draw(p);
    al_use_transform(&keep);
    al_draw_rounded_rectangle(0.6f, 0.6f, 31.4f, 31.4f, 5.5f, 5.5f, rgb(30, 50, 90), 1.2f);
    erase_outside_rounded(0, 0, 32, 32, 6.0f);
}

// Button plate, 280x60: light grey, so that the game's blue tint colours
// it; drawn upside down while pressed, which turns its light edge to the
// bottom.
void draw_button()
{
    const float w = 280.0f;
    const float h = 60.0f;
    const float r = 14.0f;
    // face: light at the top, darker below the middle
    gradient_rect(0, 0, w, h / 2, rgb(255, 255, 255), rgb(226, 226, 230));
    gradient_rect(0, h / 2, w, h, rgb(206, 206, 212), rgb(170, 170, 178));
    al_draw_line(r, 5.0f, w - r, 5.0f, rgba(255, 255, 255, 220), 1.4f);
    erase_outside_rounded(0, 0, w, h, r);
    // dark rim, 3 px, following the rounded outline
    al_draw_rounded_rectangle(1.5f, 1.5f, w - 1.5f, h - 1.5f, r - 1.5f, r - 1.5f, rgb(70, 70, 78), 3.0f);
}

struct Picture {
    const char* file;
    int w;
    int h;
    int ss;
    void (*draw)();
};

void amean_1() { draw_amean(0); }
void amean_2() { draw_amean(1); }
void amean_3() { draw_amean(2); }
void clamp_open() { draw_clamp(false); }
void clamp_close() { draw_clamp(true); }
void raw_1() { draw_raw(false); }
void raw_2() { draw_raw(true); }
void plant_1() { draw_plant(true); }
void plant_2() { draw_plant(false); }

const Picture PICTURES[] = {
    {"images/amean_1.png", 50, 60, 4, amean_1},
    {"images/amean_2.png", 50, 60, 4, amean_2},
    {"images/amean_3.png", 50, 60, 4, amean_3},
    {"images/arm.png", 50, 210, 4, draw_arm},
    {"images/background_day.png", 800, 600, 2, draw_background},
    {"images/brick_wallx2.png", 40, 60, 4, draw_brick_wall},
    {"images/clamp_close.png", 50, 60, 4, clamp_close},
    {"images/clamp_open.png", 50, 60, 4, clamp_open},
    {"images/cloud.png", 180, 90, 4, draw_cloud},
    {"images/flying_fist.png", 60, 40, 4, draw_flying_fist},
    {"images/ground_block.png", 800, 90, 2, draw_ground},
    {"images/lazer.png", 30, 6, 4, draw_lazer},
    {"images/plant_1.png", 45, 45, 4, plant_1},
    {"images/plant_2.png", 45, 45, 4, plant_2},
    {"images/raw_1.png", 45, 45, 4, raw_1},
    {"images/raw_2.png", 45, 45, 4, raw_2},
    {"images/spikes.png", 60, 35, 4, draw_spikes},
    {"images/steel_wall.png", 40, 60, 4, draw_steel_wall},
    {"images/stem.png", 45, 80, 4, draw_stem},
    {"images/stickfigure_attack_run.png", 70, 80, 4, draw_attack_run},
    {"images/stickfigure_attack_jump.png", 70, 80, 4, draw_attack_jump},
    {"images/stickfigure_attack_slide.png", 70, 40, 4, draw_attack_slide},
    {"images/stickfigure_dead.png", 70, 80, 4, draw_dead},
    {"images/stickfigure_lives.png", 30, 40, 4, draw_lives},
    {"images/stickfigure_move_1.png", 45, 80, 4, draw_move_1},
    {"images/stickfigure_move_2.png", 45, 80, 4, draw_move_2},
    {"images/stickfigure_slide.png", 70, 50, 4, draw_slide},
    {"images/cursor_darkgrey.png", 20, 20, 4, draw_cursor},
    {"images/kestovardisplayicon.png", 32, 32, 4, draw_icon},
    {"buttons/button_n.png", 280, 60, 4, draw_button},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon() || !al_init_font_addon()) {
        std::fprintf(stderr, "gen_art: cannot start Allegro\n");
        return 1;
    }
    std::error_code ec;
    for (const char* sub : {"images", "buttons"}) {
        std::filesystem::create_directories(out_dir + "/" + sub, ec);
        if (ec) {
            std::fprintf(stderr, "gen_art: cannot create %s/%s: %s\n", out_dir.c_str(), sub,
                         ec.message().c_str());
            return 1;
        }
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    builtin_font = al_create_builtin_font();

    int failures = 0;
    for (const Picture& pic : PICTURES) {
        Canvas c{};
        if (!canvas_begin(c, pic.w, pic.h, pic.ss)) {
            ++failures;
            continue;
        }
        pic.draw();
        if (!canvas_save(c, pic.file))
            ++failures;
    }
    if (builtin_font)
        al_destroy_font(builtin_font);
    return failures == 0 ? 0 : 1;
}
