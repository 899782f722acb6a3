#pragma once

// The managed classes of the script-field suites, registered into
// "ScriptFieldTest.dll" (namespace "FieldTest") by ScriptFieldWorld.cpp, and
// a stand-in of ZazavEngine.ISerializationCallbackReceiver (not in the
// engine API yet).

#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/AnimationCurve.h"
#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Gradient.h"
#include "engine-api/LayerMask.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptDictionary.h"

namespace sf_test
{
using ZazavEngine::MonoBehaviour;

class ISerializationCallbackReceiver
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

protected:
    ~ISerializationCallbackReceiver() = default;
};

// What the callbacks did, in order ("before:Example", "after:Loot", ...).
std::vector<std::string>& Calls();

// An engine object class standing for the engine's Material.
class Material : public ZazavEngine::Object
{
};
class Target : public MonoBehaviour
{
};
class Other : public MonoBehaviour
{
};

class Loot : public script::Object
{
public:
    int32_t gold = 0;
    ZazavEngine::Vector3 offset{};
};
class Pouch;
// The callbacks of a nested object run around its own fields.
class Nesting : public MonoBehaviour, public ISerializationCallbackReceiver
{
public:
    int32_t hp = 0;
    Pouch* pouch = nullptr;
    int32_t tail = 0;
    void OnBeforeSerialize() override { Calls().push_back("before:Nesting"); }
    void OnAfterDeserialize() override { Calls().push_back("after:Nesting:" + std::to_string(tail)); }
};
// Reads the enclosing Nesting's tail when it is deserialized.
extern Nesting* g_CurrentNesting;
class Pouch : public script::Object, public ISerializationCallbackReceiver
{
public:
    int32_t coins = 0;
    void OnBeforeSerialize() override { Calls().push_back("before:Pouch"); }
    void OnAfterDeserialize() override
    {
        Calls().push_back("after:Pouch:" + std::to_string(coins) + ":" +
                          std::to_string(g_CurrentNesting != nullptr ? g_CurrentNesting->tail : -1));
    }
};

// The example class of the command-list layout.
class Example : public MonoBehaviour, public ISerializationCallbackReceiver
{
public:
    int32_t hp = 0;
    script::String* title = nullptr;
    float speed = 0;
    Loot* loot = nullptr;
    script::List<int32_t>* ids = nullptr;
    Target* target = nullptr;
    void OnBeforeSerialize() override { Calls().push_back("before:Example"); }
    void OnAfterDeserialize() override { Calls().push_back("after:Example:" + std::to_string(hp)); }
};

class Callback : public script::Delegate
{
};
enum class Wide : int64_t
{
    A = 0,
};
enum class Small : int16_t
{
    A = 0,
    B = 7,
};

// Field selection: the fields named "in*" serialize, "out*" do not.
class SelfPlain;
class SelfPlain : public script::Object
{
public:
    int32_t inValue = 0;
    SelfPlain* outSelf = nullptr;
};
class Selection : public MonoBehaviour
{
public:
    int32_t inPublic = 0;
    int32_t outPrivate = 0;
    int32_t inSerializeField = 0;
    static inline int32_t outStatic = 0;
    int32_t outInitOnly = 0;
    int32_t outNotSerialized = 0;
    int32_t outDotted = 0;
    script::Dictionary<int32_t, int32_t>* outDictionary = nullptr;
    Callback* outDelegate = nullptr;
    Wide outWideEnum = Wide::A;
    Small inSmallEnum = Small::A;
    SelfPlain* inPlain = nullptr;
    Selection* inSelfReference = nullptr;
};
class PrivateVariables : public MonoBehaviour
{
public:
    int32_t inPrivate = 0;
};
class BaseScript : public MonoBehaviour
{
public:
    int32_t inBase = 0;
};
class DerivedScript : public BaseScript
{
public:
    int32_t inDerived = 0;
};

// A chain of serializable classes: Level<N> holds Level<N + 1>.
template <int N> class Level;
template <int N> class Level : public script::Object
{
public:
    int32_t v = 0;
    Level<N + 1>* next = nullptr;
    script::ArrayOf<int32_t> arr;
};
template <> class Level<11> : public script::Object
{
public:
    int32_t v = 0;
};
class Deep : public MonoBehaviour
{
public:
    Level<0>* l0 = nullptr;
};
class DeepArray : public MonoBehaviour
{
public:
    script::ArrayOf<Level<1>*> items;
};

struct Inner
{
    int32_t a;
    float b;
};
struct Outer
{
    int32_t x;
    Inner inner;
};
class Holder : public script::Object
{
public:
    int32_t n = 0;
    script::String* label = nullptr;
};

// Every field kind.
class AllKinds : public MonoBehaviour
{
public:
    bool flag = false;
    char16_t letter = 0;
    int8_t sbyteValue = 0;
    uint8_t byteValue = 0;
    int16_t shortValue = 0;
    uint16_t ushortValue = 0;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    int64_t longValue = 0;
    uint64_t ulongValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    script::String* text = nullptr;
    Small smallEnum = Small::A;
    ZazavEngine::Vector2 v2{};
    ZazavEngine::Vector3 v3{};
    ZazavEngine::Vector4 v4{};
    ZazavEngine::Rect rect{};
    ZazavEngine::Quaternion rotation{};
    ZazavEngine::Matrix4x4 matrix{};
    ZazavEngine::Bounds bounds{};
    ZazavEngine::Color color{};
    ZazavEngine::Color32 color32{};
    ZazavEngine::LayerMask mask{};
    ZazavEngine::AnimationCurve* curve = nullptr;
    ZazavEngine::Gradient* gradient = nullptr;
    Target* target = nullptr;
    Outer outer{};
    Holder* holder = nullptr;
    script::ArrayOf<bool> flags;
    script::ArrayOf<int32_t> ints;
    script::ArrayOf<script::String*> texts;
    script::ArrayOf<ZazavEngine::Vector3> points;
    script::ArrayOf<Target*> targets;
    script::ArrayOf<Inner> inners;
    script::ArrayOf<Holder*> holders;
    script::List<int32_t>* list = nullptr;
    script::List<Material*>* materials = nullptr;
    script::ArrayOf<ZazavEngine::AnimationCurve*> curves;
};

// Layouts for the converting read: the stored one and the current one.
class OldLayout : public MonoBehaviour
{
public:
    int32_t asFloat = 0;
    int64_t wide = 0;
    int32_t asBool = 0;
    script::ArrayOf<ZazavEngine::Vector3> points;
    script::ArrayOf<script::String*> names;
    int32_t kept = 0;
};
class NewLayout : public MonoBehaviour
{
public:
    float asFloat = 0;
    int32_t wide = 0;
    bool asBool = false;
    script::ArrayOf<ZazavEngine::Vector3> points;
    script::ArrayOf<script::String*> names;
    script::ArrayOf<int32_t> absentInts;
    script::ArrayOf<script::String*> absentNames;
    int32_t kept = 0;
    int32_t absent = 0;
};
// A rect stored without its height.
struct ShortRect
{
    float x, y, width;
};
class RectOld : public MonoBehaviour
{
public:
    ShortRect rect{};
};
class RectNew : public MonoBehaviour
{
public:
    ZazavEngine::Rect rect{};
};
class MaskHolder : public MonoBehaviour
{
public:
    ZazavEngine::LayerMask mask{};
    ZazavEngine::Color32 color{};
    int32_t n = 0;
};

// Small holders for byte layouts.
class FlagsHolder : public MonoBehaviour
{
public:
    script::ArrayOf<bool> flags;
    int32_t after = 0;
};
class IntsHolder : public MonoBehaviour
{
public:
    script::ArrayOf<int32_t> ints;
    script::List<int32_t>* list = nullptr;
};
class RefHolder : public MonoBehaviour
{
public:
    Target* target = nullptr;
    script::ArrayOf<Target*> targets;
};
// Links to objects of the file it is read from, stored before and after it,
// and to an object of another file.
class Linker : public MonoBehaviour
{
public:
    Target* ahead = nullptr;
    Target* behind = nullptr;
    ZazavEngine::GameObject* owner = nullptr;
    script::ArrayOf<Target*> targets;
    script::List<Target*>* listed = nullptr;
    Other* wrong = nullptr; // names a Target: reads null
    ZazavEngine::GameObject* elsewhere = nullptr;
};
// A nested class whose constructor raises, between two plain fields.
class Refusing : public script::Object
{
public:
    Refusing();
    int32_t inner = 0;
};
class RefusingHolder : public MonoBehaviour
{
public:
    int32_t before = 0;
    Refusing* nested = nullptr;
    script::ArrayOf<Refusing*> many;
    int32_t after = 0;
};
class CurveHolder : public MonoBehaviour
{
public:
    ZazavEngine::AnimationCurve* curve = nullptr;
    int32_t after = 0;
};

// Eight primitive fields (the benchmark's script object).
class EightFields : public MonoBehaviour
{
public:
    int32_t a = 0, b = 0, c = 0, d = 0;
    float e = 0, f = 0, g = 0, h = 0;
};
class PointCloud : public MonoBehaviour
{
public:
    script::ArrayOf<ZazavEngine::Vector3> points;
};

void RegisterScriptFieldTestImage();
} // namespace sf_test
