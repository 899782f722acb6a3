#pragma once

// The two listener kinds of the event bus, each one callback, as C++ classes
// implement them (the game's image registers them as the managed interfaces
// "IEventListener" and "INamedEventListener"). A listener set calls a kind
// through its static Deliver.

#include <cstdint>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
// The id channel: every posted (event id, argument array); the array may be null.
class IEventListener
{
public:
    using Key = int32_t;
    using Payload = script::ArrayOf<script::Object*>;
    virtual void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) = 0;
    static void Deliver(IEventListener& listener, Key id, Payload args) { listener.OnEvent(id, args); }

protected:
    ~IEventListener() = default;
};

// The name channel: the event's name and the game object that caused it (or null).
class INamedEventListener
{
public:
    using Key = script::String*;
    using Payload = ZazavEngine::GameObject*;
    virtual void OnNamedEvent(script::String* name, ZazavEngine::GameObject* source) = 0;
    static void Deliver(INamedEventListener& listener, Key name, Payload source)
    {
        listener.OnNamedEvent(name, source);
    }

protected:
    ~INamedEventListener() = default;
};
} // namespace zz::game
