#pragma once

// Every game message goes through these: GameDebug, the log wrappers with
// their levels, context objects, debug lines and the debug-build query, and
// DebugHelper, whose one operation logs a caught exception. They add
// nothing to the message and pass a null one on unchanged; the engine's
// Debug does the rest. Callable from any thread (the engine's log entry
// serialises), though game code logs from the main thread.
//
// EventJournal, a development aid: a run-long list of recorded (code, real
// time, frame, simulation tick, payload) entries with subscribers called in
// order.
//
// Information-level calls stay in every build: the build symbols
// "ENABLE_LOG" and "DEBUG_LOG" switch only the game's extra logging aids.

#include <cstdint>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Object;
}

namespace zz::game
{
struct GameDebug
{
    static void Log(script::Object* message);
    static void Log(script::Object* message, ZazavEngine::Object* context);
    static void LogWarning(script::Object* message);
    static void LogWarningWithContext(script::Object* message, ZazavEngine::Object* context);
    static void LogError(script::Object* message);
    static void LogError(script::Object* message, ZazavEngine::Object* context);
    static void LogException(script::Exception* exception);
    static void DrawLine(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& end,
                         const ZazavEngine::Color& color);
    static void DrawLine(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& end,
                         const ZazavEngine::Color& color, float duration, bool depthTest);
    static void DrawRay(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& direction,
                        const ZazavEngine::Color& color);
    static void DrawRay(const ZazavEngine::Vector3& start, const ZazavEngine::Vector3& direction,
                        const ZazavEngine::Color& color, float duration, bool depthTest);
    static void Break();
    static bool IsDebugBuild();

    // C++ callers' forms: the text becomes a managed string.
    static void Log(const char* message);
    static void LogWarning(const char* message);
    static void LogError(const char* message);
};

struct DebugHelper
{
    static void LogException(script::Exception* exception);
    static void LogException(script::Object* exception) { LogException(static_cast<script::Exception*>(exception)); }
};

class EventJournalEntry : public script::Object
{
public:
    int32_t code = 0;
    float realTime = 0.0f;
    int32_t frame = 0;
    int32_t tick = 0;
    script::Object* payload = nullptr;
};

struct EventJournal
{
    using Callback = void (*)(EventJournalEntry* entry);

    static void Record(int32_t code, script::Object* payload);
    // Adds nothing when the callback is already subscribed.
    static void Subscribe(Callback callback);
    static void Unsubscribe(Callback callback);
    static script::List<EventJournalEntry*>* Entries();

    static inline script::List<EventJournalEntry*>* s_Entries = nullptr; // a registered static
    static inline std::vector<Callback> s_Subscribers;
};

// The flow's classes of the game's image, after the shared helpers'.
void RegisterFlowClasses(script::ImageBuilder& image);
} // namespace zz::game
