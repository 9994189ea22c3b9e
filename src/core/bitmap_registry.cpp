/*
 * Keeps one global list of named bitmaps, each entry owning an image loaded through the image
 * budget, plus frame lists whose entries copy registry entries and share their images. Loading
 * builds a whole list before it replaces the head, and the registry's own release destroys each
 * image with asset_bitmap_destroy. Frame lists and copies are built from the registry and must not
 * outlive the entries they copy.
 */
#include "core/bitmap_registry.h"

#include <climits>
#include <new>

#include "core/assets/asset_files.h"
#include "core/list.h"

BitmapEntry* bitmap_registry = nullptr;

// Frees an entry that owns its image, so the image's decoded size goes back to the budget before
// the node is deleted.
static void entry_release_with_image(BitmapEntry* e)
{
    asset_bitmap_destroy(e->bitmap);
    delete e;
}

BitmapEntry* bitmap_registry_head()
{
    return bitmap_registry;
}

BitmapEntry* bitmap_registry_set_head(BitmapEntry** source)
{
    bitmap_registry = *source;
    return bitmap_registry;
}

BitmapEntry* bitmap_entry_create(const char* name, const char* file)
{
    return bitmap_entry_create_within(name, file, INT_MAX, INT_MAX);
}

BitmapEntry* bitmap_entry_create_within(const char* name, const char* file, int max_w, int max_h)
{
    ALLEGRO_BITMAP* image = asset_bitmap_load_within(file, max_w, max_h);
    if (image == nullptr)
        return nullptr;
    // Width and height are cached as floats once, for hit tests such as bitmap_entry_contains.
    BitmapEntry* e = new (std::nothrow) BitmapEntry{name, image, (float)al_get_bitmap_width(image),
                                                    (float)al_get_bitmap_height(image), nullptr, nullptr};
    // Without an entry to hold it, the image would stay counted in the budget, so it is destroyed
    // here.
    if (e == nullptr)
        asset_bitmap_destroy(image);
    return e;
}

BitmapEntry* bitmap_registry_load(const char* const* names, const char* const* files, int count)
{
    if (count <= 0) {
        bitmap_registry = nullptr;
        return nullptr;
    }
    // Nothing half-made survives: when one image fails the registry stays as
    // it was.
    BitmapEntry* list = clist::build<BitmapEntry>(
        count, [&](int i) { return bitmap_entry_create(names[i], files[i]); }, entry_release_with_image);
    if (list == nullptr)
        return nullptr;
    bitmap_registry = list;
    return bitmap_registry;
}

BitmapEntry* bitmap_registry_append(BitmapEntry** source)
{
    return clist::append(&bitmap_registry, *source);
}

BitmapEntry* bitmap_registry_remove(const char* name)
{
    return clist::remove_named(&bitmap_registry, name, clist::delete_node<BitmapEntry>);
}

BitmapEntry* bitmap_registry_find(const char* name)
{
    return clist::find_named(bitmap_registry, name);
}

bool bitmap_registry_free(BitmapEntry* first)
{
    // Frees only the list that is the registry's current head; null or any other list returns
    // false and frees nothing.
    if (first == nullptr || first != bitmap_registry)
        return false;
    clist::free_all(first, entry_release_with_image);
    bitmap_registry = nullptr;
    return true;
}

BitmapEntry* bitmap_registry_copy_one(const char* name)
{
    BitmapEntry* src = bitmap_registry_find(name);
    if (src == nullptr)
        return nullptr;
    // The copy shares the source's name and bitmap pointers and owns neither, so it is valid only
    // while that registry entry's image is alive.
    return new (std::nothrow) BitmapEntry{src->name, src->bitmap, src->width, src->height, nullptr, nullptr};
}

BitmapEntry* bitmap_registry_copy_named(const char* const* names, int count)
{
    if (count <= 0 || bitmap_registry == nullptr)
        return nullptr;
    return clist::build<BitmapEntry>(
        count, [&](int i) { return bitmap_registry_copy_one(names[i]); }, clist::delete_node<BitmapEntry>);
}

BitmapEntry* frame_list_append(BitmapEntry** list, BitmapEntry** source)
{
    return clist::append(list, *source);
}

BitmapEntry* frame_list_remove(BitmapEntry** list, const char* name)
{
    return clist::remove_named(list, name, clist::delete_node<BitmapEntry>);
}

BitmapEntry* frame_list_find(BitmapEntry** list, const char* name)
{
    // A null list pointer finds nothing rather than being dereferenced.
    return list == nullptr ? nullptr : clist::find_named(*list, name);
}

bool frame_list_free(BitmapEntry* first)
{
    return clist::free_all(first, clist::delete_node<BitmapEntry>);
}
