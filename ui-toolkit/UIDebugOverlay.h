#pragma once
// The toolkit's on-screen debug text: the last 21 lines toolkit code logged
// (or the path of the last hit object), on one hidden persistent object.
// Lines are kept only while the application plays.
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::ui
{
class UIDebugOverlay : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr size_t kMaxLines = 21;
    static constexpr const char* kObjectName = "_KiteDebug";
    static constexpr const char* kSeparator = ", ";
    static constexpr const char* kHitPrefix = "Last Hit: ";
    static constexpr const char* kHitRemoved = "(Clone)";

    static inline UIDebugOverlay* instance = nullptr; // registered static
    // The event camera's last hit object, once the event camera exists.
    static inline ZazavEngine::GameObject* (*lastHit)() = nullptr;

    static bool get_showHit() { return showHit; }
    static void set_showHit(bool value);
    static void CreateInstance();
    // Where CreateInstance makes the object; tests count it instead.
    static inline void (*makeInstance)() = nullptr;
    static void LogText(const std::string& text);
    // The values' text forms joined by the separator.
    static void Log(const std::vector<std::string>& values);
    static const std::vector<std::string>& Lines() { return lines; }
    static void ResetForTests()
    {
        lines.clear();
        showHit = false;
    }

    // What OnGUI draws this frame: the held lines, else the hit label.
    std::vector<std::string> LinesToDraw() const;
    // Draws one layout label a line (the game's image installs the engine
    // GUI's laid-out label); unset, OnGUI draws nothing.
    static inline void (*drawLabel)(const std::string& text) = nullptr;
    void OnGUI();

private:
    static inline bool showHit = false;
    static inline std::vector<std::string> lines;
};

// Root first, joined by "/".
std::string GetHierarchyPath(ZazavEngine::GameObject* go);
} // namespace zz::ui
