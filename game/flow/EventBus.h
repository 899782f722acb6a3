#pragma once

// EventBus: the game's one channel between features that do not know each
// other. Post(id, args) delivers (id, args) to every id listener in
// registration order, then the id's symbolic name with the source game
// object (the first argument when it is one, else null) to every name
// listener. Joins and leaves during a dispatch take effect after it; one
// listener's exception is logged (DebugHelper.LogException) and the
// dispatch goes on. An id with no name (ids may come from scene data) skips
// the name listeners with one warning instead of throwing. A post allocates
// nothing: senders pass EmptyArgs() when they have no arguments.
//
// A lazily created singleton until Reset; main thread only. The bus holds
// its listeners strongly: a listener removes itself when it goes.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/flow/GameEventIds.h"
#include "game/shared/EventListeners.h"
#include "game/shared/ListenerSet.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class EventBus : public script::Object
{
public:
    static constexpr const char* kUnnamedEventWarning = "EventBus: event id has no name: ";

    // Made on first use, then its name table is filled.
    static EventBus* get_Instance();
    static EventBus* InstanceIfExists() { return s_Instance; }
    // Drops every registration; the next get_Instance builds a new bus.
    static void Reset();
    // The id of a member name (ordinal), or -1; a null name raises
    // argument-null. Its table is built on first use.
    static int32_t IdFromName(script::String* name);
    static int32_t NameTableBuilds();
    // The one shared empty argument array.
    static script::ArrayOf<script::Object*> EmptyArgs();

    void Post(int32_t id, script::ArrayOf<script::Object*> args);
    void Post(GameEventId id, script::ArrayOf<script::Object*> args) { Post(static_cast<int32_t>(id), args); }
    void Post(GameEventId id) { Post(static_cast<int32_t>(id), EmptyArgs()); }
    void PostNamed(script::String* name, ZazavEngine::GameObject* source);

    void AddListener(IEventListener* listener) { idListeners.Add(listener); }
    void RemoveListener(IEventListener* listener) { idListeners.Remove(listener); }
    bool HasListener(IEventListener* listener) const { return idListeners.Contains(listener); }
    void AddNamedListener(INamedEventListener* listener) { namedListeners.Add(listener); }
    void RemoveNamedListener(INamedEventListener* listener) { namedListeners.Remove(listener); }
    bool HasNamedListener(INamedEventListener* listener) const { return namedListeners.Contains(listener); }
    // Drops id listeners of classes derived from baseType (a System.Type);
    // one of exactly baseType stays.
    void RemoveListenersOfType(script::Object* baseType);
    void RemoveListenersOfType(script::Class* baseClass) { idListeners.RemoveOfType(baseClass); }

    // Per-frame callbacks (BusCallback delegates), called by InvokeDelegates.
    void AddDelegate(script::Delegate* callback);
    void RemoveDelegate(script::Delegate* callback);
    void InvokeDelegates();

    // Managed callers' forms: the listener as an object implementing the interface.
    void AddListenerObject(script::Object* listener);
    void RemoveListenerObject(script::Object* listener);
    bool HasListenerObject(script::Object* listener);
    void AddNamedListenerObject(script::Object* listener);
    void RemoveNamedListenerObject(script::Object* listener);
    bool HasNamedListenerObject(script::Object* listener);

    // The name channel's text for an id, or null when the id has none.
    script::String* NameOf(int32_t id) const;

    ~EventBus() override;

    ListenerSet<IEventListener> idListeners;
    ListenerSet<INamedEventListener> namedListeners;
    script::ArrayOf<script::String*> m_IdNames; // registered: the name strings stay alive
    std::unordered_map<int32_t, int32_t> m_IdIndex;

    static inline EventBus* s_Instance = nullptr;               // a registered static
    static inline script::ArrayOf<script::Object*> s_EmptyArgs; // a registered static

private:
    void BuildNameTable();

    struct Callback
    {
        script::Delegate* callback;
        script::GCHandle handle;
    };
    std::vector<Callback> m_Callbacks;
};
} // namespace zz::game
