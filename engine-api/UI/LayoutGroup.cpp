#include "engine-api/UI/LayoutGroup.h"

#include "engine-api/Attributes.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/ComponentMenus.h"
#include "engine-api/UI/LayoutInternal.h"
#include "engine-api/UI/LayoutRebuilder.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
using namespace layout_internal;

void LayoutGroup::Construct()
{
    if (m_Padding == nullptr)
    {
        m_Padding = script::New<RectOffset>();
        m_Padding->Construct();
    }
    if (m_RectChildren == nullptr)
        m_RectChildren = script::List<RectTransform*>::New();
}

bool LayoutGroup::SameOffset(RectOffset* a, RectOffset* b)
{
    return (a == nullptr && b == nullptr) || (a != nullptr && a->Equals(b));
}

RectTransform* LayoutGroup::get_rectTransform()
{
    if (Object::op_Equality(m_Rect, nullptr))
        m_Rect = AsRectTransform(get_transform());
    return m_Rect;
}

int32_t LayoutGroup::PaddingLeft()
{
    return m_Padding != nullptr ? m_Padding->get_left() : 0;
}

int32_t LayoutGroup::PaddingTop()
{
    return m_Padding != nullptr ? m_Padding->get_top() : 0;
}

float LayoutGroup::PaddingSum(int32_t axis)
{
    if (m_Padding == nullptr)
        return 0;
    return axis == 0 ? float(m_Padding->get_left()) + float(m_Padding->get_right())
                     : float(m_Padding->get_top()) + float(m_Padding->get_bottom());
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    if (m_RectChildren == nullptr)
        m_RectChildren = script::List<RectTransform*>::New();
    m_RectChildren->Clear();
    RectTransform* rect = get_rectTransform();
    const int32_t n = rect != nullptr ? rect->get_childCount() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* child = AsRectTransform(rect->GetChild(i));
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // Disabled ignorers still count: their flag is read whatever their state.
        PooledComponents components(child);
        bool anyIgnorer = false, anyTakingPart = false;
        for (int32_t c = 0; c < components.Count(); ++c)
            if (auto* ignorer = dynamic_cast<ILayoutIgnorer*>(components.At(c)))
            {
                anyIgnorer = true;
                if (!ignorer->get_ignoreLayout())
                {
                    anyTakingPart = true;
                    break;
                }
            }
        if (!anyIgnorer || anyTakingPart)
            m_RectChildren->Add(child);
    }
    m_Tracker.Clear();
}

float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + PaddingSum(axis);
    RectTransform* rect = get_rectTransform();
    const Rect r = rect != nullptr ? rect->get_rect() : Rect{0, 0, 0, 0};
    const float available = axis == 0 ? r.m_Width : r.m_Height;
    const float surplus = available - requiredSpace;
    return float(axis == 0 ? PaddingLeft() : PaddingTop()) + surplus * GetAlignmentOnAxis(axis);
}

float LayoutGroup::GetAlignmentOnAxis(int32_t axis)
{
    const int32_t v = int32_t(m_ChildAlignment);
    return axis == 0 ? float(v % 3) * 0.5f : float(v / 3) * 0.5f;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMinSize.set_Item(axis, totalMin);
    m_TotalPreferredSize.set_Item(axis, totalPreferred);
    m_TotalFlexibleSize.set_Item(axis, totalFlexible);
}

namespace
{
// Anchors, the anchored position on the axis and, with a size, the size.
constexpr int32_t kDrivenAnchors = 0x0F00; // anchor min and max, x and y
constexpr int32_t kDrivenPositionX = 0x2, kDrivenPositionY = 0x4;
constexpr int32_t kDrivenSizeX = 0x1000, kDrivenSizeY = 0x2000;
} // namespace

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos)
{
    if (Object::op_Equality(rect, nullptr))
        return;
    m_Tracker.Add(this, rect, kDrivenAnchors | (axis == 0 ? kDrivenPositionX : kDrivenPositionY));
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                        rect->get_sizeDelta().get_Item(axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    if (Object::op_Equality(rect, nullptr))
        return;
    m_Tracker.Add(this, rect,
                  kDrivenAnchors | (axis == 0 ? kDrivenPositionX | kDrivenSizeX : kDrivenPositionY | kDrivenSizeY));
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

bool LayoutGroup::get_isRootLayoutGroup()
{
    RectTransform* rect = get_rectTransform();
    Transform* parent = rect != nullptr ? rect->get_parent() : get_transform()->get_parent();
    if (Object::op_Equality(parent, nullptr))
        return true;
    return !HasComponent<ILayoutGroup>(parent, false);
}

void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    if (get_isRootLayoutGroup())
        SetDirty();
}

void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    if (CanvasUpdateRegistry::IsRebuildingLayout())
        StartCoroutine(DelayedSetDirty(get_rectTransform()));
    else
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

script::IEnumerator LayoutGroup::DelayedSetDirty(RectTransform* rectTransform)
{
    co_yield nullptr;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform);
}

void RegisterTextAnchor(script::ImageBuilder& image)
{
    image.Enum<TextAnchor>("ZazavEngine", "TextAnchor")
        .Constant("UpperLeft", 0)
        .Constant("UpperCenter", 1)
        .Constant("UpperRight", 2)
        .Constant("MiddleLeft", 3)
        .Constant("MiddleCenter", 4)
        .Constant("MiddleRight", 5)
        .Constant("LowerLeft", 6)
        .Constant("LowerCenter", 7)
        .Constant("LowerRight", 8);
}

void RegisterLayoutGroup(script::ImageBuilder& image)
{
    using G = LayoutGroup;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<G>("ZazavEngine.UI", "LayoutGroup")
        .Parent<UIBehaviour>()
        .Abstract()
        .Implements<ILayoutElement>()
        .Implements<ILayoutController>()
        .Implements<ILayoutGroup>()
        .Attribute<RequireComponent>(&NewRequireRectTransform)
        .Field("m_Padding", &G::m_Padding, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_ChildAlignment", &G::m_ChildAlignment, script::kFieldFamily)
        .Attribute<SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>(
            []() -> script::Object* { return FormerlySerializedAsAttribute::New("m_Alignment"); })
        .Field("m_Rect", &G::m_Rect, kRuntime)
        .Field("m_Tracker", &G::m_Tracker, script::kFieldFamily | script::kFieldNotSerialized)
        .Field("m_TotalMinSize", &G::m_TotalMinSize, kRuntime)
        .Field("m_TotalPreferredSize", &G::m_TotalPreferredSize, kRuntime)
        .Field("m_TotalFlexibleSize", &G::m_TotalFlexibleSize, kRuntime)
        .Field("m_RectChildren", &G::m_RectChildren, kRuntime)
        .Constructor(&G::Construct)
        .Property("padding", &G::get_padding, &G::set_padding)
        .Property("childAlignment", &G::get_childAlignment, &G::set_childAlignment)
        .Property("rectTransform", &G::get_rectTransform)
        .Property("rectChildren", &G::get_rectChildren)
        .Property("minWidth", &G::get_minWidth)
        .Property("preferredWidth", &G::get_preferredWidth)
        .Property("flexibleWidth", &G::get_flexibleWidth)
        .Property("minHeight", &G::get_minHeight)
        .Property("preferredHeight", &G::get_preferredHeight)
        .Property("flexibleHeight", &G::get_flexibleHeight)
        .Property("layoutPriority", &G::get_layoutPriority)
        .Property("isRootLayoutGroup", &G::get_isRootLayoutGroup)
        .VirtualMethod("CalculateLayoutInputHorizontal", &G::CalculateLayoutInputHorizontal)
        .Method("GetTotalMinSize", &G::GetTotalMinSize, kHook)
        .Method("GetTotalPreferredSize", &G::GetTotalPreferredSize, kHook)
        .Method("GetTotalFlexibleSize", &G::GetTotalFlexibleSize, kHook)
        .Method("GetStartOffset", &G::GetStartOffset, kHook)
        .Method("GetAlignmentOnAxis", &G::GetAlignmentOnAxis, kHook)
        .Method("SetLayoutInputForAxis", &G::SetLayoutInputForAxis, kHook)
        .Method("SetChildAlongAxis", static_cast<void (G::*)(RectTransform*, int32_t, float)>(&G::SetChildAlongAxis),
                kHook)
        .Method("SetChildAlongAxis",
                static_cast<void (G::*)(RectTransform*, int32_t, float, float)>(&G::SetChildAlongAxis), kHook)
        .Method("SetDirty", &G::SetDirty, kHook)
        .VirtualMethod("OnEnable", &G::OnEnable, kHook)
        .VirtualMethod("OnDisable", &G::OnDisable, kHook)
        .VirtualMethod("OnDidApplyAnimationProperties", &G::OnDidApplyAnimationProperties, kHook)
        .VirtualMethod("OnRectTransformDimensionsChange", &G::OnRectTransformDimensionsChange, kHook)
        .VirtualMethod("OnTransformChildrenChanged", &G::OnTransformChildrenChanged, kHook)
        .Method("DelayedSetDirty", &G::DelayedSetDirty, script::kMethodPrivate | script::kMethodHideBySig);
}
} // namespace ZazavEngine::UI
