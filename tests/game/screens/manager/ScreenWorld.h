#pragma once
// The fake scene with what the screen manager reaches: screens made from
// prefabs by key (the prefab cache's load counted), children in the order
// they were made, objects found by name, end-of-frame routines run on
// demand, destroys and unloads recorded, the crash reporter's values, and
// the UI root with its container and the backdrop (sprite, fader, button).
#include <map>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "game/screens/manager/ScreenDescriptor.h"
#include "game/screens/manager/UiScreen.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/simulation/CrashReporting.h"
#include "tests/ui-toolkit/LayoutWorld.h"

namespace zz::ui
{
class UIButton;
class UIPanel;
class UISprite;
} // namespace zz::ui

namespace screen_test
{
struct RecordingCrashReporter final : zz::game::ICrashReporter
{
    std::vector<std::string> values; // "key=value"
    void SetCustomKey(const std::string& key, const std::string& value) override
    {
        values.push_back(key + "=" + value);
    }
    void LogNonFatal(const std::string&, const std::string&) override {}
};

// A descriptor counting its binds and refreshes.
class TestDescriptor final : public zz::game::ScreenDescriptor
{
public:
    std::string key;
    int binds = 0, refreshes = 0;
    std::string GetKey() override { return key; }
    void Bind(zz::game::UiScreen*) override { ++binds; }
    void Refresh(zz::game::UiScreen*) override { ++refreshes; }
};

struct PrefabSetup
{
    int32_t baseDepth = 0;
    bool panel = true;
};

class ScreenWorld : public ui_test::LayoutWorld
{
protected:
    using Manager = zz::game::UiScreenManager;
    using UiScreen = zz::game::UiScreen;
    using GameObject = ZazavEngine::GameObject;

    void SetUp() override;
    void TearDown() override;

    // Prefabs the cache finds by key (the bare key or the prefixed one).
    void AddPrefab(const std::string& key, PrefabSetup setup = {});
    // A panel k levels below a prefab's root (levels between without panels).
    zz::ui::UIPanel* NestedPanel(const std::string& key, int levels);
    UiScreen* ScreenOf(const std::string& key) { return prefabs[key]; }
    zz::ui::UIPanel* PanelOf(const std::string& key);
    int32_t DepthOf(const std::string& key);
    float ZOf(const std::string& key);
    bool Active(const std::string& key);
    // Runs the routines started so far (the end of the frame).
    void EndOfFrame();
    // A stacked descriptor for a key.
    TestDescriptor* Descriptor(const std::string& key);
    std::vector<std::string> Warnings() const;

    Manager* manager = nullptr;
    GameObject* container = nullptr;
    GameObject* backdrop = nullptr;
    zz::ui::UISprite* backdropSprite = nullptr;
    zz::ui::UIButton* backdropButton = nullptr;
    RecordingCrashReporter crash;
    zz::game::ICrashReporter* previousReporter = nullptr;
    std::map<std::string, UiScreen*> prefabs;

public:
    static inline int loads = 0; // prefab cache loads that found a prefab or not
    static inline std::vector<std::string> destroyed;
    static inline std::map<ZazavEngine::Object*, bool> colliders;
};
} // namespace screen_test
