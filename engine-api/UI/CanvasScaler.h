#pragma once

// ZazavEngine.UI.CanvasScaler: decides, every frame, the scale factor and
// the reference pixels per unit of the root canvas on its object: a
// constant factor, a match to a reference resolution, or physical units
// through the screen's DPI; world-space canvases take the dynamic pixels
// per unit. A value reaches the canvas only when it differs from the one
// pushed last. Stored values get their setters' bounds when the component
// wakes (the scaling divides by them).

#include <cstdint>

#include "engine-api/Vector2.h"
#include "engine-api/UI/UIBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Canvas;
}

namespace ZazavEngine::UI
{
class CanvasScaler : public UIBehaviour
{
public:
    static constexpr const char* kMenuPath = "Layout/Canvas Scaler";
    static constexpr int32_t kMenuOrder = 101;

    enum class ScaleMode : int32_t
    {
        ConstantScaleFactor = 0,
        ScaleToReferenceResolution = 1,
        PhysicalUnits = 2,
    };
    enum class ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        ExpandCanvasArea = 1,
        ShrinkCanvasArea = 2,
    };
    enum class Unit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };

    // Serialized, in this order.
    ScaleMode m_ScaleMode = ScaleMode::ConstantScaleFactor;
    float m_ReferencePixelsPerUnit = 100;
    float m_ScaleFactor = 1;
    Vector2 m_ReferenceResolution{800, 600};
    ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_MatchWidthOrHeight = 0;
    Unit m_PhysicalUnit = Unit::Points;
    float m_FallbackScreenDPI = 96;
    float m_DefaultSpriteDPI = 96;
    float m_DynamicPixelsPerUnit = 1;

    // Run-time state.
    Canvas* m_Canvas = nullptr;
    float m_PrevScaleFactor = 1;
    float m_PrevReferencePixelsPerUnit = 100;

    ScaleMode get_scaleMode() { return m_ScaleMode; }
    void set_scaleMode(ScaleMode value) { m_ScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    Unit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(Unit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    void set_defaultSpriteDPI(float value);
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    virtual void Update() { Handle(); }
    virtual void Handle();
    virtual void HandleWorldCanvas();
    virtual void HandleConstantScaleFactor();
    virtual void HandleScaleToReferenceResolution();
    virtual void HandlePhysicalUnits();

    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);
    // The setters' bounds on values that were stored without them.
    void BoundStoredValues();
};

void RegisterCanvasScaler(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
