/*
 * Builds managed arrays of wrappers, tests for MonoBehaviour types and registers the empty module
 * callbacks of the bindings.
 */
#include "Runtime/Scripting/BindingFrame.h"

#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
enum : int32_t
{
    kMonoBehaviourPersistentID = 114,
};
} // namespace

ScriptingArrayPtr ScriptingArrayOfWrappers(ScriptingClassPtr elementClass, Object* const* objects, size_t count)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, 8, int64_t(count));
    // A null object, or one whose type has no managed class, leaves a null element, so positions
    // still match the input.
    for (size_t i = 0; i < count; ++i)
        ScriptingArraySetElement(array, int32_t(i), ScriptingWrapperOf(objects[i]));
    return array;
}

bool IsMonoBehaviourObject(const Object* object)
{
    const TypeIndexRange* range = GetTypeIndexRangeByPersistentID(kMonoBehaviourPersistentID);
    // With typeIndex 40 and typeIndexCount 3, indices 40 to 42 pass and 43 fails. A null object
    // gives false.
    return object != nullptr && range != nullptr &&
           object->GetRuntimeTypeIndex() - range->typeIndex < range->typeIndexCount;
}

namespace
{
void NoModuleStep() {}
} // namespace

void RegisterBindingFrameModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.registerModuleClasses.Register(&NoModuleStep);
    registry.initializeModule.Register(&NoModuleStep);
    registry.cleanupModule.Register(&NoModuleStep);
}
