#pragma once

// EpochClock: the current UTC time from 1970-01-01 in milliseconds or
// microseconds (message stamps, pacing, per-frame budgets). RecentIds: one
// preference-backed list of the 20 most recently used integer ids, most
// recent first, stored as decimal ids joined by commas.

#include <cstdint>
#include <vector>

namespace zz::game
{
struct EpochClock
{
    static int64_t NowMilliseconds();
    static int64_t NowMicroseconds();
    // The current UTC date-time plus milliseconds, in 100-ns ticks from 0001-01-01.
    static int64_t UtcNowPlusMilliseconds(int64_t milliseconds);
};

// A list of ids kept in the preferences under one key, at most capacity long.
class PersistedIdList
{
public:
    PersistedIdList(const char* key, int32_t capacity) : m_Key(key), m_Capacity(capacity) {}
    std::vector<int32_t> Load() const;
    void Save(const std::vector<int32_t>& ids) const;
    bool Contains(int32_t id) const;
    // To the front; drops the oldest when a new id would pass the capacity.
    void Add(int32_t id) const;
    void Clear() const;

private:
    const char* m_Key;
    int32_t m_Capacity;
};

struct RecentIds
{
    static constexpr const char* kPreferenceKey = "RecentIds";
    static constexpr int32_t kCapacity = 20;

    static void Clear();
    static bool Contains(int32_t id);
    static void Add(int32_t id);
    static std::vector<int32_t> Ids();
};
} // namespace zz::game
