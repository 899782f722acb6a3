#pragma once

// Small classes of the ZazavEngineInternal namespace: delegate creation from
// reflected methods (event calls), float limits (the scalar epsilon), an
// object stack (GUI scroll-view state) and the return-type rule attribute.
// None of them calls the engine.

#include <bit>
#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngineInternal
{
class FloatLimits : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // Set again, in this order, by the class's static initialisation.
    static inline float MinNormal = std::bit_cast<float>(0x00800000u);
    static inline float MinDenormal = std::bit_cast<float>(0x00000001u);
    // A constant, not measured: the scalar epsilon is MinNormal everywhere.
    static inline bool FlushToZero = true;

    static void StaticInitialize();
};

// A last-in-first-out stack of object references.
class ObjectStack : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    script::ArrayOf<script::Object*> _array;
    int32_t _size = 0;

    static ObjectStack* New();
    int32_t get_Count() const { return _size; }
    void Push(script::Object* value);
    // InvalidOperationException "Stack empty." when empty.
    script::Object* Pop();
    script::Object* Peek();
    void Clear();
};

// How a method's return type follows from its arguments (read through
// reflection only).
enum class ReturnTypeRules : int32_t
{
    TypeReferencedByFirstArgument = 0,
    TypeReferencedBySecondArgument = 1,
    ArrayOfTypeReferencedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};

class ReturnTypeRuleAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    script::String* _rule = nullptr;

    // The text form of the rule's enumeration value.
    void ConstructRule(ReturnTypeRules rule);
    void ConstructText(script::String* rule) { _rule = rule; }
    static ReturnTypeRuleAttribute* New(ReturnTypeRules rule);
    script::String* ToString() override { return _rule; }
};

class DelegateUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // type: a System.Type of a delegate class. The runtime's argument error
    // when the method does not fit it.
    static script::Delegate* CreateDelegate(script::Method* method, script::Object* type, script::Object* target);
    static script::Delegate* CreateDelegate(script::Method* method, script::Object* type);
    // NullReferenceException for a null delegate.
    static script::Method* GetMethod(script::Delegate* d);
};

void RegisterFloatLimits(script::ImageBuilder& image);
void RegisterObjectStack(script::ImageBuilder& image);
void RegisterReturnTypeRules(script::ImageBuilder& image);
void RegisterReturnTypeRuleAttribute(script::ImageBuilder& image);
void RegisterDelegateUtility(script::ImageBuilder& image);
} // namespace ZazavEngineInternal
