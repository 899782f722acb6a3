/*
 * Offers drawing, matrix and clear operations as static functions that forward to engine calls and
 * keep no state on the C++ side. Bools are turned into 0 or 1 on the way, and matrices and colours
 * go by address. As usual in immediate-mode drawing, Begin opens a batch, texture coordinates are
 * given before the vertex they belong to, and End closes it. The matrix and drawing state
 * therefore lives in the engine, and the order of calls matters.
 */
#pragma once

// ZazavEngine.GL: immediate-mode drawing, the device matrices and clearing.
// The shorter overloads fill their defaults here (clear depth 1.0); value
// types cross to the engine through the address of a local.

#include "engine-api/Color.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Object.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Rows pair a slot with its script signature and native type. A System.Boolean is an int32_t here,
// a type marked with & is a pointer, and a returned matrix becomes a last pointer argument.
// Signature and type have to be changed together, since the compiler cannot compare them.
#define ZZ_GL_INTERNAL_CALLS(ICALL)                                                                                    \
    ICALL(s_Vertex3, "ZazavEngine.GL::Vertex3(System.Single,System.Single,System.Single)", void(float, float, float))  \
    ICALL(s_TexCoord2, "ZazavEngine.GL::TexCoord2(System.Single,System.Single)", void(float, float))                   \
    ICALL(s_MultiTexCoord2, "ZazavEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)",                \
          void(int32_t, float, float))                                                                                 \
    ICALL(s_BeginInternal, "ZazavEngine.GL::BeginInternal(System.Int32)", void(int32_t))                               \
    ICALL(s_End, "ZazavEngine.GL::End()", void())                                                                      \
    ICALL(s_LoadOrtho, "ZazavEngine.GL::LoadOrtho()", void())                                                          \
    ICALL(s_INTERNAL_CALL_LoadProjectionMatrix,                                                                        \
          "ZazavEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(ZazavEngine.Matrix4x4&)", void(const Matrix4x4*))        \
    ICALL(s_LoadIdentity, "ZazavEngine.GL::LoadIdentity()", void())                                                    \
    ICALL(s_PushMatrix, "ZazavEngine.GL::PushMatrix()", void())                                                        \
    ICALL(s_PopMatrix, "ZazavEngine.GL::PopMatrix()", void())                                                          \
    ICALL(s_INTERNAL_CALL_GetGPUProjectionMatrix,                                                                      \
          "ZazavEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix(ZazavEngine.Matrix4x4&,System.Boolean,"                \
          "ZazavEngine.Matrix4x4&)",                                                                                   \
          void(const Matrix4x4*, int32_t, Matrix4x4*))                                                                 \
    ICALL(s_INTERNAL_CALL_Internal_Clear,                                                                              \
          "ZazavEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,ZazavEngine.Color&,"             \
          "System.Single)",                                                                                            \
          void(int32_t, int32_t, const Color*, float))                                                                 \
    ICALL(s_ClearWithSkybox, "ZazavEngine.GL::ClearWithSkybox(System.Boolean,ZazavEngine.Camera)",                     \
          void(int32_t, ZazavEngine::Object*))

// Used only through its static members; there are no instance fields and no set-up call.
class GL : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GL_INTERNAL_CALLS)

    static void Vertex3(float x, float y, float z) { s_Vertex3(x, y, z); }
    static void TexCoord2(float x, float y) { s_TexCoord2(x, y); }
    // The unit selects which set of texture coordinates is written, where TexCoord2 takes none.
    static void MultiTexCoord2(int32_t unit, float x, float y) { s_MultiTexCoord2(unit, x, y); }
    static void BeginInternal(int32_t mode) { s_BeginInternal(mode); }
    // Adds no check of its own: the mode reaches the engine unchanged through BeginInternal.
    static void Begin(int32_t mode) { BeginInternal(mode); }
    static void End() { s_End(); }
    static void LoadOrtho() { s_LoadOrtho(); }
    // The matrix is taken by value, so the pointer refers to this call's own copy and is valid
    // only until the call returns.
    static void LoadProjectionMatrix(Matrix4x4 matrix) { s_INTERNAL_CALL_LoadProjectionMatrix(&matrix); }
    static void LoadIdentity() { s_LoadIdentity(); }
    // Saves the current matrices for a later PopMatrix; the two calls need to be balanced, or
    // later drawing runs with the wrong matrices.
    static void PushMatrix() { s_PushMatrix(); }
    static void PopMatrix() { s_PopMatrix(); }
    static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 projection, bool renderIntoTexture)
    {
        // Zeroed first, then filled by the engine through the last argument. The projection passed
        // in is a copy, so the caller's matrix stays as it was.
        Matrix4x4 result{};
        s_INTERNAL_CALL_GetGPUProjectionMatrix(&projection, renderIntoTexture ? 1 : 0, &result);
        return result;
    }
    // Clears with depth 1.0, so Clear(true, false, c) does the same as Clear(true, false, c,
    // 1.0f).
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor)
    {
        Internal_Clear(clearDepth, clearColor, backgroundColor, 1.0f);
    }
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
    {
        Internal_Clear(clearDepth, clearColor, backgroundColor, depth);
    }
    // Both Clear overloads end here, which makes this the one place where the flags become
    // integers: (true, false) is sent as 1, 0. The colour and depth are passed on even when their
    // flag is off.
    static void Internal_Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
    {
        s_INTERNAL_CALL_Internal_Clear(clearDepth ? 1 : 0, clearColor ? 1 : 0, &backgroundColor, depth);
    }
    // The camera is typed as the base Object, while the script signature names a Camera, so C++
    // callers must pass a camera themselves.
    static void ClearWithSkybox(bool clearDepth, ZazavEngine::Object* camera)
    {
        s_ClearWithSkybox(clearDepth ? 1 : 0, camera);
    }
};

void RegisterGL(script::ImageBuilder& image);
} // namespace ZazavEngine
