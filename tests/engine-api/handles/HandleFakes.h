#pragma once

// Recording fakes behind the internal calls of the rendering handles. Each
// fake appends one line ("<call> <args>") to Calls() and answers from
// Script(). A slot keeps the first binding it resolves, so the fakes are
// registered before any slot resolves and after every start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace handles_test
{
struct Scripted
{
    float storedFloat = 0.0f;
    ZazavEngine::Color storedColor{0, 0, 0, 0};
    int32_t propertyToIDCount = 0;
    // The fake mesh.
    bool canAccess = true;
    int32_t subMeshCount = 1;
    bool hasChannel = true;
    // The fake textures.
    int32_t width = 256;
    int32_t height = 64;
    int32_t colorSpace = 1;
};

std::vector<std::string>& Calls();
Scripted& Script();
std::string F(float v);
void InstallFakes();
// The renderer, light, render-settings and sprite fakes (RendererTests.cpp).
void RegisterRendererFakes();
// The particle hierarchy fakes (ParticleTests.cpp).
void RegisterParticleFakes();

class HandleApiTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        InstallFakes();
    }
    script::String* Str(const char* s) { return script::StringNew(s); }
    template <class T> T* Wrapper()
    {
        T* o = NewObject<T>();
        o->m_NativePtr = this; // any non-null address: the fakes never read it
        return o;
    }
};
} // namespace handles_test
