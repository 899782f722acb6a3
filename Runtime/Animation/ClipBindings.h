#pragma once

// The records a clip's serialized form ends with, after its muscle clip: the
// binding constant (one generic binding per animated value and the object
// references of its object-reference curves) and the animation events.

#include <cstdint>

#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Strings/CoreString.h"

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;


struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

struct AnimationEvent
{
    float time = 0.0f;
    CoreString functionName;
    CoreString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set by the code that fires the event, before each call; not stored.
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

typedef dynamic_array<AnimationEvent> AnimationEventList;

// Read event lists are rebuilt whenever their capacity differs from the
// stored count, so they hold exactly that many.
template <>
struct SerializeTraits<dynamic_array<AnimationEvent>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef AnimationEvent value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(dynamic_array<AnimationEvent>& list, size_t count)
    {
        if (list.capacity() == count)
        {
            list.resize_initialized(count);
            return;
        }
        dynamic_array<AnimationEvent> exact(list.get_memory_label());
        exact.reserve(count);
        for (size_t i = 0; i < count && i < list.size(); ++i)
            exact.push_back(list[i]);
        exact.resize_initialized(count);
        list.swap(exact);
    }
};
