/*
 * Keeps one static flag per lock kind and logs a warning whenever a request meets an unexpected or
 * held flag. Acquire, Release and IsLocked turn the kind into an index, deal with kinds above the
 * range themselves, and leave negative ones to Flag, which raises. The flags exist without the
 * instance; the instance serves to receive the bus events that clear them.
 */
#include "game/flow/LockRegistry.h"

#include <string>

#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
constexpr const char* kKindNames[] = {
#define ZZ_LOCK_KIND_NAME(name) #name,
    ZZ_LOCK_KINDS(ZZ_LOCK_KIND_NAME)
#undef ZZ_LOCK_KIND_NAME
};
// A name's position is its kind's value, so a kind added to the list without raising kKindCount
// stops the build here.
static_assert(sizeof kKindNames / sizeof kKindNames[0] == LockRegistry::kKindCount);

int32_t& Flag(int32_t kind)
{
    if (kind < 0 || kind >= LockRegistry::kKindCount)
        script::RaiseIndexOutOfRange();
    return LockRegistry::s_Flags[kind];
}

void Warn(const char* prefix, int32_t kind, script::Object* requester)
{
    std::string text = std::string(prefix) + LockRegistry::KindName(kind) + LockRegistry::kSeparator;
    // A null requester, or one without a string, leaves the text ending after the separator.
    if (requester != nullptr)
    {
        if (script::String* s = script::ObjectToString(requester))
        {
            char* utf8 = script::StringToCString(s);
            text += utf8 != nullptr ? utf8 : "";
            std::free(utf8);
        }
    }
    GameDebug::LogWarning(text.c_str());
}
} // namespace

const char* LockRegistry::KindName(int32_t kind)
{
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "";
}

LockRegistry* LockRegistry::GetLockRegistry()
{
    if (s_Instance == nullptr)
    {
        s_Instance = script::New<LockRegistry>();
        EventBus::get_Instance()->AddListener(s_Instance);
        // Creating the instance also drops any flag acquired before it existed.
        ClearAll();
    }
    return s_Instance;
}

bool LockRegistry::Acquire(LockKind kind, script::Object* requester)
{
    int32_t k = static_cast<int32_t>(kind);
    if (k > kKindCount - 1)
        return false;
    int32_t& flag = Flag(k);
    if (flag < 1)
    {
        flag = 1;
        return true;
    }
    Warn(kRefusedPrefix, k, requester);
    return false;
}

void LockRegistry::Release(LockKind kind, script::Object* requester)
{
    int32_t k = static_cast<int32_t>(kind);
    if (k > kKindCount - 1)
        return;
    int32_t& flag = Flag(k);
    if (flag == 0)
    {
        Warn(kNotHeldPrefix, k, requester);
        return;
    }
    flag = 0;
}

bool LockRegistry::IsLocked(LockKind kind, script::Object* requester)
{
    int32_t k = static_cast<int32_t>(kind);
    if (k > kKindCount - 1)
        return true;
    if (Flag(k) < 1)
        return false;
    // Even a plain query logs when the kind is held.
    Warn(kHeldPrefix, k, requester);
    return true;
}

bool LockRegistry::AnyLocked(script::Object* requester)
{
    // Stops at the lowest held kind: with 3 and 7 held, only 3 is named in the warning.
    for (int32_t k = 0; k < kKindCount; ++k)
        if (s_Flags[k] != 0)
        {
            Warn(kAnyHeldPrefix, k, requester);
            return true;
        }
    return false;
}

void LockRegistry::ClearAll()
{
    for (int32_t& flag : s_Flags)
        flag = 0;
}

void LockRegistry::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    if (id == static_cast<int32_t>(GameEventId::ClearLocksOnReset) ||
        id == static_cast<int32_t>(GameEventId::ClearAllLocks))
        ClearAll();
}
} // namespace zz::game
