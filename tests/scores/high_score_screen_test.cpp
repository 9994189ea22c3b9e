// The high-score screen with its real buttons and its table drawn by the real
// font on a real display, score files in a fresh temporary working directory.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/list.h"
#include "core/render_queue.h"
#include "scores/high_score_screen.h"
#include "scores/score_files.h"
#include "support/test_support.h"
#include "ui/button.h"

namespace {

const char* const HIGH_SCORES_PLACEHOLDER =
    "0.Player0 ---- ----^1.Player1 ---- ----^2.Player2 ---- ----^3.Player3 ---- ----^"
    "4.Player4 ---- ----^5.Player5 ---- ----^6.Player6 ---- ----^7.Player7 ---- ----^"
    "8.Player8 ---- ----^9.Player9 ---- ----^";

void file_write(const char* name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int buttons_named(const char* name)
{
    int count = 0;
    clist::for_each(button_list_head(), [&](Button* b) { count += std::string(b->name) == name; });
    return count;
}

Button* button_named(const char* name)
{
    Button* head = button_list_head();
    return button_find(&head, name);
}

int render_queue_length()
{
    int n = 0;
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next)
        ++n;
    return n;
}

// An 800x600 picture, white, with draw run on it under the identity transform.
template <class Fn>
ALLEGRO_BITMAP* picture_draw(Fn draw)
{
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    ALLEGRO_BITMAP* picture = al_create_bitmap(800, 600);
    if (picture == nullptr)
        return nullptr;
    al_set_target_bitmap(picture);
    al_clear_to_color(al_map_rgba(255, 255, 255, 255));
    draw();
    al_set_target_bitmap(target);
    return picture;
}

// Pixels in which two pictures of the same size differ.
int pictures_differ(ALLEGRO_BITMAP* a, ALLEGRO_BITMAP* b)
{
    ALLEGRO_LOCKED_REGION* la = al_lock_bitmap(a, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    ALLEGRO_LOCKED_REGION* lb = al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    int differ = 0;
    if (la == nullptr || lb == nullptr) {
        differ = -1;
    } else {
        for (int y = 0; y < al_get_bitmap_height(a); ++y) {
            const uint32_t* ra = reinterpret_cast<const uint32_t*>(static_cast<const char*>(la->data) + y * la->pitch);
            const uint32_t* rb = reinterpret_cast<const uint32_t*>(static_cast<const char*>(lb->data) + y * lb->pitch);
            for (int x = 0; x < al_get_bitmap_width(a); ++x)
                differ += ra[x] != rb[x];
        }
    }
    if (la != nullptr)
        al_unlock_bitmap(a);
    if (lb != nullptr)
        al_unlock_bitmap(b);
    return differ;
}

// What the table must look like: the header at (x, y + 40), (x + 250, ...),
// (x + 500, ...) and cell i at whole pixels, column i mod 3, row i div 3,
// each drawn as plain text in black.
void table_expected_draw(float x, float y, const std::vector<std::string>& cells)
{
    ALLEGRO_FONT* font = app_get()->text_font;
    const ALLEGRO_COLOR black = al_map_rgba(0, 0, 0, 255);
    blender_set(black);
    al_draw_text(font, black, x, y + 40, 0, "Name");
    al_draw_text(font, black, x + 250, y + 40, 0, "Score");
    al_draw_text(font, black, x + 500, y + 40, 0, "Survival Time");
    const float cx = static_cast<float>(static_cast<int>(x));
    const float cy = static_cast<float>(static_cast<int>(y));
    for (size_t i = 0; i < cells.size(); ++i)
        al_draw_text(font, black, cx + 250.0f * static_cast<float>(i % 3), cy + 80.0f + 40.0f * static_cast<float>(i / 3),
                     0, cells[i].c_str());
    blender_set(al_map_rgba(255, 255, 255, 255));
}

void table_draw_at(float x, float y)
{
    high_score_table_draw(nullptr, x, y, 0, al_map_rgba(0, 0, 0, 255));
}

// Draws the table as the callback does and as it must look, and counts the
// pixels in which they differ.
int table_mismatch(float x, float y, const std::vector<std::string>& cells)
{
    ALLEGRO_BITMAP* actual = picture_draw([&] { table_draw_at(x, y); });
    ALLEGRO_BITMAP* expected = picture_draw([&] { table_expected_draw(x, y, cells); });
    int differ = actual && expected ? pictures_differ(actual, expected) : -1;
    al_destroy_bitmap(actual);
    al_destroy_bitmap(expected);
    return differ;
}

class HighScoreScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = test_app();
        ASSERT_NE(a, nullptr) << "no display or assets";
        if (button_image_find(button_image_list_head(), "DEFAULT") == nullptr) {
            const char* names[] = {"DEFAULT"};
            const char* files[] = {"button_n.png"};
            ASSERT_NE(button_images_load(names, files, 1), nullptr);
        }
        high_score_screen_free();
        render_queue_free(render_queue_head());
        back = test_cwd();
        dir = test_temp_dir("highscore-screen");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(test_chdir(dir));
    }

    void TearDown() override
    {
        high_score_screen_free();
        render_queue_free(render_queue_head());
        test_chdir(back);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    App* a = nullptr;
    std::string back;
    std::string dir;
};

std::vector<std::string> placeholder_cells()
{
    std::vector<std::string> cells;
    for (int r = 0; r < 10; ++r) {
        cells.push_back(std::to_string(r) + ".Player" + std::to_string(r));
        cells.push_back("----");
        cells.push_back("----");
    }
    return cells;
}

TEST_F(HighScoreScreenTest, TableCellsFromTheText)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> cells;
        float x = 50;
        float y = 0;
    };
    std::string twelve;
    std::vector<std::string> first_ten;
    for (int r = 0; r < 12; ++r) {
        twelve += "R" + std::to_string(r) + " " + std::to_string(100 - r) + " 0:" + std::to_string(10 + r) + "^";
        if (r < 10)
            first_ten.insert(first_ten.end(),
                             {"R" + std::to_string(r), std::to_string(100 - r), "0:" + std::to_string(10 + r)});
    }
    const std::vector<Case> cases = {
        {"placeholder rows", HIGH_SCORES_PLACEHOLDER, placeholder_cells()},
        {"a blank in a name shifts the later cells", "Ann Lee 120 2:05^Bob 90 1:30^",
         {"Ann", "Lee", "120", "2:05", "Bob", "90", "1:30"}},
        {"more than ten records: the first 30 cells", twelve, first_ten},
        {"per cent signs drawn literally", "%d%% 5%s %n^", {"%d%%", "5%s", "%n"}},
        {"runs of separators count as one", "^^  Ann  ^^ 5 ^ 1:00  ", {"Ann", "5", "1:00"}},
        {"no separators at all", "justonelongname", {"justonelongname"}},
        {"cells far wider than the screen show all that fits",
         std::string(64 * 1024, 'W') + " 5 " + std::string(3000, 'j') + "^" + std::string(500, 'i'),
         {std::string(64 * 1024, 'W'), "5", std::string(3000, 'j'), std::string(500, 'i')}},
        {"empty text: the header alone", "", {}},
        {"cells on whole pixels", "Ann 5 1:00^", {"Ann", "5", "1:00"}, 50.7f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string held = c.text;
        high_scores_text = held.data();
        EXPECT_EQ(table_mismatch(c.x, c.y, c.cells), 0);
        if (!c.cells.empty()) { // the pictures do show the cells
            EXPECT_GT(table_mismatch(c.x, c.y, {}), 0);
        }
        high_scores_text = nullptr;
        EXPECT_EQ(held, c.text); // drawn from a copy
    }
}

// Allegro 5.2 never steps past a four-byte sequence beyond U+10FFFF (lead
// F4, second byte 90 to BF) when it draws text: a damaged table file must
// not freeze the screen. The lead byte is drawn as "?" and the rest of the
// cell as it is; U+10FFFF itself is drawn unchanged.
TEST_F(HighScoreScreenTest, CellBeyondUnicodeDoesNotFreezeTheDrawing)
{
    const std::string text = "Ann\xF4\x90\x80\x80x 5 \xF4\xBF\xBF\xBF^Bo\xF4\x8F\xBF\xBF 7^";
    std::string held = text;
    high_scores_text = held.data();
    alarm(60); // a drawing that never returns ends the test here
    EXPECT_EQ(table_mismatch(50, 0, {"Ann?\x90\x80\x80x", "5", "?\xBF\xBF\xBF", "Bo\xF4\x8F\xBF\xBF", "7"}), 0);
    alarm(0);
    high_scores_text = nullptr;
    EXPECT_EQ(held, text);
}

TEST_F(HighScoreScreenTest, ShowCreatesButtonsOnceLoadsOnceAndQueuesTheTableEachUpdate)
{
    high_score_screen_show();
    ASSERT_NE(high_scores_text, nullptr);
    EXPECT_STREQ(high_scores_text, HIGH_SCORES_PLACEHOLDER);
    file_write("highscores.database", "Ann 120 2:05^"); // not read again during the visit
    for (int i = 0; i < 4; ++i)
        high_score_screen_show();

    EXPECT_EQ(buttons_named("BACK"), 1);
    EXPECT_EQ(buttons_named("CLEAR"), 1);
    EXPECT_STREQ(high_scores_text, HIGH_SCORES_PLACEHOLDER);

    Button* back_button = button_named("BACK");
    Button* clear_button = button_named("CLEAR");
    ASSERT_NE(back_button, nullptr);
    ASSERT_NE(clear_button, nullptr);
    EXPECT_EQ(back_button->next, clear_button); // created in this order
    struct Expected {
        Button* button;
        const char* caption;
        float x, target;
        int mode;
    };
    for (const Expected& e : {Expected{back_button, "BACK", -280, 50, SLIDE_RIGHT},
                              Expected{clear_button, "CLEAR", 805, 475, SLIDE_LEFT}}) {
        SCOPED_TRACE(e.caption);
        EXPECT_STREQ(e.button->caption, e.caption);
        EXPECT_FLOAT_EQ(e.button->x, e.x);
        EXPECT_FLOAT_EQ(e.button->y, 500);
        EXPECT_FLOAT_EQ(e.button->slide_target, e.target);
        EXPECT_EQ(e.button->slide_mode, e.mode);
        EXPECT_EQ(e.button->image, button_image_find(button_image_list_head(), "DEFAULT"));
        EXPECT_EQ(e.button->font, a->button_font);
        EXPECT_EQ(e.button->flags, BUTTON_VISIBLE);
        EXPECT_EQ(e.button->base_alpha, 191);
    }

    EXPECT_EQ(render_queue_length(), 5);
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next) {
        EXPECT_EQ(r->bitmap, nullptr);
        EXPECT_FLOAT_EQ(r->x, 50);
        EXPECT_FLOAT_EQ(r->y, 0);
        EXPECT_EQ(r->draw_flags, 0);
        unsigned char red, green, blue, alpha;
        al_unmap_rgba(r->tint, &red, &green, &blue, &alpha);
        EXPECT_EQ(red + green + blue, 0);
        EXPECT_EQ(alpha, 255);
        EXPECT_EQ(r->draw, &high_score_table_draw);
    }
}

TEST_F(HighScoreScreenTest, HiddenClearStaysHiddenUntilTheNextVisit)
{
    high_score_screen_show();
    Button* clear_button = button_named("CLEAR");
    ASSERT_NE(clear_button, nullptr);
    button_clear_flags(clear_button, BUTTON_VISIBLE); // what a click on "CLEAR" does
    high_score_files_clear();
    high_score_screen_show();
    EXPECT_EQ(buttons_named("CLEAR"), 1);
    EXPECT_EQ(button_named("CLEAR")->flags & BUTTON_VISIBLE, 0);

    high_score_screen_free();
    high_score_screen_show();
    ASSERT_NE(button_named("CLEAR"), nullptr);
    EXPECT_NE(button_named("CLEAR")->flags & BUTTON_VISIBLE, 0);
}

TEST_F(HighScoreScreenTest, SlideOutChangesOnlyTargetAndMode)
{
    high_score_screen_show();
    Button* back_button = button_named("BACK");
    Button* clear_button = button_named("CLEAR");
    ASSERT_NE(back_button, nullptr);
    ASSERT_NE(clear_button, nullptr);
    back_button->x = 50;
    back_button->slide_mode = SLIDE_DONE;
    clear_button->x = 475;
    clear_button->slide_mode = SLIDE_DONE;

    high_score_screen_slide_out();

    EXPECT_FLOAT_EQ(back_button->x, 50);
    EXPECT_FLOAT_EQ(back_button->slide_target, -280);
    EXPECT_EQ(back_button->slide_mode, SLIDE_LEFT);
    EXPECT_FLOAT_EQ(clear_button->x, 475);
    EXPECT_FLOAT_EQ(clear_button->slide_target, 805);
    EXPECT_EQ(clear_button->slide_mode, SLIDE_RIGHT);
    EXPECT_FLOAT_EQ(clear_button->y, 500);
}

TEST_F(HighScoreScreenTest, FreeRemovesButtonsAndTextsAndTheNextVisitStartsAfresh)
{
    high_score_screen_show();
    Button* back_button = button_named("BACK");
    ASSERT_NE(back_button, nullptr);
    back_button->x = 50;

    high_score_screen_free();
    EXPECT_EQ(button_named("BACK"), nullptr);
    EXPECT_EQ(button_named("CLEAR"), nullptr);
    EXPECT_EQ(high_scores_text, nullptr);
    EXPECT_EQ(scores_text, nullptr);
    high_score_screen_free();       // nothing left: nothing happens
    high_score_screen_slide_out(); // no buttons to find: skipped

    file_write("highscores.database", "Ann 120 2:05^");
    high_score_screen_show();
    EXPECT_STREQ(high_scores_text, "Ann 120 2:05^");
    ASSERT_NE(button_named("BACK"), nullptr);
    EXPECT_FLOAT_EQ(button_named("BACK")->x, -280);
}

// Requests of several updates can wait for one redraw, and the screen may be
// freed in between: the text is read when drawn, and without one only the
// header is drawn.
TEST_F(HighScoreScreenTest, RequestDrawnAfterTheScreenWasFreedDrawsTheHeaderOnly)
{
    high_score_screen_show();
    high_score_screen_free();
    RenderRequest* r = render_queue_head();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->draw, nullptr);

    ALLEGRO_BITMAP* actual = picture_draw([&] { r->draw(r->bitmap, r->x, r->y, r->draw_flags, r->tint); });
    ALLEGRO_BITMAP* expected = picture_draw([] { table_expected_draw(50, 0, {}); });
    EXPECT_EQ(pictures_differ(actual, expected), 0);
    al_destroy_bitmap(actual);
    al_destroy_bitmap(expected);
}

TEST_F(HighScoreScreenTest, FailedButtonIsMadeAgainAtTheNextShow)
{
    BitmapEntry* images = button_image_list;
    button_image_list = nullptr; // no "DEFAULT": button_create fails
    high_score_screen_show();
    button_image_list = images;
    EXPECT_EQ(button_named("BACK"), nullptr);
    EXPECT_NE(high_scores_text, nullptr);

    high_score_screen_show();
    EXPECT_EQ(buttons_named("BACK"), 1);
    EXPECT_EQ(buttons_named("CLEAR"), 1);
}

// A working directory that refuses new files (one removed while current does
// so even for root): nothing is written, and the screen still shows its
// buttons and the header.
TEST_F(HighScoreScreenTest, UnwritableWorkingDirectoryStillShowsTheScreen)
{
    ASSERT_EQ(rmdir(dir.c_str()), 0);

    high_score_screen_show();
    high_score_screen_show();

    EXPECT_FALSE(std::filesystem::exists("highscores.database"));
    EXPECT_FALSE(std::filesystem::exists("scores.database"));
    EXPECT_NE(button_named("BACK"), nullptr);
    EXPECT_NE(button_named("CLEAR"), nullptr);
    ASSERT_NE(high_scores_text, nullptr);
    EXPECT_EQ(table_mismatch(50, 0, {}), 0);
    render_frame(); // the queued tables, the buttons and the cursor
    EXPECT_EQ(render_queue_head(), nullptr);
}

} // namespace
