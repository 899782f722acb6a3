#pragma once

// ZazavEngine.EventSystems.UIBehaviour: the base of every UI component. It
// turns the engine messages a UI component cares about into virtual hooks
// with empty bodies and answers whether the component is active and whether
// its engine object is gone. It holds no state.

#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::EventSystems
{
class UIBehaviour : public MonoBehaviour
{
public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Enabled, and its game object active in the hierarchy.
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    // True once the engine object is destroyed, even while this wrapper is
    // still referenced (by a rebuild queue, say).
    virtual bool IsDestroyed();
};

void RegisterUIBehaviour(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems

namespace ZazavEngine::UI
{
using EventSystems::UIBehaviour;
}
