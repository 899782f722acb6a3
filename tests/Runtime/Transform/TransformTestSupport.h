#pragma once

// A fixture with game objects, transforms and the message tables, and a
// recording component for "OnTransformChanged" and the tree messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

extern std::vector<std::string> g_TransformLog;

// "<prefix><i>[<suffix>]", built by appending.
std::string NameOf(const char* prefix, int i, const char* suffix = "");

// Receives the transform messages; records "<name>:<message>[:flags]".
class TransformListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(TransformListener)
public:
    using Zazav::Component::Component;
};

class TransformTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* MakeGO(const char* name, bool withListener = false);
    Transform* Make(const char* name, Transform* parent = nullptr, bool withListener = false);
    static Transform* T(GameObject* go) { return go->GetTransform(); }
};
