#pragma once

// ZazavEngine.UI.Graphic: the base of every drawable UI element. It owns the
// element's colour, material and ray-cast flag, never rebuilds at once (a
// change sets a dirty flag and queues the graphic with the update
// registry), and in the pass turns its rect into a mesh through the shared
// vertex helper and hands mesh, material and texture to its canvas
// renderer. It stays listed under its canvas in the graphic registry.
//
// One worker mesh and one vertex helper serve every graphic: rebuilds run
// one after another inside the registry's pass.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Rect.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Vector2.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/Tweens.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class Delegate;
class ImageBuilder;
} // namespace script

namespace ZazavEngine
{
class Camera;
class Canvas;
class CanvasRenderer;
class Material;
class Mesh;
class RectTransform;
class Texture;
class Texture2D;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class VertexHelper;

class Graphic : public UIBehaviour, public ICanvasElement
{
public:
    // Serialized, in this order.
    Material* m_Material = nullptr;
    Color m_Color{1, 1, 1, 1};
    bool m_RaycastTarget = true;

    // Run-time state.
    RectTransform* m_RectTransform = nullptr;
    CanvasRenderer* m_CanvasRender = nullptr;
    Canvas* m_Canvas = nullptr;
    bool m_VertsDirty = false;
    bool m_MaterialDirty = false;
    script::Delegate* m_OnDirtyLayoutCallback = nullptr;
    script::Delegate* m_OnDirtyVertsCallback = nullptr;
    script::Delegate* m_OnDirtyMaterialCallback = nullptr;
    bool m_UseMeshBasedGeneration = true;
    CoroutineTween::TweenRunner<CoroutineTween::ColorTween>* m_ColorTweenRunner = nullptr;

    static Material* s_DefaultUI;
    static Texture2D* s_WhiteTexture;
    static Mesh* s_Mesh;
    static VertexHelper* s_VertexHelper;
    static constexpr const char* kWorkerMeshName = "Shared UI Mesh";

    static VertexHelper* get_sharedVertexHelper();

    virtual Color get_color() { return m_Color; }
    virtual void set_color(Color value);
    virtual bool get_raycastTarget() { return m_RaycastTarget; }
    virtual void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    bool get_useMeshBasedGeneration() { return m_UseMeshBasedGeneration; }
    void set_useMeshBasedGeneration(bool value) { m_UseMeshBasedGeneration = value; }

    virtual void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();

    int32_t get_depth();
    RectTransform* get_rectTransform();
    Canvas* get_canvas();
    CanvasRenderer* get_canvasRenderer();
    static Material* get_defaultGraphicMaterial();
    virtual Material* get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    virtual Material* get_material();
    virtual void set_material(Material* value);
    virtual Material* get_materialForRendering();
    virtual Texture* get_mainTexture();

    // ICanvasElement
    void Rebuild(CanvasUpdate update) override;
    Transform* get_transform() override { return Component::get_transform(); }
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    virtual void UpdateMaterial();
    virtual void UpdateGeometry();
    virtual void OnPopulateMesh(Mesh* m);
    virtual void OnPopulateMesh(VertexHelper* vh);
    virtual void SetNativeSize() {}
    // Obsolete: does nothing.
    virtual void FillVertexList(script::List<UIVertex>* vbo) { (void)vbo; }

    // The fades move the canvas renderer's colour only; color stays.
    virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    virtual void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    virtual void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // Bound to this graphic, once.
    CoroutineTween::TweenRunner<CoroutineTween::ColorTween>* get_colorTweenRunner();
    void SetRendererColor(Color color);

    // False for an inactive graphic and when a filter on its object or an
    // ancestor refuses; the walk stops after an object whose canvas
    // overrides sorting, and above a group that ignores its parents no
    // further group is asked.
    virtual bool Raycast(Vector2 sp, Camera* eventCamera);

    Vector2 PixelAdjustPoint(Vector2 point);
    Rect GetPixelAdjustedRect();

    void RegisterDirtyLayoutCallback(script::Delegate* action);
    void UnregisterDirtyLayoutCallback(script::Delegate* action);
    void RegisterDirtyVerticesCallback(script::Delegate* action);
    void UnregisterDirtyVerticesCallback(script::Delegate* action);
    void RegisterDirtyMaterialCallback(script::Delegate* action);
    void UnregisterDirtyMaterialCallback(script::Delegate* action);

    // UIBehaviour hooks.
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnDidApplyAnimationProperties() override { SetAllDirty(); }
    void OnCanvasHierarchyChanged() override;

    static Mesh* get_workerMesh();

private:
    void CacheCanvas();
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();
    bool PixelAdjusts();
    template <class Target> void RunMeshModifiers(Target* target);
};

void RegisterGraphic(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
