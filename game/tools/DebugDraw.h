#pragma once
// DebugDraw: wire shapes for developers, built from straight segments. The
// plain forms draw timed debug lines through GameDebug.DrawLine/DrawRay
// (duration 0 = one frame, optionally hidden behind geometry); the Gizmo
// forms draw the same segments as engine gizmos while the engine draws
// gizmos, and leave the gizmo colour as they found it.
//
// Segments a call: point 3, bounds 12, local cube 12, circle 90, wire
// sphere 108, cylinder 278, cone 184, arrow 185, capsule 384. Nothing is
// stored and nothing allocated. The point, the matrix cube and every circle
// (also those inside cylinder, cone and capsule) draw an all-zero colour
// white; the other shapes pass the colour on. Shorter forms default to white
// and to up (0, 1, 0). Main thread only.
#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{
struct DebugDraw
{
    using Vector3 = ZazavEngine::Vector3;
    using Color = ZazavEngine::Color;
    using Matrix4x4 = ZazavEngine::Matrix4x4;
    using Transform = ZazavEngine::Transform;

    // ---- Timed debug lines ----
    static void Point(Vector3 position, Color color, float scale, float duration, bool depthTest);
    static void Point(Vector3 position, float scale, float duration, bool depthTest);
    static void Bounds(const ZazavEngine::Bounds& bounds, Color color, float duration, bool depthTest);
    static void Bounds(const ZazavEngine::Bounds& bounds, float duration, bool depthTest);
    // The transform must be given (the null-reference error otherwise).
    static void LocalCube(Transform* transform, Vector3 size, Color color, Vector3 center, float duration,
                          bool depthTest);
    static void LocalCube(Transform* transform, Vector3 size, Vector3 center, float duration, bool depthTest);
    static void LocalCube(const Matrix4x4& space, Vector3 size, Color color, Vector3 center, float duration,
                          bool depthTest);
    static void LocalCube(const Matrix4x4& space, Vector3 size, Vector3 center, float duration, bool depthTest);
    // An up of (0, 0, 0) collapses the circle onto its centre.
    static void Circle(Vector3 position, Vector3 up, Color color, float radius, float duration, bool depthTest);
    static void Circle(Vector3 position, Color color, float radius, float duration, bool depthTest);
    static void Circle(Vector3 position, Vector3 up, float radius, float duration, bool depthTest);
    static void Circle(Vector3 position, float radius, float duration, bool depthTest);
    static void WireSphere(Vector3 position, Color color, float radius, float duration, bool depthTest);
    static void WireSphere(Vector3 position, float radius, float duration, bool depthTest);
    static void Cylinder(Vector3 start, Vector3 end, Color color, float radius, float duration, bool depthTest);
    static void Cylinder(Vector3 start, Vector3 end, float radius, float duration, bool depthTest);
    // Angle in degrees; from 90 on the slanted rays lie in the base plane.
    static void Cone(Vector3 position, Vector3 direction, Color color, float angle, float duration, bool depthTest);
    static void Cone(Vector3 position, Vector3 direction, float angle, float duration, bool depthTest);
    static void Cone(Vector3 position, Color color, float angle, float duration, bool depthTest);
    static void Cone(Vector3 position, float angle, float duration, bool depthTest);
    static void Arrow(Vector3 position, Vector3 direction, Color color, float duration, bool depthTest);
    static void Arrow(Vector3 position, Vector3 direction, float duration, bool depthTest);
    // start and end are the outer tips.
    static void Capsule(Vector3 start, Vector3 end, Color color, float radius, float duration, bool depthTest);
    static void Capsule(Vector3 start, Vector3 end, float radius, float duration, bool depthTest);

    // ---- Gizmos ----
    static void GizmoPoint(Vector3 position, Color color, float scale);
    static void GizmoPoint(Vector3 position, float scale);
    static void GizmoBounds(const ZazavEngine::Bounds& bounds, Color color);
    static void GizmoBounds(const ZazavEngine::Bounds& bounds);
    static void GizmoLocalCube(Transform* transform, Vector3 size, Color color, Vector3 center);
    static void GizmoLocalCube(Transform* transform, Vector3 size, Vector3 center);
    static void GizmoLocalCube(const Matrix4x4& space, Vector3 size, Color color, Vector3 center);
    static void GizmoLocalCube(const Matrix4x4& space, Vector3 size, Vector3 center);
    // An up of (0, 0, 0) draws the circle around (0, 1, 0).
    static void GizmoCircle(Vector3 position, Vector3 up, Color color, float radius);
    static void GizmoCircle(Vector3 position, Color color, float radius);
    static void GizmoCircle(Vector3 position, Vector3 up, float radius);
    static void GizmoCircle(Vector3 position, float radius);
    static void GizmoCylinder(Vector3 start, Vector3 end, Color color, float radius);
    static void GizmoCylinder(Vector3 start, Vector3 end, float radius);
    static void GizmoCone(Vector3 position, Vector3 direction, Color color, float angle);
    static void GizmoCone(Vector3 position, Vector3 direction, float angle);
    static void GizmoCone(Vector3 position, Color color, float angle);
    static void GizmoCone(Vector3 position, float angle);
    static void GizmoArrow(Vector3 position, Vector3 direction, Color color);
    static void GizmoArrow(Vector3 position, Vector3 direction);
    static void GizmoCapsule(Vector3 start, Vector3 end, Color color, float radius);
    static void GizmoCapsule(Vector3 start, Vector3 end, float radius);
};
} // namespace zz::game
