#pragma once
// The base of everything the toolkit draws: a colour, a pivot, an integer
// size with an optional fixed aspect, a depth, the panel that draws it and
// its own geometry buffer. A subclass supplies material and vertices; the
// base decides when the geometry is rebuilt, only moved, or dropped, and
// when its panel refills the draw call.
#include <cstdint>

#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/UIRect.h"

namespace ZazavEngine
{
class Material;
class Shader;
class Texture;
} // namespace ZazavEngine

namespace zz::ui
{
class UIDrawCall;
class UIGeometry;
class UIPanel;

enum class AspectPolicy : int32_t
{
    Free = 0,
    WidthDrives = 1,
    HeightDrives = 2,
};

class UIWidget : public UIRect
{
public:
    static constexpr float kVisibleAlpha = 0.001f;
    static constexpr const char* kNotSupported = " does not support this property";

    ZazavEngine::Color color{1, 1, 1, 1};
    PivotPoint pivotValue = PivotPoint::Center;
    int32_t widthValue = 100;
    int32_t heightValue = 100;
    int32_t depthValue = 0;
    bool autoFitCollider = false;
    bool hideWhenOffScreen = false;
    AspectPolicy aspectPolicy = AspectPolicy::Free;
    float aspectRatio = 1.0f;
    UIPanel* ownerPanel = nullptr;
    UIGeometry* meshData = nullptr;
    bool fillsGeometry = true;
    ZazavEngine::Vector4 fillRegionValue{0, 0, 1, 1};
    ZazavEngine::Matrix4x4 toPanelMatrix{};
    bool visibleInPanel = true;
    bool visibleByAnchors = true;
    float lastGeometryAlpha = 0.0f;
    bool moved = false;
    UIDrawCall* ownerDrawCall = nullptr;
    script::ArrayOf<ZazavEngine::Vector3> cornerBuffer;
    int32_t alphaFrame = -1;
    int32_t matrixFrame = -1;
    ZazavEngine::Vector3 lastCorner0{};
    ZazavEngine::Vector3 lastCorner2{};
    // Fits the object's box collider to the widget (the event camera's side).
    static inline void (*refitCollider)(UIWidget*) = nullptr;
    // Invoked by RefreshTransform while the widget is marked moved.
    void (*onMovedCallback)(UIWidget*) = nullptr;
    // Lets the event camera pass over hits on the widget's transparent parts
    // (false for a world point that does not count).
    bool (*hitFilter)(UIWidget*, ZazavEngine::Vector3 worldPoint) = nullptr;

    void Construct();

    // Virtual operations added by the widget.
    virtual ZazavEngine::Vector4 drawRect();
    virtual ZazavEngine::Material* get_material() { return nullptr; }
    virtual void set_material(ZazavEngine::Material* value);
    virtual ZazavEngine::Texture* get_mainTexture();
    virtual void set_mainTexture(ZazavEngine::Texture* value);
    virtual ZazavEngine::Shader* get_shader();
    virtual void set_shader(ZazavEngine::Shader* value);
    virtual void NotifyChanged();
    // Older data kept the size in the local scale.
    virtual void ConvertOldScale();
    virtual void SnapToPixels();
    virtual int32_t minimumWidth() const { return 2; }
    virtual int32_t minimumHeight() const { return 2; }
    virtual ZazavEngine::Vector4 borderSize() const { return {}; }
    virtual void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions,
                               GrowableList<ZazavEngine::Vector2>* texCoords,
                               GrowableList<ZazavEngine::Color32>* colors)
    {
        (void)positions, (void)texCoords, (void)colors;
    }

    // Overrides of the rectangle.
    float get_alpha() override { return color.a; }
    void set_alpha(float value) override;
    float ComputeEffectiveAlpha(int32_t frame) override;
    script::ArrayOf<ZazavEngine::Vector3> localCornerPoints() override;
    script::ArrayOf<ZazavEngine::Vector3> worldCornerPoints() override;
    script::ArrayOf<ZazavEngine::Vector3> GetSidePoints(ZazavEngine::Transform* relativeTo) override;
    void OnActivate() override;
    void OnDisable() override;
    void ApplyAnchors() override;
    void OnRectStart() override { AttachToPanel(); }
    void OnRectUpdate() override;
    void OnParentChanged() override;

    void set_color(ZazavEngine::Color value);
    int32_t get_width() const { return widthValue; }
    void set_width(int32_t value);
    int32_t get_height() const { return heightValue; }
    void set_height(int32_t value);
    void SetSize(ZazavEngine::Vector2 size);
    void set_fillRegion(ZazavEngine::Vector4 value);
    PivotPoint get_pivot() const { return pivotValue; }
    // Keeps the bottom-left world corner where it was.
    void set_pivot(PivotPoint value);
    PivotPoint get_pivotRaw() const { return pivotValue; }
    void set_pivotRaw(PivotPoint value);
    ZazavEngine::Color get_color() const { return color; }
    ZazavEngine::Vector4 get_fillRegion() const { return fillRegionValue; }
    ZazavEngine::Vector2 localSpan();
    // Obsolete: there is no relative scale anymore.
    static constexpr const char* kUnitScaleObsolete =
        "There is no relative scale anymore. Widgets now have width and height instead";
    ZazavEngine::Vector2 unitScale() const { return {1, 1}; }
    bool hasBoxShape();
    ZazavEngine::Bounds ComputeBounds();
    ZazavEngine::Bounds ComputeBounds(ZazavEngine::Transform* relativeTo);
    // Resuming rebuilds the geometry (the device may have dropped it).
    void OnApplicationPause(bool paused)
    {
        if (!paused)
            NotifyChanged();
    }
    int32_t get_depth() const { return depthValue; }
    void set_depth(int32_t value);
    int32_t hitDepth();
    ZazavEngine::Vector2 pivotFraction() const { return KiteMath::PivotToOffset(pivotValue); }
    bool isDisplayed();
    bool hasGeometry() const;
    void RecomputeAlpha(int32_t frame);
    float ComputeChainAlpha(int32_t frame);
    static int32_t CompareWithinPanel(UIWidget* a, UIWidget* b);
    // Panel order first, then the order within the panel.
    static int32_t CompareForDrawing(UIWidget* a, UIWidget* b);
    void PlaceRect(float x, float y, float w, float h);
    // The size PlaceRect gives: centred axes round down to even, then the minimum.
    static void PlacedSize(float w, float h, ZazavEngine::Vector2 pivot, int32_t minW, int32_t minH, int32_t& outW,
                           int32_t& outH);
    UIPanel* AttachToPanel();
    void DetachFromPanel();
    void FlagDrawCall();
    void MatchPanelLayer();
    bool SetVisibleInPanel(bool visible);
    bool RefreshTransform(int32_t frame);
    bool RefreshGeometry(int32_t frame);
    void CopyToBuffers(GrowableList<ZazavEngine::Vector3>* v, GrowableList<ZazavEngine::Vector2>* u,
                       GrowableList<ZazavEngine::Color32>* c, GrowableList<ZazavEngine::Vector3>* n,
                       GrowableList<ZazavEngine::Vector4>* t);

    void Awake() { gameObjectRef(); }
    void OnDestroy() { DetachFromPanel(); }

    // The older names.
    ZazavEngine::Vector4 drawingRect() { return drawRect(); }
    ZazavEngine::Vector4 get_visibleRegion() const { return fillRegionValue; }
    void set_visibleRegion(ZazavEngine::Vector4 value) { set_fillRegion(value); }
    void FillGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                      GrowableList<ZazavEngine::Color32>* colors)
    {
        BuildGeometry(positions, texCoords, colors);
    }
    void RecomputeFinalAlpha(int32_t frame) { RecomputeAlpha(frame); }
    void OnStart() { AttachToPanel(); }
    void OnUpdate() { OnRectUpdate(); }
    UIPanel* FindPanel() { return AttachToPanel(); }

    static void RegisterMembers(script::ClassBuilder& b);

private:
    void RefitCollider();
    void RecomputeMatrix(int32_t frame);
};
} // namespace zz::ui
