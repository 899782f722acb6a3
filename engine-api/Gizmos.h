/*
 * Passes debug shapes and the drawing colour and matrix to the engine through internal-call slots.
 * The structs travel by address, so each method takes its arguments by value and hands over
 * pointers to its own copies, while the getters pass a local for the engine to fill. Colour and
 * matrix are static state with no instance behind them, so a caller who changes either for one
 * shape should put the old value back.
 */
#pragma once

// ZazavEngine.Gizmos: debug drawing state and shapes. The player draws no
// gizmos; the calls still reach the engine, which ignores them.

#include "engine-api/Color.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Vector3.h"

namespace script
{
// Declared only, since the registration function takes it by reference; this spares users of the
// header the registration include.
class ImageBuilder;
}

namespace ZazavEngine
{
// Each row ties a slot name to its signature text and C++ type. A & in the text matches a pointer
// in the type, const where the engine reads and non-const where it writes.
#define ZZ_GIZMOS_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_INTERNAL_CALL_DrawLine,                                                                                    \
          "ZazavEngine.Gizmos::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&)",                     \
          void(const Vector3*, const Vector3*))                                                                        \
    ICALL(s_INTERNAL_CALL_DrawWireSphere,                                                                              \
          "ZazavEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(ZazavEngine.Vector3&,System.Single)",                      \
          void(const Vector3*, float))                                                                                 \
    ICALL(s_INTERNAL_CALL_DrawWireCube,                                                                                \
          "ZazavEngine.Gizmos::INTERNAL_CALL_DrawWireCube(ZazavEngine.Vector3&,ZazavEngine.Vector3&)",                 \
          void(const Vector3*, const Vector3*))                                                                        \
    ICALL(s_INTERNAL_CALL_DrawFrustum,                                                                                 \
          "ZazavEngine.Gizmos::INTERNAL_CALL_DrawFrustum(ZazavEngine.Vector3&,System.Single,System.Single,"            \
          "System.Single,System.Single)",                                                                              \
          void(const Vector3*, float, float, float, float))                                                            \
    ICALL(s_INTERNAL_get_color, "ZazavEngine.Gizmos::INTERNAL_get_color(ZazavEngine.Color&)", void(Color*))            \
    ICALL(s_INTERNAL_set_color, "ZazavEngine.Gizmos::INTERNAL_set_color(ZazavEngine.Color&)", void(const Color*))      \
    ICALL(s_INTERNAL_get_matrix, "ZazavEngine.Gizmos::INTERNAL_get_matrix(ZazavEngine.Matrix4x4&)", void(Matrix4x4*))  \
    ICALL(s_INTERNAL_set_matrix, "ZazavEngine.Gizmos::INTERNAL_set_matrix(ZazavEngine.Matrix4x4&)",                    \
          void(const Matrix4x4*))

class Gizmos : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GIZMOS_INTERNAL_CALLS)

    static void DrawLine(Vector3 from, Vector3 to) { s_INTERNAL_CALL_DrawLine(&from, &to); }
    // The direction is used at full length and is not normalised: from (1, 0, 0) with direction
    // (0, 2, 0) the line ends at (1, 2, 0).
    static void DrawRay(Vector3 from, Vector3 direction) { DrawLine(from, from + direction); }
    static void DrawWireSphere(Vector3 center, float radius) { s_INTERNAL_CALL_DrawWireSphere(&center, radius); }
    static void DrawWireCube(Vector3 center, Vector3 size) { s_INTERNAL_CALL_DrawWireCube(&center, &size); }
    // The far range comes before the near one, and all four numbers are floats, so a swapped pair
    // compiles without complaint.
    static void DrawFrustum(Vector3 center, float fov, float maxRange, float minRange, float aspect)
    {
        s_INTERNAL_CALL_DrawFrustum(&center, fov, maxRange, minRange, aspect);
    }
    static Color get_color()
    {
        // Filled by the call below and then returned by value, so the caller gets its own copy;
        // changing it has no effect on the drawing state until set_color is called.
        Color value;
        s_INTERNAL_get_color(&value);
        return value;
    }
    // The address of the parameter is valid only until this method returns.
    static void set_color(Color value) { s_INTERNAL_set_color(&value); }
    static Matrix4x4 get_matrix()
    {
        // Same pattern as get_color: the engine writes into the local, which is then copied out.
        Matrix4x4 value;
        s_INTERNAL_get_matrix(&value);
        return value;
    }
    static void set_matrix(Matrix4x4 value) { s_INTERNAL_set_matrix(&value); }
};

void RegisterGizmos(script::ImageBuilder& image);
} // namespace ZazavEngine
