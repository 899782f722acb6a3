/*
 * Implements the raycast record's validity test, reset and text form, and registers it as a script
 * value type. Validity rests on two references, the raycaster and the object hit, and the text
 * form relies on it before reading from the raycaster.
 */
#include "engine-api/UI/RaycastResult.h"

#include <cstdlib>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/EventText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
bool RaycastResult::get_isValid() const
{
    // Engine inequality treats a destroyed object as null, so a record that was valid can turn
    // invalid later without being written to.
    return Object::op_Inequality(module, nullptr) && Object::op_Inequality(m_GameObject, nullptr);
}

void RaycastResult::Clear()
{
    m_GameObject = nullptr;
    module = nullptr;
    distance = 0;
    index = 0;
    depth = 0;
    sortingLayer = 0;
    sortingOrder = 0;
    worldPosition = Vector3{0, 0, 0};
    // A cleared record's normal points up, unlike a value-initialised record, whose normal is
    // zero. Compare against the right one when testing for an unset normal.
    worldNormal = Vector3{0, 1, 0};
    screenPosition = Vector2{0, 0};
}

script::String* RaycastResult::ToString() const
{
    // This check must stay first: the priority lines below call through module, which may be null
    // or destroyed in an invalid record.
    if (!get_isValid())
        return script::StringNew("");
    std::string text;
    text += "Name: " + event_text::Of(m_GameObject) + "\n";
    text += "module: " + event_text::Of(module) + "\n";
    // The two floats, distance and index, go through the event text helper, while the integers use
    // std::to_string.
    text += "distance: " + event_text::Number(distance) + "\n";
    text += "index: " + event_text::Number(index) + "\n";
    text += "depth: " + std::to_string(depth) + "\n";
    text += "worldNormal: " + event_text::Of(worldNormal.ToString()) + "\n";
    text += "worldPosition: " + event_text::Of(worldPosition.ToString()) + "\n";
    text += "screenPosition: " + event_text::Of(screenPosition.ToString()) + "\n";
    text += "module.sortOrderPriority: " + std::to_string(module->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + std::to_string(module->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + std::to_string(sortingLayer) + "\n";
    text += "sortingOrder: " + std::to_string(sortingOrder);
    return script::StringNew(text.c_str());
}

void RegisterRaycastResult(script::ImageBuilder& image)
{
    using R = RaycastResult;
    // The object hit is a private field, reached by scripts through the gameObject property; the
    // other fields use the default flags.
    image.ValueType<R>("ZazavEngine.EventSystems", "RaycastResult")
        .Field("m_GameObject", &R::m_GameObject, script::kFieldPrivate)
        .Field("module", &R::module)
        .Field("distance", &R::distance)
        .Field("index", &R::index)
        .Field("depth", &R::depth)
        .Field("sortingLayer", &R::sortingLayer)
        .Field("sortingOrder", &R::sortingOrder)
        .Field("worldPosition", &R::worldPosition)
        .Field("worldNormal", &R::worldNormal)
        .Field("screenPosition", &R::screenPosition)
        .Property("gameObject", &R::get_gameObject, &R::set_gameObject)
        .Property("isValid", &R::get_isValid)
        .Method("Clear", &R::Clear)
        .Method("ToString", &R::ToString);
}
} // namespace ZazavEngine::EventSystems
