#pragma once

// The UI library's runtime with the fake scene of MaskingScene.h over the
// recording fakes, and the helpers the masking suites share.

#include "engine-api/UI/StencilMaterial.h"
#include "tests/engine-api/UI/Masking/MaskingScene.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace masking_test
{
using masking_scene::Node;

// The six stencil properties and the alpha clip the UI shaders declare.
inline std::vector<const char*> AllStencilProperties()
{
    using M = ZazavEngine::UI::StencilMaterial;
    return {M::kStencilRef,       M::kStencilOp,  M::kStencilComp, M::kStencilReadMask,
            M::kStencilWriteMask, M::kColorMask, M::kAlphaClip};
}

class MaskingTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        masking_scene::InstallMaskingScene();
    }
    void TearDown() override
    {
        UITest::TearDown();
        delete masking_scene::g_Scene;
        masking_scene::g_Scene = nullptr;
    }
    masking_scene::Scene& S() { return *masking_scene::g_Scene; }
    size_t Logged(int32_t type)
    {
        size_t n = 0;
        for (const auto& e : engine_api_test::g_EngineLog)
            n += e.type == type ? 1 : 0;
        return n;
    }
    static constexpr int32_t kError = 0, kWarning = 2;
};
} // namespace masking_test
