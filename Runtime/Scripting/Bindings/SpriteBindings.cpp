// Native side of the sorting-layer query of ZazavEngine.SortingLayer. The
// sprite, sprite-renderer and sprite-data bindings join this file with the
// engine's Sprite class.

#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
// The layer's index in the sorting-layer list minus the default layer's; 0
// for the id 0 and for an unknown id.
int32_t SortingLayer_GetLayerValueFromID(int32_t uniqueID)
{
    TagManager* tags = GetTagManagerIfExists();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(uniqueID)) : 0;
}
} // namespace

#define ZZ_SPRITE_BINDINGS(ROW) ROW("ZazavEngine.SortingLayer::GetLayerValueFromID", SortingLayer_GetLayerValueFromID)

ZZ_DEFINE_BINDING_TABLE(GetSpriteBindings, ZZ_SPRITE_BINDINGS)
