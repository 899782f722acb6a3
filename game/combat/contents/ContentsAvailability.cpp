#include "game/combat/contents/ContentsAvailability.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "engine-api/PlayerPrefs.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/EpochClock.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
struct Registry
{
    std::vector<std::pair<int32_t, ContentsAvailability>> entries;
    std::unordered_map<int32_t, size_t> index;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

ContentsServices s_DefaultServices;
ContentsServices* s_Services = &s_DefaultServices;

const PersistedIdList& Announced()
{
    static const PersistedIdList list(ContentsAvailabilityRegistry::kAnnouncedKey,
                                      ContentsAvailabilityRegistry::kAnnouncedCapacity);
    return list;
}
} // namespace

int32_t ContentsAvailability::GetState(int64_t now) const
{
    if (!scheduled)
        return 0;
    if (now >= until)
        return kEndedState;
    if (stateInfos) {
        for (const ContentsStateInfo& info : *stateInfos) {
            if (info.start <= now && now < info.end)
                return info.state;
        }
    }
    return 0;
}

void ContentsAvailability::MarshalToNative()
{
    throw ArgumentError(kMarshalError);
}

void ContentsAvailability::MarshalFromNative()
{
    throw ArgumentError(kMarshalError);
}

int64_t ContentsServices::Now()
{
    return GameTime::GetServerClock().Now();
}

bool ContentsServices::IsOwned(int32_t characterId)
{
    if (characterId < 0 || characterId >= SessionManager::kCharacterCount)
        return false;
    return GetSessionManager()->GetCharacter(characterId).IsOwned();
}

bool ContentsServices::WasAnnounced(int32_t id)
{
    return Announced().Contains(id);
}

void ContentsServices::MarkAnnounced(int32_t id)
{
    Announced().Add(id);
}

void ContentsAvailabilityRegistry::SetServices(ContentsServices* services)
{
    s_Services = services != nullptr ? services : &s_DefaultServices;
}

ContentsServices& ContentsAvailabilityRegistry::Services()
{
    return *s_Services;
}

const std::vector<std::pair<int32_t, ContentsAvailability>>& ContentsAvailabilityRegistry::Entries()
{
    return TheRegistry().entries;
}

const ContentsAvailability* ContentsAvailabilityRegistry::Find(int32_t characterId)
{
    Registry& r = TheRegistry();
    auto it = r.index.find(characterId);
    return it == r.index.end() ? nullptr : &r.entries[it->second].second;
}

void ContentsAvailabilityRegistry::Load(const JsonArray* list)
{
    Registry& r = TheRegistry();
    r.entries.clear();
    r.index.clear();
    if (list == nullptr)
        return;
    for (size_t i = 0; i < list->Count(); ++i) {
        const JsonObjectRef& element = JsonDict::GetDictAt(list, static_cast<int32_t>(i));
        int32_t id = JsonDict::GetInt(element, kIdKey, 0);
        bool scheduled = JsonDict::GetBool(element, kScheduledKey, false);
        int64_t until = JsonDict::GetLong(element, kUntilKey, 0);
        std::vector<ContentsStateInfo> infos;
        const JsonArrayRef& states = JsonDict::GetList(element, kStatesKey);
        for (size_t k = 0; k < states->Count(); ++k) {
            const JsonObjectRef& s = JsonDict::GetDictAt(states, static_cast<int32_t>(k));
            infos.push_back({JsonDict::GetInt(s, kStateKey, 0), JsonDict::GetLong(s, kStartKey, 0),
                             JsonDict::GetLong(s, kEndKey, 0)});
        }
        // A repeated id would fail the original's dictionary add half-way
        // through the list; the first entry stays and the rest still load.
        if (r.index.count(id) != 0) {
            GameDebug::LogWarning((std::string(kRepeatedIdWarning) + std::to_string(id)).c_str());
            continue;
        }
        r.index.emplace(id, r.entries.size());
        r.entries.emplace_back(id, ContentsAvailability(scheduled, until, std::move(infos)));
    }
}

void ContentsAvailabilityRegistry::LoadFrom(const JsonObject* serverData)
{
    if (serverData == nullptr)
        return;
    const JsonValue* v = serverData->Find(kListKey);
    if (v != nullptr && v->Kind() == JsonKind::Array)
        Load(v->AsArray().get());
}

AvailabilityAnswer ContentsAvailabilityRegistry::GetAvailability(int32_t characterId)
{
    ContentsServices& services = Services();
    const ContentsAvailability* entry = Find(characterId);
    ContentsAvailability fallback(services.IsScheduled(characterId), 0, {});
    const ContentsAvailability& a = entry != nullptr ? *entry : fallback;
    bool owned = services.IsOwned(characterId);
    int64_t now = services.Now();
    int32_t s = a.GetState(now);
    AvailabilityAnswer answer;
    answer.ended = s == ContentsAvailability::kEndedState;
    answer.notEnded = !answer.ended;
    answer.remaining = 0;
    if (owned || answer.ended) {
        answer.status = 0;
    } else if (s == 0 || s == 1) {
        answer.status = 4;
    } else if (s == 2) {
        answer.status = 3;
    } else if (s == 3) {
        answer.status = 2;
    } else {
        answer.status = 1;
        answer.remaining = std::max<int64_t>(0, a.until - now);
    }
    return answer;
}

int32_t ContentsAvailabilityRegistry::TakeNewlyEnded()
{
    ContentsServices& services = Services();
    int64_t now = services.Now();
    for (const auto& [id, a] : TheRegistry().entries) {
        if (services.WasAnnounced(id))
            continue;
        if (a.GetState(now) == ContentsAvailability::kEndedState) {
            services.MarkAnnounced(id);
            return id;
        }
    }
    return -1;
}

bool LetterOrDigitTextRule::Accepts(const Text& text) const
{
    const char16_t* s = text.data();
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
            break;
        default:
            return false;
        }
    }
    return true;
}

bool LetterOrDigitTextRule::Accepts(const std::string& utf8) const
{
    return Accepts(FromUtf8(utf8));
}

} // namespace zz::game
