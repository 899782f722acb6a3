#pragma once

// The view tree's side of a Metal layer: a CALayer whose Metal part (device,
// pixel format, drawable size, drawables) is the recording Metal's layer, so
// the shell and the engine's device share one Metal. Main thread only.

#include "platform/ios/HostScreens.h"
#include "platform/metal/Metal.h"

class CAMetalLayer final : public CALayer
{
public:
    const char* ClassName() const override { return "CAMetalLayer"; }
    CAMetalLayer() : m_Layer(metal::Make<metal::Layer>()) {}
    metal::Layer& Metal() const { return *m_Layer; }
    // drawableSize, in pixels.
    void setDrawableSize(CGSize size);
    CGSize drawableSize() const { return CGSize{double(m_Layer->width), double(m_Layer->height)}; }

private:
    metal::Ref<metal::Layer> m_Layer;
};
