#pragma once

// The value types of bounds, skinning and colours, the gradient and curve
// handle classes, and their registration rows; they come after the maths
// types and Keyframe, which their fields and members use.

#include "engine-api/AnimationCurve.h"
#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/CombineInstance.h"
#include "engine-api/Gradient.h"

#define ZZ_VALUE_API_CLASSES(CLASS)                                                                                    \
    CLASS(ZazavEngine::Bounds, "ZazavEngine", "Bounds", ZazavEngine::RegisterBounds)                                   \
    CLASS(ZazavEngine::BoneWeight, "ZazavEngine", "BoneWeight", ZazavEngine::RegisterBoneWeight)                       \
    CLASS(ZazavEngine::Color, "ZazavEngine", "Color", ZazavEngine::RegisterColor)                                      \
    CLASS(ZazavEngine::Color32, "ZazavEngine", "Color32", ZazavEngine::RegisterColor32)                                \
    CLASS(ZazavEngine::CharacterInfo, "ZazavEngine", "CharacterInfo", ZazavEngine::RegisterCharacterInfo)              \
    CLASS(ZazavEngine::CombineInstance, "ZazavEngine", "CombineInstance", ZazavEngine::RegisterCombineInstance)        \
    CLASS(ZazavEngine::Gradient, "ZazavEngine", "Gradient", ZazavEngine::RegisterGradient)                             \
    CLASS(ZazavEngine::AnimationCurve, "ZazavEngine", "AnimationCurve", ZazavEngine::RegisterAnimationCurve)
