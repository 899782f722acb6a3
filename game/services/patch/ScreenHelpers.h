#pragma once
// Small helpers of the meta-game screens: the two-row item layout (its
// construction and the child clean-up) and the component that spawns the
// shader library at its own position.
//
// Each row is the toolkit grid of the row's object; the shader library's
// refresh of the spawner's renderers is a hook the library sets once it
// exists.
#include <cstdint>

#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIGrid;
}

namespace zz::game
{

class TwoRowLayout
{
public:
    static constexpr const char* kFirstRowName = "Row1";
    static constexpr const char* kSecondRowName = "Row2";
    static constexpr int32_t kMaxItems = 12;

    TwoRowLayout(ZazavEngine::Component* root, ZazavEngine::GameObject* itemTemplate);
    // Detaches and destroys every child (copied first: detaching shifts
    // the indices); the objects go at the end of the frame.
    static void ClearChildren(ZazavEngine::Transform* transform);

    ZazavEngine::Component* root = nullptr;
    ui::UIGrid* firstRow = nullptr;
    ui::UIGrid* secondRow = nullptr;
    ZazavEngine::GameObject* itemTemplate = nullptr;
    int32_t maxItems = kMaxItems;
};

// What the spawner needs of the shader library.
struct ShaderLibraryHooks
{
    // True when the object carries the library's component.
    static inline bool (*isLibrary)(ZazavEngine::GameObject* object) = nullptr;
    // ShaderLibrary.RefreshShadersInChildren of an object.
    static inline void (*refreshInChildren)(ZazavEngine::GameObject* library, ZazavEngine::GameObject* object) =
        nullptr;
};

class ShaderLibrarySpawner : public ZazavEngine::MonoBehaviour
{
public:
    void Start();
    void OnDestroy();

    ZazavEngine::GameObject* prefab = nullptr;
    ZazavEngine::GameObject* spawned = nullptr;
};

void RegisterScreenHelperClasses(script::ImageBuilder& image);

} // namespace zz::game
