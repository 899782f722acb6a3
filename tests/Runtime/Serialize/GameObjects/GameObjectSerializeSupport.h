#pragma once

// A fixture with game objects, components, transforms and behaviours
// registered, test classes with references, and a capture of error
// messages together with the instance id they were logged for.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestObjectWorld.h"

// A component with a strong reference and a plain value.
class Holder : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Holder)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Zazav::Component::Component;
    PPtr<Object> m_Target;
    int32_t m_Value = 0;
    template <class TF>
    void Transfer(TF& transfer)
    {
        Zazav::Component::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
        transfer.Transfer(m_Value, "m_Value");
    }
};

// A concrete behaviour with no fields of its own.
class PlainBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(PlainBehaviour)
public:
    using Behaviour::Behaviour;
};

// An asset: a name and a value.
class TestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    int32_t m_Value = 0;
    template <class TF>
    void Transfer(TF& transfer)
    {
        std::string name(m_Name.c_str());
        transfer.Transfer(name, "m_Name");
        if constexpr (TF::IsReading())
            m_Name.Assign(name.c_str(), kMemString);
        transfer.Transfer(m_Value, "m_Value");
    }
};

struct LoggedError
{
    std::string message;
    int instanceID;
};

class GameObjectFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    static T* Create()
    {
        return NewTestObject<T>();
    }
    // An active game object with a Transform, under `parent` when given.
    GameObject* MakeGO(const char* name, GameObject* parent = nullptr);
    template <class T>
    T* Add(GameObject* go)
    {
        T* c = Create<T>();
        go->AddComponentInternal(c);
        return c;
    }

    // Errors logged since SetUp, with their instance ids.
    static std::vector<LoggedError>& Errors();
    static size_t CountErrors(const std::string& message, int instanceID);
};

// The six-backend round trip of an object: written, read into a fresh object
// of its class through the plain, the byte-swapped and the converting
// reader, and written again; every rewrite must equal the first bytes.
void ExpectRoundTrips(Object& original, uint32_t flags);
