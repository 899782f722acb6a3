/*
 * Gathers the headers of the maths and helper value types and lists them once as a macro table.
 * The table produces nothing until some other code expands it with a macro of its own for CLASS,
 * so one list can serve several uses. Vector2 and Vector3 appear in the table without a direct
 * include here; their declarations have to arrive through the other headers.
 */
#pragma once

// The maths value types of the API and their registration rows, in
// registration order (a type before the types whose fields use it), for the
// image's class list: CLASS(C++ type, namespace, name, registrar).

#include "engine-api/LayerMask.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Random.h"
#include "engine-api/RaycastHit.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector4.h"

// Rows follow one another without separators, so the macro passed as CLASS must supply any comma
// or semicolon it needs. The namespace and name strings must match those the registrar gives the
// image builder, as "ZazavEngine" and "LayerMask" do in RegisterLayerMask. A new type belongs
// below every type its fields use. When adding a row at the end, the present last row needs a
// continuation backslash, or the new one falls outside the macro.
#define ZZ_MATH_API_CLASSES(CLASS)                                                                                     \
    CLASS(ZazavEngine::MathUtil, "ZazavEngine", "MathUtil", ZazavEngine::RegisterMathUtil)                             \
    CLASS(ZazavEngine::Vector3, "ZazavEngine", "Vector3", ZazavEngine::RegisterVector3)                                \
    CLASS(ZazavEngine::Vector2, "ZazavEngine", "Vector2", ZazavEngine::RegisterVector2)                                \
    CLASS(ZazavEngine::Vector4, "ZazavEngine", "Vector4", ZazavEngine::RegisterVector4)                                \
    CLASS(ZazavEngine::Quaternion, "ZazavEngine", "Quaternion", ZazavEngine::RegisterQuaternion)                       \
    CLASS(ZazavEngine::Matrix4x4, "ZazavEngine", "Matrix4x4", ZazavEngine::RegisterMatrix4x4)                          \
    CLASS(ZazavEngine::Rect, "ZazavEngine", "Rect", ZazavEngine::RegisterRect)                                         \
    CLASS(ZazavEngine::Ray, "ZazavEngine", "Ray", ZazavEngine::RegisterRay)                                            \
    CLASS(ZazavEngine::Plane, "ZazavEngine", "Plane", ZazavEngine::RegisterPlane)                                      \
    CLASS(ZazavEngine::RaycastHit, "ZazavEngine", "RaycastHit", ZazavEngine::RegisterRaycastHit)                       \
    CLASS(ZazavEngine::RaycastHit2D, "ZazavEngine", "RaycastHit2D", ZazavEngine::RegisterRaycastHit2D)                 \
    CLASS(ZazavEngine::Random, "ZazavEngine", "Random", ZazavEngine::RegisterRandom)                                   \
    CLASS(ZazavEngine::LayerMask, "ZazavEngine", "LayerMask", ZazavEngine::RegisterLayerMask)                          \
    CLASS(ZazavEngine::IntRange, "ZazavEngine", "IntRange", ZazavEngine::RegisterIntRange)                             \
    CLASS(ZazavEngine::ValueRangeAttribute, "ZazavEngine", "ValueRangeAttribute",                                      \
          ZazavEngine::RegisterValueRangeAttribute)
