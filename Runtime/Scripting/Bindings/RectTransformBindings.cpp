// Native side of ZazavEngine.RectTransform's layout properties. Vector2 and
// Rect cross by address in their managed layouts (two and four floats).
//
// A setter stores and lays out again only when the value differs from the
// stored one by more than a few units in the last place, so a value that
// went through a float round trip costs no layout pass and no message.

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

static_assert(sizeof(Vector2f) == 8 && sizeof(UI::Rectf) == 16, "the managed value layouts");

namespace
{
constexpr int32_t kMaxUlps = 10;

// Same sign: equal within kMaxUlps of their bit patterns; opposite signs:
// only when equal as floats (0 and -0).
bool NearlyEqual(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    if ((ia < 0) != (ib < 0))
        return a == b;
    const int64_t d = int64_t(ia) - int64_t(ib);
    return d <= kMaxUlps && d >= -kMaxUlps;
}

UI::RectTransform& Self(ScriptingObjectPtr self)
{
    return *ManagedObjectToNative<UI::RectTransform>(self);
}

void SetIfChanged(UI::RectTransform& t, const Vector2f& (UI::RectTransform::*get)() const,
                  void (UI::RectTransform::*set)(const Vector2f&), const Vector2f* value)
{
    const Vector2f& stored = (t.*get)();
    if (NearlyEqual(stored.x, value->x) && NearlyEqual(stored.y, value->y))
        return;
    (t.*set)(*value);
}

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, UI::Rectf* out)
{
    *out = Self(self).GetRect();
}

#define ZZ_RECT_VALUE(Name, Getter, Setter)                                                                            \
    void RectTransform_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector2f* out)                                     \
    {                                                                                                                  \
        *out = Self(self).Getter();                                                                                    \
    }                                                                                                                  \
    void RectTransform_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector2f* value)                             \
    {                                                                                                                  \
        SetIfChanged(Self(self), &UI::RectTransform::Getter, &UI::RectTransform::Setter, value);                      \
    }
ZZ_RECT_VALUE(anchorMin, GetAnchorMin, SetAnchorMin)
ZZ_RECT_VALUE(anchorMax, GetAnchorMax, SetAnchorMax)
ZZ_RECT_VALUE(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
ZZ_RECT_VALUE(sizeDelta, GetSizeDelta, SetSizeDelta)
ZZ_RECT_VALUE(pivot, GetPivot, SetPivot)
#undef ZZ_RECT_VALUE
} // namespace

#define ZZ_RECTTRANSFORM_BINDINGS(ROW)                                                                                 \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_rect", RectTransform_INTERNAL_get_rect)                               \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_anchorMin", RectTransform_INTERNAL_get_anchorMin)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_set_anchorMin", RectTransform_INTERNAL_set_anchorMin)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_anchorMax", RectTransform_INTERNAL_get_anchorMax)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_set_anchorMax", RectTransform_INTERNAL_set_anchorMax)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_anchoredPosition", RectTransform_INTERNAL_get_anchoredPosition)       \
    ROW("ZazavEngine.RectTransform::INTERNAL_set_anchoredPosition", RectTransform_INTERNAL_set_anchoredPosition)       \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_sizeDelta", RectTransform_INTERNAL_get_sizeDelta)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_set_sizeDelta", RectTransform_INTERNAL_set_sizeDelta)                     \
    ROW("ZazavEngine.RectTransform::INTERNAL_get_pivot", RectTransform_INTERNAL_get_pivot)                             \
    ROW("ZazavEngine.RectTransform::INTERNAL_set_pivot", RectTransform_INTERNAL_set_pivot)

ZZ_DEFINE_BINDING_TABLE(GetRectTransformBindings, ZZ_RECTTRANSFORM_BINDINGS)
