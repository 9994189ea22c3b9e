// The registry of named bitmaps and the frame lists that share its images.
#pragma once

#include <allegro5/allegro.h>

struct BitmapEntry {
    const char* name;
    ALLEGRO_BITMAP* bitmap;
    float width;
    float height;
    BitmapEntry* next;
    BitmapEntry* prev;
};

extern BitmapEntry* bitmap_registry;

BitmapEntry* bitmap_registry_head();
BitmapEntry* bitmap_registry_set_head(BitmapEntry** source);
BitmapEntry* bitmap_registry_load(const char* const* names, const char* const* files, int count);
BitmapEntry* bitmap_entry_create(const char* name, const char* file);
// As bitmap_entry_create, but null also for an image of more than max_w
// columns or max_h rows (never decoded).
BitmapEntry* bitmap_entry_create_within(const char* name, const char* file, int max_w, int max_h);
BitmapEntry* bitmap_registry_append(BitmapEntry** source);
BitmapEntry* bitmap_registry_remove(const char* name);
BitmapEntry* bitmap_registry_find(const char* name);
bool bitmap_registry_free(BitmapEntry* first);

BitmapEntry* bitmap_registry_copy_named(const char* const* names, int count);
BitmapEntry* bitmap_registry_copy_one(const char* name);

BitmapEntry* frame_list_append(BitmapEntry** list, BitmapEntry** source);
BitmapEntry* frame_list_remove(BitmapEntry** list, const char* name);
BitmapEntry* frame_list_find(BitmapEntry** list, const char* name);
bool frame_list_free(BitmapEntry* first);

// Whether the point (px, py) lies on the entry's image drawn with its top-left
// corner at (x, y), edges included. A missing entry covers no point.
inline bool bitmap_entry_contains(const BitmapEntry* entry, float x, float y, float px, float py)
{
    return entry != nullptr && px >= x && px <= x + entry->width && py >= y && py <= y + entry->height;
}
