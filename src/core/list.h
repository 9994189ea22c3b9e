// One circular, doubly linked, intrusive list for every named collection of
// the game: bitmap entries, entities, properties, progress bars, buttons.
//
// A list is known by its head; an empty list is a null head. The head's prev
// is the tail, a single element links to itself, appending inserts before the
// head (at the tail), and lookups walk from the head and stop at the first
// match. The element type only needs `next` and `prev` pointers.
#pragma once

#include <string_view>

// Whether two names are equal by content; a null name equals nothing, not
// even another null.
constexpr bool names_equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::string_view(a) == std::string_view(b);
}

namespace clist {

// Links `node` at the tail of the list held in `*head`; into an empty list it
// becomes the head, linked to itself. Returns the head.
template <class T>
T* append(T** head, T* node)
{
    if (node == nullptr)
        return *head;
    if (*head == nullptr) {
        node->next = node;
        node->prev = node;
        *head = node;
        return node;
    }
    T* first = *head;
    T* last = first->prev;
    node->prev = last;
    node->next = first;
    last->next = node;
    first->prev = node;
    return first;
}

// The release of an element that owns nothing: it is deleted.
template <class T>
void delete_node(T* node)
{
    delete node;
}

// First element from the head for which pred is true, or null.
template <class T, class Pred>
T* find_if(T* head, Pred pred)
{
    if (head == nullptr)
        return nullptr;
    T* node = head;
    do {
        if (pred(node))
            return node;
        node = node->next;
    } while (node != nullptr && node != head);
    return nullptr;
}

// A predicate for elements whose `name` equals `name` by content.
template <class T>
auto named(const char* name)
{
    return [name](T* n) { return names_equal(n->name, name); };
}

// First element whose `name` equals `name` by content, or null.
template <class T>
T* find_named(T* head, const char* name)
{
    return find_if(head, named<T>(name));
}

// Takes `node`, which is in the list held in `*head`, out of it. The head
// moves to the next element when the head itself goes, and the list becomes
// empty when it was the only element. Returns the head afterwards.
template <class T>
T* unlink(T** head, T* node)
{
    if (*head == nullptr || node == nullptr)
        return *head;
    if (node->next == node || node->next == nullptr) {
        if (*head == node)
            *head = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (*head == node)
            *head = node->next;
    }
    node->next = nullptr;
    node->prev = nullptr;
    return *head;
}

// Unlinks the first element matching pred and hands it to release. Returns the
// head afterwards (unchanged when nothing matched, null for an empty list).
template <class T, class Pred, class Release>
T* remove_if(T** head, Pred pred, Release release)
{
    T* node = find_if(*head, pred);
    if (node == nullptr)
        return *head;
    unlink(head, node);
    release(node);
    return *head;
}

template <class T, class Release>
T* remove_named(T** head, const char* name, Release release)
{
    return remove_if(head, named<T>(name), release);
}

// Calls fn on every element from the head, once each, in order. fn may
// unlink the element it is given (its successor is read before the call).
template <class T, class Fn>
void for_each(T* head, Fn fn)
{
    if (head == nullptr)
        return;
    T* last = head->prev;
    T* node = head;
    for (;;) {
        T* next = node->next;
        bool at_end = node == last || next == nullptr;
        fn(node);
        if (at_end)
            break;
        node = next;
    }
}

// Frees the whole list that begins at `first`: cuts the circle before it and
// releases every element along the next links. False when first is null.
template <class T, class Release>
bool free_all(T* first, Release release)
{
    if (first == nullptr)
        return false;
    if (first->prev != nullptr)
        first->prev->next = nullptr;
    T* node = first;
    while (node != nullptr) {
        T* next = node->next;
        release(node);
        node = next;
    }
    return true;
}

// A new list of the elements make(0) .. make(count - 1), in that order. When
// make gives null, the elements made so far go to release and the result is
// null; so is it for a count of 0 or less.
template <class T, class Make, class Release>
T* build(int count, Make make, Release release)
{
    T* list = nullptr;
    for (int i = 0; i < count; ++i) {
        T* node = make(i);
        if (node == nullptr) {
            free_all(list, release);
            return nullptr;
        }
        append(&list, node);
    }
    return list;
}

} // namespace clist
