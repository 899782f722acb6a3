#include "engine-api/UI/LayoutElement.h"

#include "engine-api/Attributes.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/UI/ComponentMenus.h"
#include "engine-api/UI/LayoutInternal.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "engine-api/UI/SetPropertyUtility.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
void LayoutElement::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(layout_internal::AsRectTransform(get_transform()));
}

#define ZZ_LAYOUT_ELEMENT_SETTER(Type, name, field)                                                                    \
    void LayoutElement::set_##name(Type value)                                                                         \
    {                                                                                                                  \
        if (SetPropertyUtility::SetStruct(field, value))                                                               \
            SetDirty();                                                                                                \
    }
ZZ_LAYOUT_ELEMENT_SETTER(bool, ignoreLayout, m_IgnoreLayout)
ZZ_LAYOUT_ELEMENT_SETTER(float, minWidth, m_MinWidth)
ZZ_LAYOUT_ELEMENT_SETTER(float, minHeight, m_MinHeight)
ZZ_LAYOUT_ELEMENT_SETTER(float, preferredWidth, m_PreferredWidth)
ZZ_LAYOUT_ELEMENT_SETTER(float, preferredHeight, m_PreferredHeight)
ZZ_LAYOUT_ELEMENT_SETTER(float, flexibleWidth, m_FlexibleWidth)
ZZ_LAYOUT_ELEMENT_SETTER(float, flexibleHeight, m_FlexibleHeight)
#undef ZZ_LAYOUT_ELEMENT_SETTER

void RegisterLayoutElement(script::ImageBuilder& image)
{
    using L = LayoutElement;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<L>("ZazavEngine.UI", "LayoutElement")
        .Parent<UIBehaviour>()
        .Implements<ILayoutElement>()
        .Implements<ILayoutIgnorer>()
        .Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(L::kMenuPath, L::kMenuOrder); })
        .Attribute<RequireComponent>(&NewRequireRectTransform)
        .Field("m_IgnoreLayout", &L::m_IgnoreLayout, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MinWidth", &L::m_MinWidth, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MinHeight", &L::m_MinHeight, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_PreferredWidth", &L::m_PreferredWidth, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_PreferredHeight", &L::m_PreferredHeight, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_FlexibleWidth", &L::m_FlexibleWidth, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_FlexibleHeight", &L::m_FlexibleHeight, script::kFieldPrivate)
        .Attribute<SerializeField>()
        .VirtualMethod("OnEnable", &L::OnEnable, kHook)
        .VirtualMethod("OnDisable", &L::OnDisable, kHook)
        .VirtualMethod("OnTransformParentChanged", &L::OnTransformParentChanged, kHook)
        .VirtualMethod("OnBeforeTransformParentChanged", &L::OnBeforeTransformParentChanged, kHook)
        .VirtualMethod("OnDidApplyAnimationProperties", &L::OnDidApplyAnimationProperties, kHook)
        .Property("ignoreLayout", &L::get_ignoreLayout, &L::set_ignoreLayout)
        .Property("minWidth", &L::get_minWidth, &L::set_minWidth)
        .Property("minHeight", &L::get_minHeight, &L::set_minHeight)
        .Property("preferredWidth", &L::get_preferredWidth, &L::set_preferredWidth)
        .Property("preferredHeight", &L::get_preferredHeight, &L::set_preferredHeight)
        .Property("flexibleWidth", &L::get_flexibleWidth, &L::set_flexibleWidth)
        .Property("flexibleHeight", &L::get_flexibleHeight, &L::set_flexibleHeight)
        .Property("layoutPriority", &L::get_layoutPriority)
        .VirtualMethod("CalculateLayoutInputHorizontal", &L::CalculateLayoutInputHorizontal)
        .VirtualMethod("CalculateLayoutInputVertical", &L::CalculateLayoutInputVertical)
        .Method("SetDirty", &L::SetDirty, script::kMethodFamily | script::kMethodHideBySig);
}
} // namespace ZazavEngine::UI
