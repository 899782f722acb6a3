#pragma once

// ZazavEngine.Gradient: a handle object whose only field is its native
// gradient record; it keeps no keys of its own.

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Gradient;
#define ZZ_GRADIENT_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_Init, "ZazavEngine.Gradient::Init()", void(Gradient*))                                                     \
    ICALL(s_Cleanup, "ZazavEngine.Gradient::Cleanup()", void(Gradient*))

class Gradient : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GRADIENT_INTERNAL_CALLS)
    ~Gradient() override { engine_api::FinalizeFromCollector(*this); }

    void Construct() { s_Init(this); }
    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [] {});
    }
};

void RegisterGradient(script::ImageBuilder& image);
} // namespace ZazavEngine
