#pragma once

// Fake bindings for the internal calls of the managed maths types. Each one
// records what it was handed (the arguments as values, and the addresses of
// by-reference arguments) and writes the result scripted in FakeMath().
// InstallFakeMathBindings registers them all by name; a later registration
// of the same name (the real binding) wins.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/Matrix4x4.h"

namespace test_support
{
struct FakeMathCalls
{
    // What the last call received.
    std::string lastCall; // the binding's name without parameter list
    int calls = 0;
    float t = 0.0f;                       // the float argument (t, angle)
    ZazavEngine::Vector3 vectors[3] = {}; // vector arguments in order
    ZazavEngine::Quaternion quaternions[2] = {};
    ZazavEngine::Matrix4x4 matrix = {};
    const void* addresses[4] = {};        // by-reference arguments in order
    ZazavEngine::Vector3 resultSeen = {}; // the result local as it arrived
    int32_t ints[2] = {};
    float floats[2] = {};
    std::vector<std::string> layerNames; // every NameToLayer argument ("<null>" for null)

    // Scripted results.
    ZazavEngine::Vector3 eulerRadians = {}; // of Internal_ToEulerRad
    float randomValue = 0.5f;               // of get_value and Range
    int32_t randomInt = 0;                  // of RandomRangeInt
    ZazavEngine::Vector3 insideSphere = {0.25f, -0.5f, 0.125f};
    ZazavEngine::Vector2 insideCircle = {0.5f, -0.25f};
};

FakeMathCalls& FakeMath();
void ResetFakeMath();
// Layers known to the fake NameToLayer: "Default" 0, "TransparentFX" 1,
// "Water" 4, "UI" 5, "Units" 8, "Top" 31.
void InstallFakeMathBindings();
} // namespace test_support
