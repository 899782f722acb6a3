/*
 * Answers questions about the attributes on a script class, and registers those attribute classes,
 * TextAsset and the query class itself with the script image. Three of the four queries climb from
 * the given class through its bases, looking at each step only at what that class declares. The
 * execution-order query instead makes a single lookup that includes inherited attributes. The
 * queries keep nothing between calls, so each one reads the attributes afresh.
 */
#include "engine-api/CommonClasses.h"

#include <vector>

#include "engine-api/Attributes.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
namespace
{
// The walk of the attribute queries: the class, its base, ... stopping
// before MonoBehaviour or at the root.
template <class F> void WalkTowardsMonoBehaviour(script::Class* klass, F&& visit)
{
    // MonoBehaviour itself is not visited, so attributes declared on it do not count. A class that
    // does not derive from it is followed to the root, and a null class gives no visits at all.
    // The visitor returns false to end the walk early.
    script::Class* stop = script::detail::ClassOfImpl<MonoBehaviour>();
    for (script::Class* k = klass; k != nullptr && k != stop; k = script::ClassGetParent(k))
        if (!visit(k))
            return;
}

// The false leaves inherited attributes out. The callers climb the bases themselves, so including
// them would report a base's attribute again for each class derived from it.
script::Array* Declared(script::Class* klass, script::Class* attribute)
{
    return script::ClassGetCustomAttributes(klass, attribute, false);
}
} // namespace

// Returns the marked class closest to MonoBehaviour, not the closest to the given type: for C : B
// : A : MonoBehaviour with A and C marked, the answer is A.
script::Object* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(script::Object* type)
{
    // Nearest to MonoBehaviour first.
    std::vector<script::Class*> stack;
    // The walk runs from derived to base, so the classes are collected first and then read
    // backwards: C, B, A is stored and A is tested first.
    WalkTowardsMonoBehaviour(script::ClassFromSystemType(type),
                             [&](script::Class* k)
                             {
                                 stack.push_back(k);
                                 return true;
                             });
    script::Class* attribute = script::detail::ClassOfImpl<OneComponentPerObject>();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (script::ArrayLength(Declared(*it, attribute)) > 0)
            return script::ClassGetSystemType(*it);
    // No class on the way carries the attribute.
    return nullptr;
}

// The result has three forms: null when no class on the way has the attribute, an array of exactly
// three entries that may hold nulls for the simple case, and otherwise an array of just the
// non-null types. In the last form the types run from the derived class to its bases, and a type
// named twice appears twice.
script::Array* AttributeHelperEngine::GetRequiredComponents(script::Object* type)
{
    script::Class* attributeClass = script::detail::ClassOfImpl<RequiredComponents>();
    script::Class* mono = script::detail::ClassOfImpl<MonoBehaviour>();
    script::Class* typeClass = script::ClassFromName(script::GetCorlib(), "System", "Type");
    // A managed array holds the list, so the collector sees its types.
    script::Array* list = nullptr;
    // Counts the filled slots of the list, whose array length is its capacity.
    int32_t used = 0;
    // Relies on the caller having created the list already, since the capacity test reads its
    // length.
    auto append = [&](script::Object* t)
    {
        if (t == nullptr)
            return;
        if (used == script::ArrayLength(list))
        {
            // Capacity goes from 3 to 9 to 21, so most appends need no copy. The old array stays
            // in the list variable until its entries are copied.
            script::Array* bigger = script::ArrayNew(typeClass, used * 2 + 3);
            for (int32_t i = 0; i < used; ++i)
                script::ArraySetReference(bigger, i, script::ArrayGetReference(list, i));
            list = bigger;
        }
        script::ArraySetReference(list, used++, t);
    };
    script::Array* direct = nullptr;
    WalkTowardsMonoBehaviour(script::ClassFromSystemType(type),
                             [&](script::Class* k)
                             {
                                 script::Array* attributes = Declared(k, attributeClass);
                                 script::Class* base = script::ClassGetParent(k);
                                 int32_t n = script::ArrayLength(attributes);
                                 for (int32_t i = 0; i < n; ++i)
                                 {
                                     auto* a =
                                         static_cast<RequiredComponents*>(script::ArrayGetReference(attributes, i));
                                     // An empty list means that no more derived class had the
                                     // attribute. With B : A : MonoBehaviour and a single
                                     // attribute on A, this branch is taken for B too, as B added
                                     // nothing.
                                     if (list == nullptr && n == 1 && base == mono)
                                     {
                                         // One attribute right below MonoBehaviour: its three
                                         // types as they are, nulls included.
                                         direct = script::ArrayNew(typeClass, 3);
                                         script::ArraySetReference(direct, 0, a->firstType);
                                         script::ArraySetReference(direct, 1, a->secondType);
                                         script::ArraySetReference(direct, 2, a->thirdType);
                                         return false;
                                     }
                                     // Created before the types are looked at, so attributes whose
                                     // types are all null lead to an empty array and not to null.
                                     if (list == nullptr)
                                         list = script::ArrayNew(typeClass, 3);
                                     append(a->firstType);
                                     append(a->secondType);
                                     append(a->thirdType);
                                 }
                                 return true;
                             });
    // The direct array is only made while the list is still null and ends the walk, so the two are
    // never both set.
    if (direct != nullptr)
        return direct;
    if (list == nullptr)
        return nullptr;
    // Cuts off the spare capacity: four types held in an array of nine come back as an array of
    // four.
    script::Array* result = script::ArrayNew(typeClass, used);
    for (int32_t i = 0; i < used; ++i)
        script::ArraySetReference(result, i, script::ArrayGetReference(list, i));
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(script::Object* type)
{
    script::Class* attribute = script::detail::ClassOfImpl<RunInEditMode>();
    bool found = false;
    WalkTowardsMonoBehaviour(script::ClassFromSystemType(type),
                             [&](script::Class* k)
                             {
                                 // Overwritten at each class, which is fine only because the walk
                                 // stops at the first hit; going on would let an unmarked base
                                 // reset it to false.
                                 found = script::ArrayLength(Declared(k, attribute)) > 0;
                                 return !found;
                             });
    return found;
}

// Takes the order from the first attribute found on the class or its bases, and gives 0 when there
// is none, the same as an attribute whose order is 0.
int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(script::Object* type)
{
    // Checked before the class lookup, so a null type raises the null-reference error instead of
    // reaching the reflection calls.
    if (type == nullptr)
        script::RaiseNullReference(nullptr);
    script::Array* attributes = script::ClassGetCustomAttributes(
        script::ClassFromSystemType(type), script::detail::ClassOfImpl<DefaultExecutionOrder>(), true);
    if (script::ArrayLength(attributes) == 0)
        return 0;
    return static_cast<DefaultExecutionOrder*>(script::ArrayGetReference(attributes, 0))->get_order();
}

void RegisterCommonClasses(script::ImageBuilder& image)
{
    RegisterMonoBehaviour(image);
    image.Class<TextAsset>("ZazavEngine", "TextAsset")
        .Parent<Object>()
        .Property("text", &TextAsset::get_text)
        .Property("bytes", &TextAsset::get_bytes)
        .VirtualMethod("ToString", &TextAsset::ToString);

    script::Class* attribute = AttributeBaseClass();
    // The menu attribute's two constructors are registered as plain methods named .ctor, so they
    // need the special-name flags by which CLI metadata marks a constructor.
    const uint32_t ctorFlags =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // The class has no fields, because the query only asks whether the attribute is present.
    image.Class<OneComponentPerObject>("ZazavEngine", "OneComponentPerObject").Parent(attribute).Sealed();
    image.Class<RequiredComponents>("ZazavEngine", "RequiredComponents")
        .Parent(attribute)
        .Sealed()
        .Field("firstType", &RequiredComponents::firstType)
        .Field("secondType", &RequiredComponents::secondType)
        .Field("thirdType", &RequiredComponents::thirdType);
    image.Class<RunInEditMode>("ZazavEngine", "RunInEditMode").Parent(attribute).Sealed();
    // The field is private to scripts although it is public in C++; scripts read it through
    // get_order.
    image.Class<DefaultExecutionOrder>("ZazavEngine", "DefaultExecutionOrder")
        .Parent(attribute)
        .Field("order", &DefaultExecutionOrder::order, script::kFieldPrivate)
        .Method("get_order", &DefaultExecutionOrder::get_order);
    image.Class<AssemblyIsEditorAssembly>("ZazavEngine", "AssemblyIsEditorAssembly")
        .Parent(attribute)
        .Constructor(&AssemblyIsEditorAssembly::Construct);
    // Construct is overloaded, so its address alone is ambiguous; each cast names the signature
    // that is meant.
    image.Class<ComponentMenuAttribute>("ZazavEngine", "ComponentMenuAttribute")
        .Parent(attribute)
        .Field("menuPath", &ComponentMenuAttribute::menuPath, script::kFieldPrivate)
        .Field("order", &ComponentMenuAttribute::order, script::kFieldPrivate)
        .Method(".ctor",
                static_cast<void (ComponentMenuAttribute::*)(script::String*)>(&ComponentMenuAttribute::Construct),
                ctorFlags)
        .Method(
            ".ctor",
            static_cast<void (ComponentMenuAttribute::*)(script::String*, int32_t)>(&ComponentMenuAttribute::Construct),
            ctorFlags);
    // The queries are registered as private, so ordinary script code cannot call them by name.
    image.Class<AttributeHelperEngine>("ZazavEngine", "AttributeHelperEngine")
        .Sealed()
        .Method("GetParentTypeDisallowingMultipleInclusion",
                &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion, script::kMethodPrivate)
        .Method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents, script::kMethodPrivate)
        .Method("CheckIsEditorScript", &AttributeHelperEngine::CheckIsEditorScript, script::kMethodPrivate)
        .Method("GetDefaultExecutionOrderFor", &AttributeHelperEngine::GetDefaultExecutionOrderFor,
                script::kMethodPrivate);
}
} // namespace ZazavEngine
