// The game flow's classes of the game's image, in dependency order.

#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// Passed for static methods; the instance methods below leave the flags out and take the builder's
// default.
constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
using Args = script::ArrayOf<script::Object*>;
using V3 = ZazavEngine::Vector3;
using Col = ZazavEngine::Color;
using EObj = ZazavEngine::Object;

// The casts choose one overload each, since a bare &G::Log would be ambiguous. The const char*
// forms are for native callers and are not registered.
void RegisterLogging(script::ImageBuilder& image)
{
    using G = GameDebug;
    // Sealed and abstract together are how the script runtime's metadata marks a static class: it
    // can be neither derived from nor instantiated.
    image.Class("", "GameDebug")
        .Sealed()
        .Abstract()
        .Method("Log", static_cast<void (*)(script::Object*)>(&G::Log), kStatic)
        .Method("Log", static_cast<void (*)(script::Object*, EObj*)>(&G::Log), kStatic)
        .Method("LogWarning", static_cast<void (*)(script::Object*)>(&G::LogWarning), kStatic)
        .Method("LogWarningWithContext", &G::LogWarningWithContext, kStatic)
        .Method("LogError", static_cast<void (*)(script::Object*)>(&G::LogError), kStatic)
        .Method("LogError", static_cast<void (*)(script::Object*, EObj*)>(&G::LogError), kStatic)
        .Method("LogException", &G::LogException, kStatic)
        .Method("DrawLine", static_cast<void (*)(const V3&, const V3&, const Col&)>(&G::DrawLine), kStatic)
        .Method("DrawLine", static_cast<void (*)(const V3&, const V3&, const Col&, float, bool)>(&G::DrawLine), kStatic)
        .Method("DrawRay", static_cast<void (*)(const V3&, const V3&, const Col&)>(&G::DrawRay), kStatic)
        .Method("DrawRay", static_cast<void (*)(const V3&, const V3&, const Col&, float, bool)>(&G::DrawRay), kStatic)
        .Method("Break", &G::Break, kStatic)
        .Method("IsDebugBuild", &G::IsDebugBuild, kStatic);
    image.Class("", "DebugHelper")
        .Sealed()
        .Abstract()
        .Method("LogException", static_cast<void (*)(script::Exception*)>(&DebugHelper::LogException), kStatic);

    using E = EventJournalEntry;
    // Registered before EventJournal, whose list holds these entries.
    image.Class<E>("", "EventJournalEntry")
        .Field("code", &E::code)
        .Field("realTime", &E::realTime)
        .Field("frame", &E::frame)
        .Field("tick", &E::tick)
        .Field("payload", &E::payload);
    // Each registration starts with an empty journal: the null pointer makes Entries() create a
    // new list on its next call. Clearing the subscribers means that native code must subscribe
    // after this point to receive records.
    EventJournal::s_Entries = nullptr;
    EventJournal::s_Subscribers.clear();
    image.Class("", "EventJournal")
        .Sealed()
        .Abstract()
        .Static("entries", &EventJournal::s_Entries, script::kFieldPrivate | script::kFieldStatic)
        .Method("Record", &EventJournal::Record, kStatic)
        .Method("get_Entries", &EventJournal::Entries, kStatic);
}

void RegisterBus(script::ImageBuilder& image)
{
    {
        // The enum comes before the classes, and the block ends the builder's scope as soon as the
        // last constant is added.
        script::ClassBuilder ids = image.Enum<GameEventId>("", "GameEventId");
// Each constant carries the explicit value from the list, so reordering the rows does not change
// any event's number.
#define ZZ_GAME_EVENT_CONSTANT(name, value) ids.Constant(#name, value);
        ZZ_GAME_EVENT_IDS(ZZ_GAME_EVENT_CONSTANT)
#undef ZZ_GAME_EVENT_CONSTANT
    }
    // Takes no arguments, which is why InvokeDelegates can pass a null argument array.
    image.Delegate<void()>("", "BusCallback");
    // A bus pointer left from an earlier registration would make get_Instance return that old
    // object; null makes it build a new one. The empty array is likewise made again on demand.
    EventBus::s_Instance = nullptr;
    EventBus::s_EmptyArgs = Args();
    using B = EventBus;
    // Managed callers see the plain listener names, but these bind to the Object forms, which
    // check the interface before the listener joins a set. idNames is registered as a field so
    // that the name strings stay reachable through the bus; m_IdIndex holds plain integers and
    // needs no entry.
    image.Class<B>("", "EventBus")
        .Sealed()
        .Field("idNames", &B::m_IdNames, script::kFieldPrivate)
        .Static("instance", &B::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Static("emptyArgs", &B::s_EmptyArgs, script::kFieldPrivate | script::kFieldStatic)
        .Property("Instance", &B::get_Instance)
        .Method("Post", static_cast<void (B::*)(int32_t, Args)>(&B::Post))
        .Method("PostNamed", &B::PostNamed)
        .Method("AddListener", &B::AddListenerObject)
        .Method("RemoveListener", &B::RemoveListenerObject)
        .Method("HasListener", &B::HasListenerObject)
        .Method("AddNamedListener", &B::AddNamedListenerObject)
        .Method("RemoveNamedListener", &B::RemoveNamedListenerObject)
        .Method("HasNamedListener", &B::HasNamedListenerObject)
        .Method("RemoveListenersOfType", static_cast<void (B::*)(script::Object*)>(&B::RemoveListenersOfType))
        .Method("AddDelegate", &B::AddDelegate)
        .Method("RemoveDelegate", &B::RemoveDelegate)
        .Method("InvokeDelegates", &B::InvokeDelegates)
        .Method("Reset", &B::Reset, kStatic)
        .Method("IdFromName", &B::IdFromName, kStatic);
}

void RegisterLocks(script::ImageBuilder& image)
{
    {
        script::ClassBuilder kinds = image.Enum<LockKind>("", "LockKind");
        // Numbers follow the list order: the first kind gets 0, the second 1. Inserting a kind in
        // the middle shifts all those after it, unlike the event ids with their explicit values.
        int64_t value = 0;
#define ZZ_LOCK_KIND_CONSTANT(name) kinds.Constant(#name, value++);
        ZZ_LOCK_KINDS(ZZ_LOCK_KIND_CONSTANT)
#undef ZZ_LOCK_KIND_CONSTANT
    }
    // Dropped for the same reason as the bus pointer: no registry from an earlier registration may
    // stay in the static.
    LockRegistry::s_Instance = nullptr;
    using L = LockRegistry;
    // Implements the id listener interface, so a registry object can join EventBus; OnEvent is
    // registered as virtual because calls arrive through that interface. The other methods are
    // static and need no instance from the caller.
    image.Class<L>("", "LockRegistry")
        .Implements<IEventListener>()
        .Static("instance", &L::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Method("GetLockRegistry", &L::GetLockRegistry, kStatic)
        .Method("Acquire", &L::Acquire, kStatic)
        .Method("Release", &L::Release, kStatic)
        .Method("IsLocked", &L::IsLocked, kStatic)
        .Method("AnyLocked", &L::AnyLocked, kStatic)
        .Method("ClearAll", &L::ClearAll, kStatic)
        .VirtualMethod("OnEvent", &L::OnEvent);
}

// Both classes are static and expose methods only. No static is cleared here, so registering again
// leaves the state behind these methods as it was.
void RegisterTime(script::ImageBuilder& image)
{
    image.Class("", "GameTime")
        .Sealed()
        .Abstract()
        .Method("ResetAll", &GameTime::ResetAll, kStatic)
        .Method("TicksToSeconds", &GameTime::TicksToSeconds, kStatic)
        .Method("SecondsToTicks", &GameTime::SecondsToTicks, kStatic)
        .Method("WholeSecondsToTicks", &GameTime::WholeSecondsToTicks, kStatic);
    image.Class("", "TimeUtil")
        .Sealed()
        .Abstract()
        .Method("AllowTimeScale", &TimeUtil::AllowTimeScale, kStatic)
        .Method("DisallowTimeScale", &TimeUtil::DisallowTimeScale, kStatic)
        .Method("SetTimeScaleIfAllowed", &TimeUtil::SetTimeScaleIfAllowed, kStatic)
        .Method("SetTimeScale", &TimeUtil::SetTimeScale, kStatic)
        .Method("GetTimeScale", &TimeUtil::GetTimeScale, kStatic);
}
} // namespace

// Besides adding classes, this clears the statics of the journal, the bus and the lock registry.
// It must therefore run before any of them is in use: a later call would detach a live bus without
// the listener cleanup that EventBus::Reset does.
void RegisterFlowClasses(script::ImageBuilder& image)
{
    RegisterLogging(image);
    RegisterBus(image);
    RegisterLocks(image);
    RegisterTime(image);
}
} // namespace zz::game
