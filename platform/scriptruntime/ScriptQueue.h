// System.Collections.Generic.Queue`1 (a ring buffer) and Stack`1, whose items
// the collector sees. A queue enumerates from the oldest item, a stack from
// the top; both raise when modified while enumerated.
#pragma once

#include "platform/scriptruntime/ScriptComparer.h"

namespace script {

// Provides a first-in first-out queue and a last-in first-out stack, each over a backing array
// that doubles when full. The queue moves _head and _tail around its array and wraps them with a
// modulo, while the stack needs only _size, its top being the last used slot. Both give their
// iterator an At function that turns a position in enumeration order into an array slot, so
// callers don't see the layout. Methods that add, take or clear items raise _version, which is how
// an enumeration can tell that the container changed.
template <class T>
class Queue final : public Object {
public:
    static constexpr int32_t kDefaultCapacity = 4;

    static Queue* New() { return static_cast<Queue*>(ObjectNewOrRaise(ScriptInflatedClass())); }

    int32_t get_Count() const { return _size; }
    void Enqueue(T item) {
        // Must come before the modulo below: with no array yet the length is 0, and Grow is what
        // makes it a valid divisor. It also guarantees that the slot at _tail is unused.
        if (_size == _array.Length()) Grow();
        _array[_tail] = item;
        // Wraps at the end of the array: with length 4, a tail of 3 becomes 0.
        _tail = (_tail + 1) % _array.Length();
        ++_size;
        ++_version;
    }
    // InvalidOperationException "Queue empty." when empty.
    T Dequeue() {
        if (_size == 0) RaiseInvalidOperation("Queue empty.");
        T item = _array[_head];
        // Blanks the slot so that the array stops referring to an item that has left the queue.
        _array[_head] = T{};
        _head = (_head + 1) % _array.Length();
        --_size;
        ++_version;
        return item;
    }
    T Peek() {
        if (_size == 0) RaiseInvalidOperation("Queue empty.");
        return _array[_head];
    }
    bool Contains(T item) {
        // Goes through At, from the oldest item on, because the used slots may wrap past the end
        // of the array.
        for (int32_t i = 0; i < _size; ++i)
            if (EqualityComparer<T>::Equal(At(*this, i), item)) return true;
        return false;
    }
    void Clear() {
        // Needs the old _head and _size, so the reset comes after it. On an empty queue the loop
        // body never runs, and a length of 0 is never used as a divisor.
        for (int32_t i = 0; i < _size; ++i) _array[(_head + i) % _array.Length()] = T{};
        _head = _tail = _size = 0;
        ++_version;
    }

    // Position 0 is the oldest item. With _head 3 and length 4, position 2 is slot (3 + 2) % 4 =
    // 1.
    static T At(const Queue& q, int32_t i) { return q._array[(q._head + i) % q._array.Length()]; }
    static int32_t Step(const Queue&, int32_t i) { return i; }
    using iterator = detail::CheckedIterator<Queue, T, &At, &Step>;
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, _size); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<Queue>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<T>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Queue`1", sizeof(Queue), 0,
                                           detail::FactoryFor<Queue>(), &detail::ClassCache<Queue>::value, arguments, 1,
                                           nullptr, &Members});
    }

    ArrayOf<T> _array;
    int32_t _head = 0;
    // The slot the next item goes into. It equals _head both when the queue is empty and when it
    // is full, so _size has to tell the two apart.
    int32_t _tail = 0;
    int32_t _size = 0;
    int32_t _version = 0;

private:
    void Grow() {
        int32_t capacity = _array.Length() ? _array.Length() * 2 : kDefaultCapacity;
        ArrayOf<T> bigger = ArrayOf<T>::New(capacity);
        // Unwraps the ring while copying: slots c, d, a, b with _head 2 become a, b, c, d. At
        // reads _array and _head, so both must keep their old values until the loop is done.
        for (int32_t i = 0; i < _size; ++i) bigger[i] = At(*this, i);
        _array = bigger;
        _head = 0;
        // In range as a slot index, because the new capacity is greater than _size.
        _tail = _size;
    }
    static void Members(ClassBuilder& b) {
        b.Implements(detail::CorlibClass("System.Collections", "ICollection"))
            .Implements(detail::CorlibClass("System.Collections", "IEnumerable"))
            .Field("_array", &Queue::_array, kFieldPrivate)
            .Field("_head", &Queue::_head, kFieldPrivate)
            .Field("_tail", &Queue::_tail, kFieldPrivate)
            .Field("_size", &Queue::_size, kFieldPrivate)
            .Field("_version", &Queue::_version, kFieldPrivate)
            .Method("Enqueue", &Queue::Enqueue)
            .Method("Dequeue", &Queue::Dequeue)
            .Method("Peek", &Queue::Peek)
            .Method("Clear", &Queue::Clear)
            .Property("Count", &Queue::get_Count);
        // For a T without supported equality this line is discarded at compile time, so it does
        // not instantiate Contains.
        if constexpr (EqualityComparer<T>::kSupported) b.Method("Contains", &Queue::Contains);
    }
};

// The bottom item is at slot 0 and the top at _size - 1, so pushing and popping move nothing
// except when the array grows.
template <class T>
class Stack final : public Object {
public:
    static constexpr int32_t kDefaultCapacity = 4;

    static Stack* New() { return static_cast<Stack*>(ObjectNewOrRaise(ScriptInflatedClass())); }

    int32_t get_Count() const { return _size; }
    void Push(T item) {
        // An empty array counts as full too: the first Push allocates 4 slots, the fifth 8. Items
        // keep their slots in the copy, since a stack never wraps.
        if (_size == _array.Length()) {
            ArrayOf<T> bigger = ArrayOf<T>::New(_array.Length() ? _array.Length() * 2 : kDefaultCapacity);
            for (int32_t i = 0; i < _size; ++i) bigger[i] = _array[i];
            _array = bigger;
        }
        _array[_size++] = item;
        ++_version;
    }
    // InvalidOperationException "Stack empty." when empty.
    T Pop() {
        if (_size == 0) RaiseInvalidOperation("Stack empty.");
        T item = _array[--_size];
        // Without this the array would go on referring to the popped item until a later Push
        // overwrote the slot.
        _array[_size] = T{};
        ++_version;
        return item;
    }
    T Peek() {
        if (_size == 0) RaiseInvalidOperation("Stack empty.");
        return _array[_size - 1];
    }
    bool Contains(T item) {
        for (int32_t i = 0; i < _size; ++i)
            if (EqualityComparer<T>::Equal(_array[i], item)) return true;
        return false;
    }
    void Clear() {
        // Blanks the used slots but keeps the array for later pushes.
        for (int32_t i = 0; i < _size; ++i) _array[i] = T{};
        _size = 0;
        ++_version;
    }

    // From the top down.
    static T At(const Stack& s, int32_t i) { return s._array[s._size - 1 - i]; }
    // Positions have no gaps, so there is nothing to skip; At does the reversal, and with _size 3
    // position 0 reads slot 2.
    static int32_t Step(const Stack&, int32_t i) { return i; }
    using iterator = detail::CheckedIterator<Stack, T, &At, &Step>;
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, _size); }

    static Class* ScriptInflatedClass() {
        if (Class* k = detail::LoadInflated(&detail::ClassCache<Stack>::value)) return k;
        Class* arguments[] = {detail::ClassOfValue<T>()};
        return detail::InflateCorlibClass({"System.Collections.Generic", "Stack`1", sizeof(Stack), 0,
                                           detail::FactoryFor<Stack>(), &detail::ClassCache<Stack>::value, arguments, 1,
                                           nullptr, &Members});
    }

    ArrayOf<T> _array;
    // Both the item count and the slot the next Push fills.
    int32_t _size = 0;
    int32_t _version = 0;

private:
    static void Members(ClassBuilder& b) {
        b.Implements(detail::CorlibClass("System.Collections", "ICollection"))
            .Implements(detail::CorlibClass("System.Collections", "IEnumerable"))
            .Field("_array", &Stack::_array, kFieldPrivate)
            .Field("_size", &Stack::_size, kFieldPrivate)
            .Field("_version", &Stack::_version, kFieldPrivate)
            .Method("Push", &Stack::Push)
            .Method("Pop", &Stack::Pop)
            .Method("Peek", &Stack::Peek)
            .Method("Clear", &Stack::Clear)
            .Property("Count", &Stack::get_Count);
        if constexpr (EqualityComparer<T>::kSupported) b.Method("Contains", &Stack::Contains);
    }
};

}  // namespace script
