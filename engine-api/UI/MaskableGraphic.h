#pragma once

// ZazavEngine.UI.MaskableGraphic: a graphic that masks and rect masks above
// it act on. Under n enabled masks it draws with a stencil-testing variant
// of its material (reference and read mask 2^n - 1, compare equal, no
// stencil writes); it registers with its nearest applicable rect mask,
// takes that mask's clip rectangle into its canvas renderer and culls itself
// when it moves wholly outside it.
//
// The stencil depth is computed lazily, at the next material rebuild after
// anything that may change it. The variant is owned (one reference) and
// given back whenever the element stops needing it.

#include "engine-api/SerializedEvent.h"
#include "engine-api/Vector3.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/IMeshModifier.h"
#include "engine-api/UI/MaskUtilities.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class RectMask2D;

// The serialized event with the new cull state as its one argument.
class CullStateChangedEvent : public Events::SerializedEventBase
{
public:
    static CullStateChangedEvent* New();
    void AddListener(script::Delegate* action); // of a one-bool delegate
    void Invoke(bool culled);
    script::Method* FindEventDefinedMethod(script::String* name, script::Object* target) override;
    Events::InvokableCallBase* CreateEventDefinedCall(script::Object* target, script::Method* method) override;
};

class MaskableGraphic : public Graphic, public IClippable, public IMaskable, public IMaterialModifier
{
public:
    // Serialized.
    bool m_Maskable = true;
    CullStateChangedEvent* m_OnCullStateChanged = nullptr;

    // Run-time state.
    bool m_ShouldRecalculateStencil = true;
    int32_t m_StencilValue = 0;
    Material* m_MaskMaterial = nullptr;
    RectMask2D* m_ParentMask = nullptr;
    script::ArrayOf<Vector3> m_Corners;

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    CullStateChangedEvent* get_onCullStateChanged();
    void set_onCullStateChanged(CullStateChangedEvent* value) { m_OnCullStateChanged = value; }
    Rect get_rootCanvasRect();

    // IMaterialModifier, IClippable, IMaskable.
    Material* GetModifiedMaterial(Material* baseMaterial) override;
    void Cull(Rect clipRect, bool validRect) override;
    void SetClipRect(Rect clipRect, bool validRect) override;
    void RecalculateClipping() override;
    void RecalculateMasking() override;
    GameObject* get_gameObject() override { return Component::get_gameObject(); }
    RectTransform* get_rectTransform() override { return Graphic::get_rectTransform(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    void UpdateCull(bool cull);
    void UpdateClipParent();

private:
    void ReleaseMaskMaterial();
    bool CarriesMask();
};

void RegisterMaskableGraphic(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
