// The list of named game objects.
#pragma once

#include "core/bitmap_registry.h"

struct cpShape;

// Entity.flags bits; a bit's meaning depends on the kind of entity.
constexpr int PLAYER_JUMP = 0x04;
// PLAYER_SLIDE and BRICK_WALL_CLICKED share 0x08, and three names share 0x10, so a bit is read by
// the kind of entity it belongs to.
constexpr int PLAYER_SLIDE = 0x08;
constexpr int BRICK_WALL_CLICKED = 0x08;
constexpr int PLAYER_ATTACK = 0x10;
constexpr int CLAMP_CLOSED = 0x10;
constexpr int RAW_FIRING = 0x10;
constexpr int PLAYER_DEAD = 0x20;
constexpr int PLAYER_BLINK = 0x40;
// ENTITY_CREATED is the one low bit that entity_reset_flags leaves set. Every bit here lies within
// 0xFF, the only part the flag helpers change.
constexpr int ENTITY_CREATED = 0x80;

// A key with two integer values, linked into an entity's circular property list by next and prev.
// The key is held as a pointer and matched by content.
struct EntityProperty {
    const char* key;
    int value_a;
    int value_b;
    EntityProperty* next;
    EntityProperty* prev;
};

// Linked into entity_list by next and prev. entity_create sets shape to null; frame points into
// the entity's own frames list.
struct Entity {
    const char* name;
    BitmapEntry* frames;
    EntityProperty* properties;
    BitmapEntry* frame;
    float x;
    float y;
    float speed;
    float jump_impulse;
    int counter;
    int flags;
    cpShape* shape;
    Entity* next;
    Entity* prev;
};

// The head of the circular list: null when empty, and its prev is the tail.
extern Entity* entity_list;

Entity* entity_list_head();
Entity* entity_list_set_head(Entity** source);
// With append false the entity is returned unlinked and must be added with entity_list_append.
Entity* entity_create(const char* name, const char* const* frame_names, int frame_count,
                      const char* const* property_keys, const int* property_values_a,
                      const int* property_values_b, int property_count, const char* first_frame_name, float x,
                      float y, float speed, float jump_impulse, int counter, int flags, bool append);
Entity* entity_list_append(Entity** source);
Entity* entity_remove_by_name(const char* name);
Entity* entity_destroy(Entity* entity);
Entity* entity_find(const char* name);
bool entity_list_free(Entity* first);

void entity_set_flags(Entity* entity, int mask);
void entity_clear_flags(Entity* entity, int mask);
void entity_list_clear_flags(Entity* first, int mask);
void entity_reset_flags(Entity* entity);
void entity_list_reset_flags(Entity* first);

EntityProperty* property_list_create(const char* const* keys, const int* values_a, const int* values_b, int count);
EntityProperty* property_create(const char* key, int value_a, int value_b);
EntityProperty* property_list_append(EntityProperty** list, EntityProperty** source);
EntityProperty* property_list_remove(EntityProperty** list, const char* key);
EntityProperty* property_list_find(EntityProperty** list, const char* key);
bool property_list_free(EntityProperty* first);
