/*
 * Gives script code and C++ a few small runtime helpers and publishes them in the script image.
 * The upper half holds the method bodies. The Register functions below bind those bodies and their
 * fields to script-side names, so a renamed member or changed signature must be followed there.
 * The stack and the attribute keep state per object, while the float limits are shared statics
 * that registration fills.
 */
#include "engine-api/EngineInternal.h"

#include "engine-api/Attributes.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngineInternal
{
namespace
{
// Constructors bound through Method under the name .ctor carry these flags themselves; the
// special-name pair is what marks a method as a constructor in the metadata.
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
} // namespace

void FloatLimits::StaticInitialize()
{
    // Built from bits, not arithmetic, so a processor mode that flushes tiny results to zero
    // cannot alter it: exponent field 1 and fraction 0 give 2^-126, about 1.18e-38.
    MinNormal = std::bit_cast<float>(0x00800000u);
    MinDenormal = std::bit_cast<float>(0x00000001u);
    FlushToZero = true;
}

ObjectStack* ObjectStack::New()
{
    return script::New<ObjectStack>();
}

// Amortised constant time: storage grows only when full, from nothing to 16 slots, then 32, 64 and
// so on.
void ObjectStack::Push(script::Object* value)
{
    if (_size == _array.Length())
    {
        auto grown = script::ArrayOf<script::Object*>::New(_size == 0 ? 16 : 2 * _size);
        for (int32_t i = 0; i < _size; ++i)
            grown[i] = _array[i];
        _array = grown;
    }
    _array[_size++] = value;
}

script::Object* ObjectStack::Pop()
{
    if (_size == 0)
        script::RaiseInvalidOperation("Stack empty.");
    script::Object* top = _array[--_size];
    _array[_size] = nullptr; // the collector must not keep it
    return top;
}

script::Object* ObjectStack::Peek()
{
    if (_size == 0)
        script::RaiseInvalidOperation("Stack empty.");
    return _array[_size - 1];
}

// Keeps the storage for later pushes. Only the first _size slots need clearing, because Pop has
// already nulled the ones above.
void ObjectStack::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        _array[i] = nullptr;
    _size = 0;
}

void ReturnTypeRuleAttribute::ConstructRule(ReturnTypeRules rule)
{
    _rule = script::EnumName(rule);
}

ReturnTypeRuleAttribute* ReturnTypeRuleAttribute::New(ReturnTypeRules rule)
{
    auto* a = script::New<ReturnTypeRuleAttribute>();
    a->ConstructRule(rule);
    return a;
}

// The runtime call takes the delegate class first and the method last, so the arguments change
// places here.
script::Delegate* DelegateUtility::CreateDelegate(script::Method* method, script::Object* type, script::Object* target)
{
    return script::DelegateCreate(script::ClassFromSystemType(type), target, method);
}

script::Delegate* DelegateUtility::CreateDelegate(script::Method* method, script::Object* type)
{
    return CreateDelegate(method, type, nullptr);
}

script::Method* DelegateUtility::GetMethod(script::Delegate* d)
{
    if (d == nullptr)
        script::RaiseNullReference("");
    return d->m_Method;
}

void RegisterFloatLimits(script::ImageBuilder& image)
{
    // Fills the values at registration, before the static constructor bound below has run. Running
    // it twice is harmless, since it only stores constants.
    FloatLimits::StaticInitialize();
    constexpr uint32_t kPublicStatic = script::kFieldPublic | script::kFieldStatic | script::kFieldInitOnly;
    image.Class<FloatLimits>("ZazavEngineInternal", "FloatLimits")
        .Sealed()
        .Static("MinNormal", &FloatLimits::MinNormal, kPublicStatic)
        .Static("MinDenormal", &FloatLimits::MinDenormal, kPublicStatic)
        .Static("FlushToZero", &FloatLimits::FlushToZero, kPublicStatic)
        .StaticConstructor(&FloatLimits::StaticInitialize);
}

void RegisterObjectStack(script::ImageBuilder& image)
{
    using S = ObjectStack;
    image.Class<ObjectStack>("ZazavEngineInternal", "ObjectStack")
        .Field("_array", &S::_array, script::kFieldPrivate)
        .Field("_size", &S::_size, script::kFieldPrivate)
        .Property("Count", &S::get_Count)
        .Method("Push", &S::Push)
        .Method("Pop", &S::Pop)
        .Method("Peek", &S::Peek)
        .Method("Clear", &S::Clear);
}

void RegisterReturnTypeRules(script::ImageBuilder& image)
{
    image.Enum<ReturnTypeRules>("ZazavEngineInternal", "ReturnTypeRules")
        .Constant("TypeReferencedByFirstArgument", 0)
        .Constant("TypeReferencedBySecondArgument", 1)
        .Constant("ArrayOfTypeReferencedByFirstArgument", 2)
        .Constant("TypeOfFirstArgument", 3);
}

void RegisterReturnTypeRuleAttribute(script::ImageBuilder& image)
{
    using A = ReturnTypeRuleAttribute;
    // The two .ctor entries differ only in parameter type, and both end in _rule, which ToString
    // returns.
    image.Class<ReturnTypeRuleAttribute>("ZazavEngineInternal", "ReturnTypeRuleAttribute")
        .Parent(ZazavEngine::AttributeBaseClass())
        .Field("_rule", &A::_rule, script::kFieldPrivate | script::kFieldInitOnly)
        .Method(".ctor", &A::ConstructRule, kCtor)
        .Method(".ctor", &A::ConstructText, kCtor)
        .VirtualMethod("ToString", &A::ToString);
}

void RegisterDelegateUtility(script::ImageBuilder& image)
{
    // Its members take runtime method records: C++ callers only.
    image.Class<DelegateUtility>("ZazavEngineInternal", "DelegateUtility").Sealed();
}
} // namespace ZazavEngineInternal
