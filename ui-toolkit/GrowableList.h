#pragma once
// The toolkit's list: public buffer and size, doubling from 32, a buffer
// kept on Clear, and a stable exchange sort. A managed object, so the
// collector sees its buffer; each element type used is registered in the
// toolkit's registrar. Main thread only.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine-api/Color.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::ui
{
namespace list_detail
{
// Floats of the engine's vectors and colours compare by float equality,
// component by component; other values byte by byte.
template <class T> constexpr bool kFloatComponents = false;
template <class T> bool Same(const T& a, const T& b)
{
    if constexpr (std::is_pointer_v<T> || std::is_arithmetic_v<T>)
        return a == b;
    else if constexpr (kFloatComponents<T>)
    {
        float fa[sizeof(T) / 4], fb[sizeof(T) / 4];
        std::memcpy(fa, &a, sizeof(T));
        std::memcpy(fb, &b, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 4; ++i)
            if (!(fa[i] == fb[i]))
                return false;
        return true;
    }
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <> inline constexpr bool kFloatComponents<ZazavEngine::Vector2> = true;
template <> inline constexpr bool kFloatComponents<ZazavEngine::Vector3> = true;
template <> inline constexpr bool kFloatComponents<ZazavEngine::Vector4> = true;
template <> inline constexpr bool kFloatComponents<ZazavEngine::Color> = true;
} // namespace list_detail

template <class T> class GrowableList final : public script::Object
{
public:
    // A result above 0 puts left after right.
    using CompareElements = int32_t (*)(const T& left, const T& right);

    script::ArrayOf<T> buffer;
    int32_t size = 0;

    static GrowableList* New() { return script::New<GrowableList>(); }

    int32_t Capacity() const { return buffer.Length(); }
    T& At(int32_t index)
    {
        if (!buffer)
            script::RaiseNullReference(nullptr);
        if (index < 0 || index >= buffer.Length())
            script::RaiseIndexOutOfRange();
        return buffer[index];
    }
    T get_Item(int32_t index) { return At(index); }
    void set_Item(int32_t index, T value) { At(index) = value; }

    void Grow()
    {
        const int32_t capacity = !buffer ? 32 : (buffer.Length() * 2 > 32 ? buffer.Length() * 2 : 32);
        script::ArrayOf<T> bigger = script::ArrayOf<T>::New(capacity);
        if (buffer && size > 0)
            for (int32_t i = 0; i < buffer.Length(); ++i)
                bigger[i] = buffer[i];
        buffer = bigger;
    }
    // Grows by the list's own rule until n more items fit; returns where they go.
    T* AppendSlots(int32_t n)
    {
        while (!buffer || size + n > buffer.Length())
            Grow();
        T* at = buffer.Data() + size;
        size += n;
        return at;
    }
    void Trim()
    {
        if (size <= 0)
        {
            buffer = {};
            return;
        }
        if (size < buffer.Length())
        {
            script::ArrayOf<T> exact = script::ArrayOf<T>::New(size);
            for (int32_t i = 0; i < size; ++i)
                exact[i] = buffer[i];
            buffer = exact;
        }
    }
    void Clear() { size = 0; }
    void Release()
    {
        size = 0;
        buffer = {};
    }
    void Add(T item)
    {
        if (!buffer || size == buffer.Length())
            Grow();
        buffer[size++] = item;
    }
    void Insert(int32_t index, T item)
    {
        if (!buffer || size == buffer.Length())
            Grow();
        if (index < 0 || index >= size)
            return Add(item);
        for (int32_t i = size; i > index; --i)
            buffer[i] = buffer[i - 1];
        buffer[index] = item;
        ++size;
    }
    int32_t IndexOf(const T& item) const
    {
        if (!buffer || size <= 0)
            return -1;
        for (int32_t i = 0; i < size; ++i)
            if (list_detail::Same(buffer[i], item))
                return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    bool Remove(const T& item)
    {
        if (!buffer)
            return false;
        for (int32_t i = 0; i < size; ++i)
            if (list_detail::Same(buffer[i], item))
            {
                RemoveAt(i);
                return true;
            }
        return false;
    }
    void RemoveAt(int32_t index)
    {
        if (!buffer || index < 0 || index >= size)
            return;
        --size;
        buffer[index] = T{};
        for (int32_t i = index; i < size; ++i)
            buffer[i] = buffer[i + 1];
        buffer[size] = T{};
    }
    T Pop()
    {
        if (!buffer || size == 0)
            return T{};
        --size;
        T item = buffer[size];
        buffer[size] = T{};
        return item;
    }
    // Trims and hands out the buffer itself (no copy); null when empty.
    script::ArrayOf<T> ToArray()
    {
        Trim();
        return buffer;
    }
    // Passes restart two places before the previous pass's first exchange.
    template <class Compare> void Sort(Compare&& compare)
    {
        if (size < 2)
            return;
        int32_t start = 0, resume = 0;
        const int32_t last = size - 1;
        bool changed = true;
        while (changed)
        {
            changed = false;
            for (int32_t i = start; i < last; ++i)
            {
                if (compare(buffer[i], buffer[i + 1]) > 0)
                {
                    T held = buffer[i];
                    buffer[i] = buffer[i + 1];
                    buffer[i + 1] = held;
                    changed = true;
                }
                else if (!changed)
                    resume = i == 0 ? 0 : i - 1;
            }
            start = resume;
        }
    }

    T* begin() { return buffer ? buffer.Data() : nullptr; }
    T* end() { return buffer ? buffer.Data() + size : nullptr; }

    // The managed members of one element type (the registrar's); the
    // builder lets a stored list mark its class serializable.
    static script::ClassBuilder Register(script::ImageBuilder& image, const char* name)
    {
        return image.Class<GrowableList>("", name)
            .Inflated()
            .Field("buffer", &GrowableList::buffer)
            .Field("size", &GrowableList::size)
            .Method("Add", &GrowableList::Add)
            .Method("Clear", &GrowableList::Clear)
            .Method("Release", &GrowableList::Release)
            .Method("Trim", &GrowableList::Trim)
            .Method("Pop", &GrowableList::Pop)
            .Method("RemoveAt", &GrowableList::RemoveAt)
            .Method("Insert", &GrowableList::Insert)
            .Property("Item", &GrowableList::get_Item, &GrowableList::set_Item);
    }
};

// The older name of the list.
template <class T> using BetterList = GrowableList<T>;
} // namespace zz::ui
