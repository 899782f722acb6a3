#pragma once

// Recording fakes behind the engine calls the UI library makes, one set for
// the whole binary (an internal-call slot keeps the first binding it finds).
// Each appends a line to Fakes().calls and answers from Fakes()'s script.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector3.h"

namespace script
{
class Object;
}

namespace ui_test
{
struct FakeState
{
    std::vector<std::string> calls;
    bool active = true;                 // Behaviour.isActiveAndEnabled
    ZazavEngine::Rect rect{0, 0, 0, 0}; // RectTransform.rect
    ZazavEngine::Rect adjusted{0, 0, 0, 0};
    int32_t renderMode = 0;
    float scaleFactor = 1;
    bool pixelPerfect = false;
    bool cull = false;
    script::Object* defaultMaterial = nullptr;
    script::Object* transform = nullptr; // Component.transform
    std::vector<ZazavEngine::Vector3> positions; // the last vertex channel written
    std::vector<int32_t> indices;                 // the last triangles written
    ZazavEngine::Color rendererColor{1, 1, 1, 1}; // CanvasRenderer.GetColor / SetColor
    std::vector<ZazavEngine::Color> colorsSet;
    bool inHierarchy = true;                      // GameObject.activeInHierarchy
    script::Object* gameObject = nullptr;         // Component.gameObject
    float deltaTime = 0.25f, unscaledDeltaTime = 0.5f;
    int coroutinesStarted = 0, coroutinesStopped = 0;
    std::map<script::Object*, script::Object*> parents;                  // Transform.parent
    std::map<script::Object*, std::vector<script::Object*>> components; // GetComponents by transform
    std::set<script::Object*> blocking, ignoringParents, overriding;   // groups' and canvases' flags
};
FakeState& Fakes();
// Registers every fake (after the runtime started) and resets the state.
void InstallFakes();
std::string TakeCalls();
} // namespace ui_test
