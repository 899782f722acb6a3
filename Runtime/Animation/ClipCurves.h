#pragma once

// The curve records a clip keeps: rotation, Euler, position and scale curves
// bound to a transform path, float curves bound to any numeric property,
// and object-reference curves that switch a property between objects. In
// memory the path comes first; in files the curve does, and "attribute"
// precedes "path". The binding hash is runtime data, never serialized.
//
// Record lists read as the clip's readers need them: a list is resized to
// exactly the stored count (no spare capacity is kept from a longer list).

#include <cstdint>
#include "Runtime/Strings/CoreString.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

class MonoScript;

struct QuaternionCurve
{
    CoreString path;
    AnimationCurveQuat curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    CoreString path;
    AnimationCurveVec3 curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    CoreString path;
    CoreString attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    CoreString path;
    CoreString attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};

    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// A list grows in place when its capacity is exactly the stored count;
// otherwise a list of exactly that count (kept records copied, new ones
// default) is built and swapped in, so it holds no capacity beyond it.
template <class T>
void ResizeCurveRecordList(dynamic_array<T>& list, size_t count)
{
    if (count == list.size())
        return;
    if (count > list.size() && list.capacity() == count)
    {
        list.resize_initialized(count);
        return;
    }
    dynamic_array<T> exact(list.get_memory_label());
    exact.reserve(count);
    for (size_t i = 0; i < count && i < list.size(); ++i)
        exact.push_back(list[i]);
    exact.resize_initialized(count);
    list.swap(exact);
}

template <class T>
struct CurveRecordListTraits
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef T value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(dynamic_array<T>& c, size_t n) { ResizeCurveRecordList(c, n); }
};

template <>
struct SerializeTraits<dynamic_array<QuaternionCurve>> : CurveRecordListTraits<QuaternionCurve>
{
};
template <>
struct SerializeTraits<dynamic_array<Vector3Curve>> : CurveRecordListTraits<Vector3Curve>
{
};
template <>
struct SerializeTraits<dynamic_array<FloatCurve>> : CurveRecordListTraits<FloatCurve>
{
};
template <>
struct SerializeTraits<dynamic_array<PPtrCurve>> : CurveRecordListTraits<PPtrCurve>
{
};
