#pragma once

// A fake hierarchy behind the engine calls the layout components make: game
// objects with their rect transform and components in order, activity and
// enabled flags, parents and children, and each rect's anchors, pivot,
// anchored position and size delta, from which its rect follows as the
// engine computes it. Canvas, screen and display answers for the scaler;
// coroutines wait in a list until the test steps them.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Canvas.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/Rect.h"
#include "engine-api/RectTransform.h"
#include "engine-api/Vector2.h"

namespace layout_fakes
{
using ZazavEngine::Component;
using ZazavEngine::GameObject;
using ZazavEngine::RectTransform;
using ZazavEngine::Vector2;

struct RectState
{
    Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, anchoredPosition{0, 0}, sizeDelta{100, 100},
        pivot{0.5f, 0.5f};
};

struct Scene
{
    std::map<script::Object*, RectTransform*> rectOf;   // game object
    std::map<script::Object*, GameObject*> gameObjectOf; // component or rect
    std::map<script::Object*, RectTransform*> parentOf;
    std::map<script::Object*, std::vector<RectTransform*>> childrenOf;
    std::map<script::Object*, std::vector<Component*>> components; // by game object
    std::map<script::Object*, RectState> rects;
    std::map<script::Object*, std::array<int32_t, 4>> offsets; // RectOffset: left, right, top, bottom
    std::set<script::Object*> disabled, inactive;
    std::vector<script::Object*> coroutines;
    // The canvas and screen the scaler sees.
    int32_t renderMode = 0;
    bool rootCanvas = true;
    int32_t targetDisplay = 0;
    int32_t screenWidth = 1600, screenHeight = 600;
    float dpi = 0;
    std::vector<std::string> pushed; // "scale X" / "ppu X"
};
Scene& TheScene();

// After the runtime started; empties the scene.
void InstallLayoutFakes();

// A live game object with a rect transform under the parent (or a root).
RectTransform* NewRect(RectTransform* parent, Vector2 size = {100, 100});
GameObject* GameObjectOf(RectTransform* rect);
// A live component of T added to the rect's object (not constructed: the
// caller runs its constructor when it has one).
template <class T> T* Add(RectTransform* rect)
{
    T* c = script::New<T>();
    c->m_NativePtr = c;
    GameObject* go = GameObjectOf(rect);
    TheScene().gameObjectOf[c] = go;
    TheScene().components[go].push_back(c);
    return c;
}
void Destroy(ZazavEngine::Object* o);

// Where the fake engine placed a rect: its left edge from the parent's
// left, its top edge from the parent's top, and its size.
struct Placement
{
    float left, top, width, height;
};
Placement PlacementOf(RectTransform* rect);
RectState& StateOf(RectTransform* rect);

// Steps every waiting coroutine once (a frame), dropping finished ones.
void StepCoroutines();
} // namespace layout_fakes
