#pragma once
// SnapshotList<T>: a list facade the simulation saves into its snapshots.
// Its snapshot form: a UInt16 count, then each element by SnapshotCodec<T>:
// integers as Int32, simulation objects by their 16-bit ids (resolved through
// the object table on load). Created with an initial capacity (3, 5, 8, 32 in
// the game) so a battle fills it without regrowing.
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{

template <class T, class Enable = void> struct SnapshotCodec;

template <class T> struct SnapshotCodec<T, std::enable_if_t<std::is_integral_v<T>>>
{
    static void Write(GameBinaryWriter& w, T value) { w.WriteInt32(static_cast<int32_t>(value)); }
    static T Read(GameBinaryReader& r) { return static_cast<T>(r.ReadInt32()); }
};

// Objects of the table: by id; an object that is not of kind T reads as none.
template <class T> struct SnapshotCodec<T*, std::enable_if_t<std::is_polymorphic_v<T>>>
{
    static void Write(GameBinaryWriter& w, T* value)
    {
        const ISimObject* o = dynamic_cast<const ISimObject*>(value);
        w.WriteInt16(o != nullptr ? o->get_SimId() : int16_t(-1));
    }
    static T* Read(GameBinaryReader& r) { return dynamic_cast<T*>(SimObjectTable::Get(r.ReadInt16())); }
};

template <class T> class SnapshotList
{
public:
    explicit SnapshotList(int32_t capacity = 4) { items_.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0)); }

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Add(const T& value) { items_.push_back(value); }
    // The first occurrence; false when absent.
    bool Remove(const T& value)
    {
        auto it = std::find(items_.begin(), items_.end(), value);
        if (it == items_.end())
            return false;
        items_.erase(it);
        return true;
    }
    const T& ElementAt(int32_t index) const
    {
        if (index < 0 || index >= Count())
            throw IndexOutOfRangeError("SnapshotList: index outside the list");
        return items_[static_cast<size_t>(index)];
    }
    void Save(GameBinaryWriter& writer) const
    {
        writer.WriteUInt16(static_cast<uint16_t>(items_.size()));
        for (const T& v : items_)
            SnapshotCodec<T>::Write(writer, v);
    }
    // Replaces the content; keeps the capacity.
    void Load(GameBinaryReader& reader)
    {
        items_.clear();
        int32_t n = reader.ReadUInt16();
        for (int32_t i = 0; i < n; ++i)
            items_.push_back(SnapshotCodec<T>::Read(reader));
    }
    void Clear() { items_.clear(); }
    bool Contains(const T& value) const { return std::find(items_.begin(), items_.end(), value) != items_.end(); }
    int32_t IndexOf(const T& value) const
    {
        auto it = std::find(items_.begin(), items_.end(), value);
        return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
    }
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= Count())
            throw IndexOutOfRangeError("SnapshotList: index outside the list");
        items_.erase(items_.begin() + index);
    }
    void Insert(int32_t index, const T& value)
    {
        if (index < 0 || index > Count())
            throw IndexOutOfRangeError("SnapshotList: index outside the list");
        items_.insert(items_.begin() + index, value);
    }
    int32_t Capacity() const { return static_cast<int32_t>(items_.capacity()); }

private:
    std::vector<T> items_;
};

} // namespace zz::game
