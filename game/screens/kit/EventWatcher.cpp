/*
 * Keeps one watcher for the whole process, made on the first GetEventWatcher call. Its
 * construction sets up three empty lists, the inherited descriptor and a map from event names to
 * their ids. The names are generated from the same list that defines the ids, so the two cannot
 * drift apart.
 */
#include "game/screens/kit/EventWatcher.h"

#include <cfloat>

#include "engine-api/Transform.h"
#include "game/flow/GameEventIds.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
const char* EventName(int32_t id)
{
    switch (id)
    {
// Expands the id list into one case per event that returns the event's name as text. Two events
// with the same value would not compile, and an id outside the list gives null.
#define ZZ_WATCHED_EVENT_NAME(name, value)                                                                             \
    case value:                                                                                                        \
        return #name;
        ZZ_GAME_EVENT_IDS(ZZ_WATCHED_EVENT_NAME)
#undef ZZ_WATCHED_EVENT_NAME
    }
    return nullptr;
}
} // namespace

void WatchLists::Construct()
{
    first = script::List<script::Object*>::New();
    second = script::List<script::Object*>::New();
    third = script::List<script::Object*>::New();
}

void EventWatcher::Construct()
{
    watchLists = script::New<WatchLists>();
    // The lists stay null until this call, as New is followed by an explicit Construct here.
    watchLists->Construct();
    currentIndex = kNoIndex;
    ConstructDescriptor();
    // A map that is already there is kept, while the lists above are made anew on each Construct.
    if (watchedEvents == nullptr)
    {
        watchedEvents = script::Dictionary<script::String*, int32_t>::New();
        // Each watched id has to be in the event list, or EventName hands StringNew a null.
        for (int32_t id : kWatchedIds)
            watchedEvents->Add(script::StringNew(EventName(id)), id);
    }
    // The largest finite double, so no finite value compares greater than it.
    stampValue = DBL_MAX;
}

EventWatcher* EventWatcher::GetEventWatcher()
{
    if (instance == nullptr)
    {
        auto* made = script::New<EventWatcher>();
        made->Construct();
        // Published only once it is fully built. Construct must therefore not call
        // GetEventWatcher, which would still find null and start another.
        instance = made;
    }
    return instance;
}

ZazavEngine::Transform* EventWatcher::GetViewTransform()
{
    return ZazavEngine::Object::op_Implicit(view) ? view->get_transform() : nullptr;
}

void EventWatcher::Register(script::ImageBuilder& image)
{
    using L = WatchLists;
    image.Class<WatchLists>("", "WatchLists")
        .Field("first", &L::first)
        .Field("second", &L::second)
        .Field("third", &L::third)
        .Constructor(&L::Construct);
    using W = EventWatcher;
    image.Class<EventWatcher>("", "EventWatcher")
        .Parent<ScreenDescriptor>()
        .Field("watchedEvents", &W::watchedEvents)
        .Field("watchLists", &W::watchLists)
        .Field("currentIndex", &W::currentIndex)
        .Field("stampValue", &W::stampValue)
        .Static("sInstance", &W::instance, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&W::Construct)
        .Method("GetEventWatcher", &W::GetEventWatcher)
        .Method("GetViewTransform", &W::GetViewTransform);
}
} // namespace zz::game
