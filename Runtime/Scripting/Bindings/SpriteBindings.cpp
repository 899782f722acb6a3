// Native side of ZazavEngine.Sprite (rectangles, border, pixels per unit,
// textures, packing), SpriteRenderer's sprite assignment, the sliced-sprite
// queries of ZazavEngine.Sprites.DataUtility and the sorting-layer query of
// ZazavEngine.SortingLayer.
//
// Rectangles and vectors cross by address with the managed field order.

#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The braces fill the managed fields by position, so this is correct only while ManagedRect
// declares x, y, width and height in that order. A reordered struct would still compile and swap
// the values.
ManagedRect ToManaged(const SpriteRect& r)
{
    return ManagedRect{r.x, r.y, r.width, r.height};
}

// The argument type picks between the two overloads. This one serves the border, the inner and
// outer UVs and the padding, and it depends on the field order of ManagedVector4 in the same way.
ManagedVector4 ToManaged(const Vector4f& v)
{
    return ManagedVector4{v.x, v.y, v.z, v.w};
}

// ---------------------------------------------------------------------------
// Sprite

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, ManagedRect* out)
{
    *out = ToManaged(ManagedObjectToNative<Sprite>(self)->m_Rect);
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    // The value is the stored member itself; no conversion is applied on the way to the script.
    return ManagedObjectToNative<Sprite>(self)->m_PixelsToUnits;
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    // The texture comes from the sprite's render data, which also supplies the alpha texture, the
    // packing state and the texture rectangle. The plain rect and the border are members of the
    // sprite itself.
    return ScriptingWrapperOf(ManagedObjectToNative<Sprite>(self)->GetRenderData().GetTexture());
}

ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    // The alpha texture is a separate entry beside the main texture in the same render data.
    return ScriptingWrapperOf(ManagedObjectToNative<Sprite>(self)->GetRenderData().GetAlphaTexture());
}

// A tightly packed sprite has no texture rectangle: its mesh follows the
// outline, so the rectangle the packer stored means nothing.
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, ManagedRect* out)
{
    // This is a reference into the sprite's own data, so the packing test and the rectangle below
    // come from the same record.
    const SpriteRenderData& rd = ManagedObjectToNative<Sprite>(self)->GetRenderData();
    // An unpacked sprite passes, and so does a rectangle-packed one; only packed without rectangle
    // packing raises. The test stands ahead of the write, so the meaningless rectangle is not
    // handed out.
    if (rd.IsPacked() && !rd.IsRectanglePacked())
        RaiseZazavException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = ToManaged(rd.textureRect);
}

ScriptingBool Sprite_get_packed(ScriptingObjectPtr self)
{
    // This is true for tight packing as well as rectangle packing, so a true answer does not
    // promise that textureRect can be read.
    return ScriptingBoolFromNative(ManagedObjectToNative<Sprite>(self)->GetRenderData().IsPacked());
}

// The four border components are copied in their stored x, y, z, w order, so their meaning is the
// one m_Border gives them.
void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, ManagedVector4* out)
{
    *out = ToManaged(ManagedObjectToNative<Sprite>(self)->m_Border);
}

// ---------------------------------------------------------------------------
// SpriteRenderer

// A null or destroyed sprite passes id 0: the renderer then shows none.
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    SpriteRenderer* renderer = ManagedObjectToNative<SpriteRenderer>(self);
    // The sprite is assigned by instance id, so its native object is not fetched here. Resolving
    // it with ManagedObjectToNative, as is done for the renderer, would bypass the route that
    // turns a null sprite into id 0.
    renderer->SetSprite(GetInstanceIDFromScriptingWrapper(sprite));
}

// ---------------------------------------------------------------------------
// Sprites.DataUtility

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, ManagedVector4* out)
{
    *out = ToManaged(ManagedObjectToNative<Sprite>(sprite)->GetInnerUV());
}

// Like the other DataUtility queries, this computes nothing itself: the sprite works out the
// value, and the binding only copies it into the managed layout.
void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, ManagedVector4* out)
{
    *out = ToManaged(ManagedObjectToNative<Sprite>(sprite)->GetOuterUV());
}

// The result has the same four-component form as the UV queries, so callers have to keep the three
// apart by method, not by type.
void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, ManagedVector4* out)
{
    *out = ToManaged(ManagedObjectToNative<Sprite>(sprite)->GetPadding());
}

void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, ManagedVector2* out)
{
    // The size has two components, so neither ToManaged overload fits and the managed vector is
    // built in place, again by field position.
    const Vector2f size = ManagedObjectToNative<Sprite>(sprite)->GetMinSize();
    *out = ManagedVector2{size.x, size.y};
}

// ---------------------------------------------------------------------------
// SortingLayer

// The layer's index in the sorting-layer list minus the default layer's; 0
// for the id 0 and for an unknown id.
int32_t SortingLayer_GetLayerValueFromID(int32_t uniqueID)
{
    // This asks only for an existing tag manager. When there is none the answer is 0, the same as
    // for an unknown id, so 0 alone does not prove that the layer exists.
    TagManager* tags = GetTagManagerIfExists();
    // Managed code passes the id as a signed number while the tag manager looks it up as unsigned.
    // The conversion keeps all 32 bits, so -1 is looked up as 4294967295 and large ids still
    // match.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(uniqueID)) : 0;
}
} // namespace

// clang-format off
#define ZZ_SPRITE_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.SortingLayer::GetLayerValueFromID", SortingLayer_GetLayerValueFromID)                             \
    ROW("ZazavEngine.Sprite::INTERNAL_get_rect", Sprite_INTERNAL_get_rect)                                             \
    ROW("ZazavEngine.Sprite::get_pixelsPerUnit", Sprite_get_pixelsPerUnit)                                             \
    ROW("ZazavEngine.Sprite::get_texture", Sprite_get_texture)                                                         \
    ROW("ZazavEngine.Sprite::get_associatedAlphaSplitTexture", Sprite_get_associatedAlphaSplitTexture)                 \
    ROW("ZazavEngine.Sprite::INTERNAL_get_textureRect", Sprite_INTERNAL_get_textureRect)                               \
    ROW("ZazavEngine.Sprite::get_packed", Sprite_get_packed)                                                           \
    ROW("ZazavEngine.Sprite::INTERNAL_get_border", Sprite_INTERNAL_get_border)                                         \
    ROW("ZazavEngine.SpriteRenderer::SetSprite_INTERNAL", SpriteRenderer_SetSprite_INTERNAL)                           \
    ROW("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", DataUtility_INTERNAL_CALL_GetInnerUV)             \
    ROW("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", DataUtility_INTERNAL_CALL_GetOuterUV)             \
    ROW("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", DataUtility_INTERNAL_CALL_GetPadding)             \
    ROW("ZazavEngine.Sprites.DataUtility::Internal_GetMinSize", DataUtility_Internal_GetMinSize)
// clang-format on

ZZ_DEFINE_BINDING_TABLE(GetSpriteBindings, ZZ_SPRITE_BINDINGS)
