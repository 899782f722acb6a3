#pragma once
// The last N integers written, the oldest overwritten when full, read by
// position from either end. The battle's input history keeps its last 120
// per-tick words in one.
#include <cstdint>
#include <vector>

namespace zz::game
{
class IntRingBuffer
{
public:
    // A capacity of 0 or less raises argument-out-of-range ("capacity").
    explicit IntRingBuffer(int32_t capacity);

    void Add(int32_t value);
    // Empties the buffer; the storage keeps its old contents.
    void Clear();
    // Index 0 is the oldest (newest); outside 0..count-1 raises
    // argument-out-of-range ("index").
    int32_t GetOldestFirst(int32_t index) const;
    int32_t GetNewestFirst(int32_t index) const;
    bool IsAllZero() const;
    std::vector<int32_t> ToArrayOldestFirst() const;
    std::vector<int32_t> ToArrayNewestFirst() const;
    int32_t get_Count() const { return count; }
    int32_t get_Capacity() const { return capacity; }

    // A lazy walk: the count is read again at every step.
    class Enumerator
    {
    public:
        Enumerator(const IntRingBuffer& buffer, bool newestFirst) : buffer(&buffer), newestFirst(newestFirst) {}
        bool MoveNext();
        int32_t Current() const { return current; }

    private:
        const IntRingBuffer* buffer;
        bool newestFirst;
        int32_t next = 0;
        int32_t current = 0;
    };
    Enumerator EnumerateOldestFirst() const { return Enumerator(*this, false); }
    Enumerator EnumerateNewestFirst() const { return Enumerator(*this, true); }

private:
    void CheckIndex(int32_t index) const;

    int32_t capacity;
    std::vector<int32_t> items;
    bool full = false;
    int32_t head = 0;
    int32_t writeIndex = 0;
    int32_t count = 0;
};
} // namespace zz::game
