/*
 * Keeps a player's statistics in two forms: Parse builds a typed record, while Read holds on to
 * the dictionary, from which Finish derives the integer lists. The lists follow a new dictionary
 * only at the next Finish, so Read has to come first. GetStatByKind answers from the record and
 * uses neither the dictionary nor the lists.
 */
#include "game/flow/session/MatchServerData.h"

#include "game/data/JsonDict.h"

namespace zz::game
{
namespace
{
// Field of each table kind 1..23; 0 = the session's valueA, -1 = none.
constexpr std::array<int32_t, 24> kFieldOfKind = {-1, 13, 14, 15, 0,  16, 17, 18, 19, 2,  5,  -1,
                                                  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 21};

size_t Count(const JsonObjectRef& d)
{
    return d ? d->Count() : 0;
}
} // namespace

int32_t MatchServerData::Parse(const JsonObject* player, bool finish)
{
    const JsonObjectRef& s = JsonDict::GetDict(player, kStatisticsKey);
    if (Count(s) > 0)
        Record = std::make_shared<PlayerStats>(s.get());
    return finish ? Finish() : 0;
}

void MatchServerData::Read(const JsonObject* player)
{
    const JsonObjectRef& s = JsonDict::GetDict(player, kStatisticsKey);
    if (Count(s) > 0)
        dictionary_ = s;
}

int32_t MatchServerData::Finish()
{
    // The lists are the holder's integer-list entries of its dictionary, in
    // key order, at most four.
    for (auto& list : lists_)
        list.clear();
    if (dictionary_) {
        size_t next = 0;
        for (const auto& [key, value] : dictionary_->Entries()) {
            if (next == lists_.size())
                break;
            // Entries of another kind use up no list, so the lists fill from 0 without gaps.
            if (value.Kind() == JsonKind::Array)
                lists_[next++] = JsonDict::ToIntList(value.AsArray().get());
        }
    }
    return ++finishes_;
}

int32_t MatchServerData::GetStatByKind(int32_t kind, int32_t valueA) const
{
    if (kind < 1 || kind > 23)
        return -1;
    int32_t field = kFieldOfKind[static_cast<size_t>(kind)];
    // Tested before the record, so kind 4 answers even while Record is null; kind 9 maps to field
    // 2 and does need it.
    if (field == 0)
        return valueA;
    if (field < 0 || !Record)
        return -1;
    return Record->GetStat(field);
}

} // namespace zz::game
