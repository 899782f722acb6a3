/*
 * Formats a screen resolution as text and registers the Resolution value type with its three
 * private fields and the properties over them.
 */
#include "engine-api/Resolution.h"

#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::String* Resolution::ToString() const
{
    // Three slots for {0}, {1} and {2} in kTextFormat, so the order below fixes the text: width
    // 1920, height 1080 and rate 60 give 1920 x 1080 @ 60Hz.
    auto args = script::ArrayOf<script::Object*>::New(3);
    args[0] = script::Box(script::ClassOf<int32_t>(), &m_Width);
    args[1] = script::Box(script::ClassOf<int32_t>(), &m_Height);
    args[2] = script::Box(script::ClassOf<int32_t>(), &m_RefreshRate);
    return ZazavString::Format(kTextFormat, args);
}

void RegisterResolution(script::ImageBuilder& image)
{
    using R = Resolution;
    image.ValueType<Resolution>("ZazavEngine", "Resolution")
        .Field("m_Width", &R::m_Width, script::kFieldPrivate)
        .Field("m_Height", &R::m_Height, script::kFieldPrivate)
        .Field("m_RefreshRate", &R::m_RefreshRate, script::kFieldPrivate)
        .Property("width", &R::get_width, &R::set_width)
        .Property("height", &R::get_height, &R::set_height)
        .Property("refreshRate", &R::get_refreshRate, &R::set_refreshRate)
        .VirtualMethod("ToString", &R::ToString);
}
} // namespace ZazavEngine
