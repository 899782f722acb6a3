/*
 * Reads the system clock in 100-ns ticks and keeps short id lists as text in the preferences. The
 * clock methods scale one shared tick reading to the unit they return. A list holds no ids in
 * memory: Contains and Add load and parse the stored text on each call, and Add then writes the
 * whole list back. RecentIds forwards to a single list made on first use.
 */
#include "game/flow/EpochClock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine-api/PlayerPrefs.h"

namespace zz::game
{
namespace
{
constexpr int64_t kEpochTicks = 621355968000000000; // 1970-01-01 in 100-ns ticks from 0001-01-01

int64_t TicksSinceEpoch()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

script::String* Managed(const std::string& text)
{
    return script::StringNewLength(text.data(), text.size());
}
} // namespace

int64_t EpochClock::NowMilliseconds()
{
    return TicksSinceEpoch() / 10000;
}
int64_t EpochClock::NowMicroseconds()
{
    return TicksSinceEpoch() / 10;
}
// The offset becomes ticks before the sum, so 1500 ms adds 15000000; a negative offset gives a
// past time.
int64_t EpochClock::UtcNowPlusMilliseconds(int64_t milliseconds)
{
    return kEpochTicks + TicksSinceEpoch() + milliseconds * 10000;
}

// Keeps the stored order and any duplicates, and does not apply the capacity.
std::vector<int32_t> PersistedIdList::Load() const
{
    using ZazavEngine::PlayerPrefs;
    script::String* stored = PlayerPrefs::GetString(script::StringNew(m_Key), script::StringNew(""));
    std::vector<int32_t> ids;
    char* text = script::StringToCString(stored);
    std::string s = text != nullptr ? text : "";
    std::free(text);
    size_t start = 0;
    while (start < s.size())
    {
        size_t end = s.find(',', start);
        if (end == std::string::npos)
            end = s.size();
        int32_t id = 0;
        // A part that is no number (edited preferences) is dropped, not fatal.
        auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + end, id);
        // The parse must also end exactly at the comma: from "12x,,7" only 7 is kept, since "12x"
        // leaves an x and the empty part has no digits. Values outside int32_t fail too.
        if (ec == std::errc() && ptr == s.data() + end)
            ids.push_back(id);
        start = end + 1;
    }
    return ids;
}

void PersistedIdList::Save(const std::vector<int32_t>& ids) const
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(m_Key), Managed(text));
}

bool PersistedIdList::Contains(int32_t id) const
{
    std::vector<int32_t> ids = Load();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// With capacity 3 and ids 5, 8, 2, adding 8 only moves it: 8, 5, 2. Adding 9 then drops 2: 9, 8,
// 5.
void PersistedIdList::Add(int32_t id) const
{
    std::vector<int32_t> ids = Load();
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end())
        ids.erase(it);
    else if (static_cast<int32_t>(ids.size()) >= m_Capacity)
        ids.pop_back();
    ids.insert(ids.begin(), id);
    Save(ids);
}

void PersistedIdList::Clear() const
{
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(m_Key), script::StringNew(""));
}

namespace
{
// PersistedIdList keeps the key as a bare pointer, so the key must outlive this static; a string
// literal does.
const PersistedIdList& RecentList()
{
    static const PersistedIdList list(RecentIds::kPreferenceKey, RecentIds::kCapacity);
    return list;
}
} // namespace

void RecentIds::Clear()
{
    RecentList().Clear();
}
bool RecentIds::Contains(int32_t id)
{
    return RecentList().Contains(id);
}
void RecentIds::Add(int32_t id)
{
    RecentList().Add(id);
}
std::vector<int32_t> RecentIds::Ids()
{
    return RecentList().Load();
}
} // namespace zz::game
