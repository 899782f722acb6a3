/*
 * Passes logging, debug drawing and break calls straight to the engine's Debug class, and keeps a
 * journal of coded events. The const char* log forms turn native text into a script string first.
 * EventJournal::Record stamps an entry with the time, frame and simulation tick, stores it in a
 * shared list and then calls the native subscribers.
 */
#include "game/flow/GameDebug.h"

#include <algorithm>

#include "engine-api/Debug.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/GameTime.h"

namespace zz::game
{
using ZazavEngine::Debug;

void GameDebug::Log(script::Object* message)
{
    Debug::Log(message);
}
void GameDebug::Log(script::Object* message, ZazavEngine::Object* context)
{
    Debug::Log(message, context);
}
void GameDebug::LogWarning(script::Object* message)
{
    Debug::LogWarning(message);
}
void GameDebug::LogWarningWithContext(script::Object* message, ZazavEngine::Object* context)
{
    Debug::LogWarning(message, context);
}
void GameDebug::LogError(script::Object* message)
{
    Debug::LogError(message);
}
void GameDebug::LogError(script::Object* message, ZazavEngine::Object* context)
{
    Debug::LogError(message, context);
}
void GameDebug::LogException(script::Exception* exception)
{
    Debug::LogException(exception);
}
// Leaves duration and depth testing to the engine's shorter overload; the next form sets both.
void GameDebug::DrawLine(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& end,
                         const ZazavEngine::Color& color)
{
    Debug::DrawLine(start, end, color);
}
void GameDebug::DrawLine(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& end,
                         const ZazavEngine::Color& color, float duration, bool depthTest)
{
    Debug::DrawLine(start, end, color, duration, depthTest);
}
void GameDebug::DrawRay(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& direction,
                        const ZazavEngine::Color& color)
{
    Debug::DrawRay(start, direction, color);
}
void GameDebug::DrawRay(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& direction,
                        const ZazavEngine::Color& color, float duration, bool depthTest)
{
    Debug::DrawRay(start, direction, color, duration, depthTest);
}
void GameDebug::Break()
{
    Debug::Break();
}
bool GameDebug::IsDebugBuild()
{
    return Debug::get_isDebugBuild();
}
// A null message stays null on its way to Debug, so StringNew is never given a null pointer.
void GameDebug::Log(const char* message)
{
    Debug::Log(message != nullptr ? script::StringNew(message) : nullptr);
}
void GameDebug::LogWarning(const char* message)
{
    Debug::LogWarning(message != nullptr ? script::StringNew(message) : nullptr);
}
void GameDebug::LogError(const char* message)
{
    Debug::LogError(message != nullptr ? script::StringNew(message) : nullptr);
}

void DebugHelper::LogException(script::Exception* exception)
{
    Debug::LogException(exception);
}

void EventJournal::Record(int32_t code, script::Object* payload)
{
    EventJournalEntry* entry = script::New<EventJournalEntry>();
    entry->code = code;
    entry->realTime = ZazavEngine::Time::get_realtimeSinceStartup();
    entry->frame = ZazavEngine::Time::get_frameCount();
    entry->tick = GameTime::GetSimTime().GetTick();
    // Keeps a reference, not a copy: later changes to the payload object show in the journal.
    entry->payload = payload;
    // Added before the subscribers run, so one that reads Entries() already finds this entry at
    // the end.
    Entries()->Add(entry);
    // A copy: a subscriber may unsubscribe while it runs.
    std::vector<Callback> subscribers = s_Subscribers;
    // A callback removed during this loop still gets the current entry, and one added waits for
    // the next. A subscriber that calls Record itself starts a nested round, which finishes before
    // this one goes on.
    for (Callback callback : subscribers)
        callback(entry);
}
void EventJournal::Subscribe(Callback callback)
{
    // Null and repeated callbacks are ignored, so a subscriber runs once per entry and one
    // Unsubscribe is enough.
    if (callback != nullptr && std::find(s_Subscribers.begin(), s_Subscribers.end(), callback) == s_Subscribers.end())
        s_Subscribers.push_back(callback);
}
// The remaining callbacks keep their order; an unknown callback changes nothing.
void EventJournal::Unsubscribe(Callback callback)
{
    s_Subscribers.erase(std::remove(s_Subscribers.begin(), s_Subscribers.end(), callback), s_Subscribers.end());
}
// Created on first use, and again after RegisterFlowClasses sets the pointer to null, so callers
// should ask each time rather than keep the list.
script::List<EventJournalEntry*>* EventJournal::Entries()
{
    if (s_Entries == nullptr)
        s_Entries = script::List<EventJournalEntry*>::New();
    return s_Entries;
}
} // namespace zz::game
