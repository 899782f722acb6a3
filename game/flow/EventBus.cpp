/*
 * Delivers game events through two listener sets, one keyed by numeric id and one by symbolic
 * name, and runs a separate list of per-frame delegates. A post goes to the id listeners first,
 * then looks up the name and passes it on with the source object. The first get_Instance call
 * installs the log sinks and fills the id-to-name table. The reverse table, name to id, belongs to
 * the file rather than to the bus, so IdFromName works before any bus exists.
 */
#include "game/flow/EventBus.h"

#include <memory>
#include <string>

#include "engine-api/GameObject.h"
#include "game/flow/GameDebug.h"
#include "game/shared/DiagnosticSinks.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
struct NamedId
{
    const char* name;
    int32_t value;
};
// Expanded from the same list that FlowImage registers as GameEventId, so an event added to that
// list gets its enum constant and its bus name together.
constexpr NamedId kIds[] = {
#define ZZ_GAME_EVENT_ROW(name, value) {#name, value},
    ZZ_GAME_EVENT_IDS(ZZ_GAME_EVENT_ROW)
#undef ZZ_GAME_EVENT_ROW
};

std::unique_ptr<std::unordered_map<std::u16string, int32_t>> nameToId;
int32_t g_NameTableBuilds = 0;

// Widens byte by byte, which is right only for ASCII; event names are C++ identifiers compared as
// UTF-16 text.
std::u16string Wide(const char* ascii)
{
    std::u16string out;
    for (const char* p = ascii; *p != 0; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

// The flow's own log channels for what the shared helpers survive.
void LogListenerException(script::Object* exception)
{
    DebugHelper::LogException(exception);
}
void LogSharedWarning(std::string_view message)
{
    GameDebug::LogWarning(script::StringNewLength(message.data(), message.size()));
}
} // namespace

EventBus* EventBus::get_Instance()
{
    if (s_Instance == nullptr)
    {
        SetExceptionSink(&LogListenerException);
        SetWarningSink(&LogSharedWarning);
        // The new bus goes into the registered static before BuildNameTable allocates its strings,
        // so it is already held during those allocations.
        s_Instance = script::New<EventBus>();
        s_Instance->BuildNameTable();
    }
    return s_Instance;
}

EventBus::~EventBus()
{
    for (const Callback& c : m_Callbacks)
        script::GCHandleFree(c.handle);
}

void EventBus::Reset()
{
    if (s_Instance != nullptr)
    {
        // Emptied before the pointer is dropped, so code that still holds the old bus can no
        // longer reach its listeners through a post.
        s_Instance->idListeners.Clear();
        s_Instance->namedListeners.Clear();
    }
    nameToId.reset();
    s_Instance = nullptr;
}

// Row i of kIds becomes m_IdNames[i], and m_IdIndex maps the event value to i, so values may be
// sparse. If two names share a value, emplace keeps the first and NameOf returns that one.
void EventBus::BuildNameTable()
{
    constexpr int32_t count = static_cast<int32_t>(sizeof kIds / sizeof kIds[0]);
    m_IdNames = script::ArrayOf<script::String*>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        m_IdNames[i] = script::StringNew(kIds[i].name);
        m_IdIndex.emplace(kIds[i].value, i);
    }
}

int32_t EventBus::IdFromName(script::String* name)
{
    if (name == nullptr)
        script::RaiseArgumentNull("name");
    if (!nameToId)
    {
        nameToId = std::make_unique<std::unordered_map<std::u16string, int32_t>>();
        for (const NamedId& id : kIds)
            nameToId->emplace(Wide(id.name), id.value);
        // Counts builds over the whole run: Reset drops the table but not this count, so a lookup
        // after Reset raises it by one.
        ++g_NameTableBuilds;
    }
    auto it = nameToId->find(std::u16string(name->Chars(), static_cast<size_t>(name->Length())));
    return it != nameToId->end() ? it->second : -1;
}

int32_t EventBus::NameTableBuilds()
{
    return g_NameTableBuilds;
}

script::ArrayOf<script::Object*> EventBus::EmptyArgs()
{
    if (!s_EmptyArgs)
        s_EmptyArgs = script::ArrayOf<script::Object*>::New(0);
    return s_EmptyArgs;
}

script::String* EventBus::NameOf(int32_t id) const
{
    auto it = m_IdIndex.find(id);
    return it != m_IdIndex.end() ? m_IdNames[it->second] : nullptr;
}

void EventBus::Post(int32_t id, script::ArrayOf<script::Object*> args)
{
    // Runs before the name lookup, so an id without a name still reaches the id listeners.
    idListeners.Dispatch(id, args);
    ZazavEngine::GameObject* source = nullptr;
    // An exact class match: an object of a class derived from GameObject leaves source null.
    if (args.Length() > 0 && args[0] != nullptr &&
        script::ObjectGetClass(args[0]) == script::ClassOf<ZazavEngine::GameObject>())
        source = static_cast<ZazavEngine::GameObject*>(args[0]);
    script::String* name = NameOf(id);
    if (name == nullptr)
    {
        GameDebug::LogWarning((std::string(kUnnamedEventWarning) + std::to_string(id)).c_str());
        return;
    }
    namedListeners.Dispatch(name, source);
}

void EventBus::PostNamed(script::String* name, ZazavEngine::GameObject* source)
{
    namedListeners.Dispatch(name, source);
}

namespace
{
// Null passes through as null, while an object that lacks the interface raises an invalid cast.
// The Has and Remove forms therefore raise for a wrong type as well, rather than answering false
// or doing nothing.
template <class L> L* As(script::Object* listener)
{
    if (listener == nullptr)
        return nullptr;
    L* typed = dynamic_cast<L*>(listener);
    if (typed == nullptr)
        script::RaiseInvalidCast(script::ObjectGetClass(listener), script::ClassOf<L>());
    return typed;
}
} // namespace

void EventBus::AddListenerObject(script::Object* listener)
{
    AddListener(As<IEventListener>(listener));
}
void EventBus::RemoveListenerObject(script::Object* listener)
{
    RemoveListener(As<IEventListener>(listener));
}
bool EventBus::HasListenerObject(script::Object* listener)
{
    return HasListener(As<IEventListener>(listener));
}
void EventBus::AddNamedListenerObject(script::Object* listener)
{
    AddNamedListener(As<INamedEventListener>(listener));
}
void EventBus::RemoveNamedListenerObject(script::Object* listener)
{
    RemoveNamedListener(As<INamedEventListener>(listener));
}
bool EventBus::HasNamedListenerObject(script::Object* listener)
{
    return HasNamedListener(As<INamedEventListener>(listener));
}

void EventBus::RemoveListenersOfType(script::Object* baseType)
{
    idListeners.RemoveOfType(script::ClassFromSystemType(baseType));
}

// Compares delegate objects by identity, so the same object is held once, but two delegates made
// for one method both count. RemoveDelegate needs the very object that was added.
void EventBus::AddDelegate(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    for (const Callback& c : m_Callbacks)
        if (c.callback == callback)
            return;
    // The handle belongs to this entry; RemoveDelegate or the destructor must free it exactly
    // once.
    m_Callbacks.push_back({callback, script::GCHandleNew(callback, false)});
}

void EventBus::RemoveDelegate(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    for (auto it = m_Callbacks.begin(); it != m_Callbacks.end(); ++it)
        if (it->callback == callback)
        {
            script::GCHandleFree(it->handle);
            m_Callbacks.erase(it);
            return;
        }
}

void EventBus::InvokeDelegates()
{
    // By index: a callback may add or remove callbacks.
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
    {
        script::Object* error = nullptr;
        // The exception comes back through error instead of leaving the call, so one failing
        // callback does not stop the rest. The loop reads the size again each round, so a callback
        // added during the pass already runs in it.
        script::DelegateInvoke(m_Callbacks[i].callback, nullptr, &error);
        if (error != nullptr)
            DebugHelper::LogException(error);
    }
}
} // namespace zz::game
