#pragma once

// A fixture with the object model, transforms, behaviours and stand-ins for
// the engine's component classes (registered under their engine names, so
// the rule tables find them), plus a scripting stand-in with a few classes
// and script assets.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Transform/Transform.h"

// Destructor order of probes: their `mark` values, in the order destroyed
// (possibly on the deletion thread).
std::vector<int> TakeDestroyLog();
void ClearDestroyLog();

template <int Id, class Base>
class FakeComponent : public Base
{
public:
    using Base::Base;
    const TypeRecord* GetTypeRecord() const override { return TypeOf<FakeComponent>(); }
    static const TypeRecord* GetTypeStatic() { return TypeOf<FakeComponent>(); }
};

// A component with scripted callbacks and a destructor that records `mark`.
class Probe : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Probe)
public:
    using Zazav::Component::Component;
    ~Probe() override;
    int mark = 0;
    std::function<void(Probe*)> onDeactivate;
    void Deactivate(int mode) override
    {
        if (onDeactivate)
            onDeactivate(this);
    }
};

// The stand-in for script components (id 114).
class FakeMonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(FakeMonoBehaviour)
public:
    using Behaviour::Behaviour;
    ScriptingClass* klass = nullptr;
    Object* script = nullptr;
    bool beingDestroyed = false;
};

class TagManager;

// A managed class of the scripting stand-in.
struct ScriptingClass
{
    std::string name;
    std::string ns;
    ScriptingClass* parent = nullptr;
    const TypeRecord* native = nullptr; // engine class it wraps
    bool singleInstance = false;        // forbids a second instance of itself or derived
    std::vector<ScriptingClass*> required;
    bool destroyInAwake = false;
};

// A script asset of the stand-in (not an engine object: kept by address).
struct FakeScript
{
    ScriptAssetInfo info;
};

class PlayerObjectsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* MakeGO(const char* name, GameObject* parent = nullptr);
    Zazav::Component* Add(GameObject* go, const char* className, std::string* error = nullptr);
    static std::string ComponentNames(const GameObject* go);

    // Script classes and assets, installed through the scripting hooks.
    ScriptingClass* MakeClass(const char* name, const char* ns = "", ScriptingClass* parent = nullptr);
    FakeScript* MakeScript(ScriptingClass* klass, int status = 0, bool editor = false);
    void UseScripting();
    // A tag manager with the built-in tags, in its manager slot.
    TagManager* UseTagManager();

    std::vector<std::unique_ptr<ScriptingClass>> m_Classes;
    std::vector<std::unique_ptr<FakeScript>> m_Scripts;
};

// The stand-in engine classes' persistent ids.
enum : int32_t
{
    kIdBehaviour = 8,
    kIdCamera = 20,
    kIdMeshRenderer = 23,
    kIdRenderer = 25,
    kIdMeshFilter = 33,
    kIdRigidbody2D = 50,
    kIdCollider2D = 53,
    kIdRigidbody = 54,
    kIdCollider = 56,
    kIdJoint = 57,
    kIdCircleCollider2D = 58,
    kIdHingeJoint = 59,
    kIdMeshCollider = 64,
    kIdBoxCollider = 65,
    kIdAudioListener = 81,
    kIdAudioSource = 82,
    kIdTextMesh = 102,
    kIdLight = 108,
    kIdSphereCollider = 135,
    kIdCapsuleCollider = 136,
    kIdAssetBundle = 142,
    kIdAudioLowPassFilter = 169,
    kIdAudioBehaviour = 180,
    kIdSpriteRenderer = 212,
    kIdCanvas = 223,
    kIdRectTransform = 224,
    kIdEffector2D = 251,
    kIdAreaEffector2D = 252,
    kIdPointEffector2D = 253,
    kIdProbe = 300,
};
