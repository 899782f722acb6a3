/*
 * Builds the menu and required-component attribute objects, with a new object made on each call.
 */
#include "engine-api/UI/ComponentMenus.h"

#include "engine-api/Attributes.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/RectTransform.h"
#include "engine-api/TypedObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
script::Object* NewComponentMenu(const char* path, int32_t order)
{
    auto* menu = script::New<ComponentMenuAttribute>();
    // The attribute is a managed object, so the C string path is turned into a managed string
    // first.
    menu->Construct(script::StringNew(path), order);
    return menu;
}

script::Object* NewRequireRectTransform()
{
    return RequireComponent::New(engine_api::TypeOfArgument<RectTransform>());
}
} // namespace ZazavEngine::UI
