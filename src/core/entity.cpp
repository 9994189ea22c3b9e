/*
 * Keeps the game's entities in one global circular list, entity_list. Each entity gets its frames,
 * copied by name from the bitmap registry, and a property list made of keys, each with two values.
 * entity_create allocates without throwing and undoes its partial work when the property list
 * cannot be made. It links the entity at the tail only when asked; otherwise the caller appends it
 * with entity_list_append. Every removal and free goes through entity_release, which frees the
 * frame and property lists before the entity itself. The flag helpers change only the low eight
 * bits of flags.
 */
#include "core/entity.h"

#include <new>

#include "core/list.h"

Entity* entity_list = nullptr;

static void entity_release(Entity* e)
{
    frame_list_free(e->frames);
    property_list_free(e->properties);
    delete e;
}

Entity* entity_list_head()
{
    return entity_list;
}

Entity* entity_list_set_head(Entity** source)
{
    // Only the head changes: the old list is neither freed nor relinked, so the caller keeps
    // whatever it held.
    entity_list = *source;
    return entity_list;
}

Entity* entity_create(const char* name, const char* const* frame_names, int frame_count,
                      const char* const* property_keys, const int* property_values_a,
                      const int* property_values_b, int property_count, const char* first_frame_name, float x,
                      float y, float speed, float jump_impulse, int counter, int flags, bool append)
{
    Entity* e = new (std::nothrow) Entity{};
    if (e == nullptr)
        return nullptr;
    // The name pointer is stored as given, so the string must outlive the entity; lookups compare
    // its content.
    e->name = name;
    e->frames = bitmap_registry_copy_named(frame_names, frame_count);
    e->properties = nullptr;
    // With no properties the list stays null, and the key and value arrays are not read.
    if (property_count > 0) {
        e->properties = property_list_create(property_keys, property_values_a, property_values_b, property_count);
        // When the property list cannot be made, the frame list already made is freed too, so a
        // null result leaves nothing allocated.
        if (e->properties == nullptr) {
            frame_list_free(e->frames);
            delete e;
            return nullptr;
        }
    }
    // The current frame is looked up by name among the entity's own frames, not in the registry.
    e->frame = frame_list_find(&e->frames, first_frame_name);
    e->x = x;
    e->y = y;
    e->speed = speed;
    e->jump_impulse = jump_impulse;
    e->counter = counter;
    e->flags = flags;
    e->shape = nullptr;
    if (append)
        clist::append(&entity_list, e);
    return e;
}

Entity* entity_list_append(Entity** source)
{
    return clist::append(&entity_list, *source);
}

Entity* entity_remove_by_name(const char* name)
{
    return clist::remove_named(&entity_list, name, entity_release);
}

Entity* entity_destroy(Entity* entity)
{
    // An empty list or a null entity leaves everything as it is; otherwise the entity is unlinked
    // from entity_list before it is freed.
    if (entity_list == nullptr || entity == nullptr)
        return entity_list;
    clist::unlink(&entity_list, entity);
    entity_release(entity);
    return entity_list;
}

Entity* entity_find(const char* name)
{
    return clist::find_named(entity_list, name);
}

bool entity_list_free(Entity* first)
{
    // A null first returns false and leaves entity_list alone; otherwise entity_list is reset to
    // null, whatever list first began.
    if (!clist::free_all(first, entity_release))
        return false;
    entity_list = nullptr;
    return true;
}

void entity_set_flags(Entity* entity, int mask)
{
    // Only the low byte can be set: mask 0x1A4 sets 0xA4 (PLAYER_JUMP, PLAYER_DEAD,
    // ENTITY_CREATED) and leaves bit 0x100 as it was.
    entity->flags |= mask & 0xFF;
}

void entity_clear_flags(Entity* entity, int mask)
{
    entity->flags &= ~(mask & 0xFF);
}

void entity_list_clear_flags(Entity* first, int mask)
{
    clist::for_each(first, [mask](Entity* e) { entity_clear_flags(e, mask); });
}

void entity_reset_flags(Entity* entity)
{
    // The low byte becomes ENTITY_CREATED alone and higher bits stay: flags 0x135 becomes 0x180.
    entity->flags = (entity->flags & ~0xFF) | ENTITY_CREATED;
}

void entity_list_reset_flags(Entity* first)
{
    clist::for_each(first, entity_reset_flags);
}

EntityProperty* property_create(const char* key, int value_a, int value_b)
{
    return new (std::nothrow) EntityProperty{key, value_a, value_b, nullptr, nullptr};
}

EntityProperty* property_list_create(const char* const* keys, const int* values_a, const int* values_b, int count)
{
    auto make = [&](int i) { return property_create(keys[i], values_a[i], values_b[i]); };
    // Properties are made in index order; if one cannot be allocated, those made so far are
    // deleted and the result is null.
    return clist::build<EntityProperty>(count, make, clist::delete_node<EntityProperty>);
}

EntityProperty* property_list_append(EntityProperty** list, EntityProperty** source)
{
    return clist::append(list, *source);
}

static auto key_is(const char* key)
{
    // Keys compare by content, so a null key matches nothing.
    return [key](EntityProperty* p) { return names_equal(p->key, key); };
}

EntityProperty* property_list_remove(EntityProperty** list, const char* key)
{
    return clist::remove_if(list, key_is(key), clist::delete_node<EntityProperty>);
}

EntityProperty* property_list_find(EntityProperty** list, const char* key)
{
    // A null list pointer gives null, as does an empty list.
    return list == nullptr ? nullptr : clist::find_if(*list, key_is(key));
}

bool property_list_free(EntityProperty* first)
{
    return clist::free_all(first, clist::delete_node<EntityProperty>);
}
