#pragma once

// The pose step's pure parts, open to the suites: layer weights, material
// attribute parsing, built-in property binding and writing one float.

#include <cstdint>

class AnimationClip;
class GameObject;
class Object;
class AnimationState;
struct BoundCurveSlot;

// One weight per state, for one slot (full path, slot >= 0) or one mask of
// the cached states (masked path, slot < 0); the weights sum to 1 whenever
// any state takes part.
void ComputeLayerWeights(AnimationState* const* states, int count, uint32_t mask, int slot, float* out);
// "[1]._Color.a" and the like → material index and bind type word
// (component << 28 | property name id << 4 | 10, 11 or 12).
bool ParseMaterialAttribute(const char* attribute, int32_t& materialIndex, uint32_t& bindWord);
bool BindBuiltinProperty(int32_t type, Object& target, const char* attribute, BoundCurveSlot& slot);
// Frees the type trees the reflection path keeps (module stop).
void ClearReflectionCache();
bool WriteFloatValue(const BoundCurveSlot& slot, float value);
// Writes the clip at time (wrapped by the clip's own wrap mode) onto the
// game object's hierarchy, each curve bound on its own.
void SampleAnimation(GameObject& go, AnimationClip& clip, float time);
