#pragma once
// Small components between the data classes: two behaviours that push an
// opacity or a colour into a widget at start, an append-only text log, a
// named-entry list, a countdown flag, a scene effect over every unit and a
// sortable list entry. Main thread only.
//
// UIWidget and UIPanel are not built yet: UiValueTargets is the part of
// them these behaviours need, found on a game object through its finder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class UiValueTarget
{
public:
    virtual ~UiValueTarget() = default;
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetColor(const ZazavEngine::Color& colour) = 0;
};

struct UiValueTargets
{
    // The widget (UIWidget) and the panel (UIPanel) on an object, or null.
    static inline UiValueTarget* (*findWidget)(ZazavEngine::GameObject*) = nullptr;
    static inline UiValueTarget* (*findPanel)(ZazavEngine::GameObject*) = nullptr;
};

class OpacityApplier : public ZazavEngine::MonoBehaviour
{
public:
    float opacity = 1.0f;
    UiValueTarget* widget = nullptr;
    UiValueTarget* panel = nullptr;

    void Start();
    // Either may be absent; each present one gets the opacity.
    void Apply(UiValueTarget* foundWidget, UiValueTarget* foundPanel);
};

class ColorApplier : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Color colour{1.0f, 1.0f, 1.0f, 1.0f};
    UiValueTarget* widget = nullptr;

    void Start();
    void Apply(UiValueTarget* foundWidget);
};

// One line per Append, with the local time in front.
struct FileLog
{
    static constexpr const char* kDefaultPath = "zazav-log.txt";
    static constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
    static inline std::string path = kDefaultPath;
    // "<time> <message>"; a file that cannot be opened or written raises
    // the I/O error, the file closed either way.
    static void Append(const std::string& message);
};

struct NamedEntry
{
    std::string name;
    void* first = nullptr;
    void* second = nullptr;
    bool flag = false;
};

class NamedEntryList
{
public:
    std::vector<NamedEntry> entries;

    NamedEntry* Find(const std::string& name);
    // An entry of that name keeps its values.
    void AddIfMissing(const std::string& name, void* first, void* second, bool flag);
};

class CountdownFlag
{
public:
    int32_t count = 0;
    bool active = false;

    void Reset()
    {
        count = 0;
        active = false;
    }
    void RaiseTo(int32_t n);
    void Tick();
    std::string ToString() const { return std::to_string(count); }
    bool IsActive() const { return active; }
};

// The rendering effects' scene effect is not built yet: its base effect on
// one object and its cleanup, installed by the effects side.
class SceneEffect : public ZazavEngine::MonoBehaviour
{
public:
    virtual ~SceneEffect() = default;
    virtual void ApplyTo(ZazavEngine::GameObject* object);
    virtual void Cleanup();
    virtual void OnHook() {}

    static inline void (*applyEffect)(SceneEffect& effect, ZazavEngine::GameObject* object) = nullptr;
    static inline void (*cleanupEffect)(SceneEffect& effect) = nullptr;
};

class Unit;

class UnitEffectBehaviour : public SceneEffect
{
public:
    // Both entry points: every registered unit's object, in list order.
    void Apply();
    void ApplyAll() { Apply(); }
    void ApplyToUnits(const std::vector<Unit*>& units);
    void Cleanup() override { SceneEffect::Cleanup(); }
    void OnHook() override {}

    // A unit's game object; the engine's unless a test sets it.
    static inline ZazavEngine::GameObject* (*objectOf)(Unit* unit) = nullptr;
};

struct SortableEntry
{
    static constexpr int32_t kOtherKey = 9999;
    static constexpr const char* kMissingRowWarning = "SortableEntry: no character row for id ";

    int32_t kind = 0;
    int32_t amount = 0;
    int32_t characterId = 0;

    // Kinds 0-2 themselves; kind 3 tier x 10000 + 3 + amount; others 9999.
    // A kind-3 entry without a character row sorts last, with a warning.
    int32_t SortKey() const;
};

void RegisterSmallComponentClasses(script::ImageBuilder& image);

} // namespace zz::game
