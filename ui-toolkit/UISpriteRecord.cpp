/*
 * Fills, copies and converts sprite records measured in whole pixels. Sprites kept in the older
 * rectangle form pass through ToRecord, which makes a fresh record and rounds floating-point edges
 * and fractions into it. The copy methods work on records that already exist and raise a null
 * reference when the source is null. The registration functions tie the member names to the script
 * runtime.
 */
#include "ui-toolkit/UISpriteRecord.h"

#include <algorithm>
#include <cmath>

namespace zz::ui
{
UISpriteRecord* UISpriteRecord::New()
{
    UISpriteRecord* r = script::New<UISpriteRecord>();
    r->name = script::StringNew(kDefaultName);
    return r;
}

void UISpriteRecord::SetRect(int32_t px, int32_t py, int32_t w, int32_t h)
{
    x = px, y = py, width = w, height = h;
}

void UISpriteRecord::SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    borderLeft = left, borderBottom = bottom, borderRight = right, borderTop = top;
}

void UISpriteRecord::SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    paddingLeft = left, paddingBottom = bottom, paddingRight = right, paddingTop = top;
}

void UISpriteRecord::CopyFrom(UISpriteRecord* o)
{
    if (o == nullptr)
        script::RaiseNullReference(nullptr);
    // Copies the pointer, so both records then refer to one string object.
    name = o->name;
    SetRect(o->x, o->y, o->width, o->height);
    CopyBorderFrom(o);
    paddingLeft = o->paddingLeft, paddingRight = o->paddingRight;
    paddingTop = o->paddingTop, paddingBottom = o->paddingBottom;
}

// Leaves name, rectangle and padding as they are; CopyFrom uses it for the border part of a full
// copy.
void UISpriteRecord::CopyBorderFrom(UISpriteRecord* o)
{
    if (o == nullptr)
        script::RaiseNullReference(nullptr);
    borderLeft = o->borderLeft, borderRight = o->borderRight;
    borderTop = o->borderTop, borderBottom = o->borderBottom;
}

void UISpriteRecord::RegisterMembers(script::ClassBuilder& b)
{
    using R = UISpriteRecord;
    // Listed in the order the fields are declared, the order the atlas data depends on.
    b.Field("name", &R::name)
        .Field("x", &R::x)
        .Field("y", &R::y)
        .Field("width", &R::width)
        .Field("height", &R::height)
        .Field("borderLeft", &R::borderLeft)
        .Field("borderRight", &R::borderRight)
        .Field("borderTop", &R::borderTop)
        .Field("borderBottom", &R::borderBottom)
        .Field("paddingLeft", &R::paddingLeft)
        .Field("paddingRight", &R::paddingRight)
        .Field("paddingTop", &R::paddingTop)
        .Field("paddingBottom", &R::paddingBottom)
        .Method("SetRect", &R::SetRect)
        .Method("SetBorder", &R::SetBorder)
        .Method("SetPadding", &R::SetPadding)
        .Method("CopyFrom", &R::CopyFrom)
        .Method("CopyBorderFrom", &R::CopyBorderFrom)
        .Property("hasBorder", &R::hasBorder)
        .Property("hasPadding", &R::hasPadding);
}
namespace
{
// Halves to even, saturating: older data may hold anything.
int32_t Round(double v)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, and casting it to
    // an integer is undefined.
    if (!(v == v))
        return 0;
    // The clamp has to come before the cast, as casting an out-of-range double is undefined. 2.5
    // gives 2, 3.5 gives 4 and 1e12 gives 2147483647.
    return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}
} // namespace

UISpriteRecord* AtlasRectSprite::ToRecord(ZazavEngine::Rect o, ZazavEngine::Rect i) const
{
    UISpriteRecord* r = UISpriteRecord::New();
    r->name = name;
    const double w = o.get_width(), h = o.get_height();
    r->SetRect(Round(o.get_xMin()), Round(o.get_yMin()), Round(w), Round(h));
    // Fractions are taken of the unrounded size: 0.25 of a width of 40 gives 10.
    r->paddingLeft = Round(double(paddingLeft) * w);
    r->paddingRight = Round(double(paddingRight) * w);
    r->paddingBottom = Round(double(paddingBottom) * h);
    r->paddingTop = Round(double(paddingTop) * h);
    // Borders are the gaps between the two rectangles: outer x from 10 to 110 and inner x from 14
    // to 104 give left 4 and right 6. An inner edge outside the outer one gives a negative border.
    r->borderLeft = Round(double(i.get_xMin()) - o.get_xMin());
    r->borderRight = Round(double(o.get_xMax()) - i.get_xMax());
    r->borderTop = Round(double(i.get_yMin()) - o.get_yMin());
    r->borderBottom = Round(double(o.get_yMax()) - i.get_yMax());
    return r;
}

void AtlasRectSprite::RegisterMembers(script::ClassBuilder& b)
{
    using A = AtlasRectSprite;
    b.Field("name", &A::name)
        .Field("outer", &A::outer)
        .Field("inner", &A::inner)
        .Field("paddingLeft", &A::paddingLeft)
        .Field("paddingRight", &A::paddingRight)
        .Field("paddingTop", &A::paddingTop)
        .Field("paddingBottom", &A::paddingBottom);
}
} // namespace zz::ui
