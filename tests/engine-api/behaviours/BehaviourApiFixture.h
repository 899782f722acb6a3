#pragma once

// The engine API image with recording fakes behind the internal calls these
// suites exercise. Every fake appends one line to Calls() ("<call> <args>")
// and answers from Script(); the fakes are registered before any slot
// resolves and stay for the process (a slot keeps the first binding it finds),
// so every suite of this binary sees the same ones. The maths and preference
// bindings stay real.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace behaviours_test
{
struct Scripted
{
    ZazavEngine::Vector3 position{1.0f, 2.0f, 3.0f};
    ZazavEngine::Vector3 direction{10.0f, 20.0f, 30.0f}; // TransformDirection's answer
    ZazavEngine::Quaternion localRotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::deque<ZazavEngine::Quaternion> rotations; // get_rotation answers in turn, then identity
    std::vector<script::Object*> children;         // of every transform
    script::Object* lookupResult = nullptr;        // what the lookups answer
    const void* engineType = nullptr;              // what GetComponent<T>'s type resolution answers
    bool typeTables = false;                       // else it answers no tables (a stamp of 0)
    script::Object* gameObject = nullptr;          // Component.get_gameObject
    script::Object* found = nullptr;               // FindObjectsOfType's array
    int32_t platform = 8;
    float realtime = 0.0f;
    int32_t touchCount = 0;
    int32_t sceneHandle = 0;
    bool destroyRaises = false;
};

std::vector<std::string>& Calls();
// The fake engine's type-table stamp; every InstallFakes moves it on, so no
// suite keeps another's engine types.
std::atomic<uint64_t>& TypeTablesStamp();
Scripted& Script();
std::string Join(const std::vector<std::string>& lines);
// Registers the fakes (once) and resets the record and the script.
void InstallFakes();

class BehaviourApiTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        InstallFakes();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "BehaviourTest.dll"), nullptr);
    }
    script::String* Str(const char* s) { return script::StringNew(s); }
    template <class T> T* Wrapper()
    {
        T* o = NewObject<T>();
        o->m_NativePtr = this; // any non-null address: the fakes never read it
        return o;
    }
};
} // namespace behaviours_test
