/*
 * Registers the tracker as a value type with Add and Clear, so scripts can still call them
 * although both do nothing.
 */
#include "engine-api/UI/DrivenRectTransformTracker.h"

#include "engine-api/Object.h"
#include "engine-api/RectTransform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterDrivenRectTransformTracker(script::ImageBuilder& image)
{
    using D = DrivenRectTransformTracker;
    image.ValueType<D>("ZazavEngine", "DrivenRectTransformTracker").Method("Add", &D::Add).Method("Clear", &D::Clear);
}
} // namespace ZazavEngine
