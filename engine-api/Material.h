/*
 * Wraps the engine's shader and material calls in typed methods that pass the object itself as the
 * first argument. By-name operations go through Shader::PropertyToID to the by-id overload, which
 * makes the engine call; texture offset and scale are the exception and hand over the string.
 * Vectors travel as colours and integers as floats, so those pairs share one engine call each. The
 * default colour and texture accessors are the by-name forms with a fixed name.
 */
#pragma once

// ZazavEngine.Shader and ZazavEngine.Material: handles of the engine's shader
// and material objects. By-name property operations convert the name with
// Shader.PropertyToID on every call; nothing is cached here.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Object.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"

namespace ZazavEngine
{
class Shader;
class Material;

// Each row gives a slot name, the managed signature the slot is bound by, and the C++ function
// type. Instance calls take the object as an extra first parameter that a managed signature such
// as get_isSupported() does not show. Booleans come back as int32_t.
#define ZZ_SHADER_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_Find, "ZazavEngine.Shader::Find(System.String)", Shader*(script::String*))                                 \
    ICALL(s_PropertyToID, "ZazavEngine.Shader::PropertyToID(System.String)", int32_t(script::String*))                 \
    ICALL(s_get_isSupported, "ZazavEngine.Shader::get_isSupported()", int32_t(Shader*))

// Holds no fields of its own: each method forwards to an engine call.
class Shader : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SHADER_INTERNAL_CALLS)

    static Shader* Find(script::String* name) { return s_Find(name); }
    // Turns a property name into the integer id that Material's by-id methods take. Code that sets
    // the same property often can call this once and keep the id, avoiding a conversion on each
    // call.
    static int32_t PropertyToID(script::String* name) { return s_PropertyToID(name); }
    // The engine answers with a 32-bit integer; any non-zero value counts as true.
    bool get_isSupported() { return s_get_isSupported(this) != 0; }
};

// clang-format off
#define ZZ_MATERIAL_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_Internal_CreateWithShader,                                                                                 \
          "ZazavEngine.Material::Internal_CreateWithShader(ZazavEngine.Material,ZazavEngine.Shader)",                  \
          void(Material*, Shader*))                                                                                    \
    ICALL(s_Internal_CreateWithMaterial,                                                                               \
          "ZazavEngine.Material::Internal_CreateWithMaterial(ZazavEngine.Material,ZazavEngine.Material)",              \
          void(Material*, Material*))                                                                                  \
    ICALL(s_get_shader, "ZazavEngine.Material::get_shader()", Shader*(Material*))                                      \
    ICALL(s_set_shader, "ZazavEngine.Material::set_shader(ZazavEngine.Shader)", void(Material*, Shader*))              \
    ICALL(s_INTERNAL_CALL_SetColor,                                                                                    \
          "ZazavEngine.Material::INTERNAL_CALL_SetColor(ZazavEngine.Material,System.Int32,ZazavEngine.Color&)",        \
          void(Material*, int32_t, Color*))                                                                            \
    ICALL(s_INTERNAL_CALL_GetColor,                                                                                    \
          "ZazavEngine.Material::INTERNAL_CALL_GetColor(ZazavEngine.Material,System.Int32,ZazavEngine.Color&)",        \
          void(Material*, int32_t, Color*))                                                                            \
    ICALL(s_SetTexture, "ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)",                          \
          void(Material*, int32_t, Texture*))                                                                          \
    ICALL(s_GetTexture, "ZazavEngine.Material::GetTexture(System.Int32)", Texture*(Material*, int32_t))                \
    ICALL(s_INTERNAL_CALL_SetMatrix,                                                                                   \
          "ZazavEngine.Material::INTERNAL_CALL_SetMatrix(ZazavEngine.Material,System.Int32,ZazavEngine.Matrix4x4&)",   \
          void(Material*, int32_t, Matrix4x4*))                                                                        \
    ICALL(s_SetFloat, "ZazavEngine.Material::SetFloat(System.Int32,System.Single)", void(Material*, int32_t, float))   \
    ICALL(s_GetFloat, "ZazavEngine.Material::GetFloat(System.Int32)", float(Material*, int32_t))                       \
    ICALL(s_HasProperty, "ZazavEngine.Material::HasProperty(System.Int32)", int32_t(Material*, int32_t))               \
    ICALL(s_INTERNAL_CALL_SetTextureOffset,                                                                            \
          "ZazavEngine.Material::INTERNAL_CALL_SetTextureOffset(ZazavEngine.Material,System.String,ZazavEngine.Vector2&)", \
          void(Material*, script::String*, Vector2*))                                                                  \
    ICALL(s_INTERNAL_CALL_SetTextureScale,                                                                             \
          "ZazavEngine.Material::INTERNAL_CALL_SetTextureScale(ZazavEngine.Material,System.String,ZazavEngine.Vector2&)", \
          void(Material*, script::String*, Vector2*))                                                                  \
    ICALL(s_get_passCount, "ZazavEngine.Material::get_passCount()", int32_t(Material*))                                \
    ICALL(s_SetPass, "ZazavEngine.Material::SetPass(System.Int32)", int32_t(Material*, int32_t))                       \
    ICALL(s_get_renderQueue, "ZazavEngine.Material::get_renderQueue()", int32_t(Material*))                            \
    ICALL(s_set_renderQueue, "ZazavEngine.Material::set_renderQueue(System.Int32)", void(Material*, int32_t))          \
    ICALL(s_EnableKeyword, "ZazavEngine.Material::EnableKeyword(System.String)", void(Material*, script::String*))     \
    ICALL(s_DisableKeyword, "ZazavEngine.Material::DisableKeyword(System.String)", void(Material*, script::String*))   \
    ICALL(s_CopyPropertiesFromMaterial,                                                                                \
          "ZazavEngine.Material::CopyPropertiesFromMaterial(ZazavEngine.Material)", void(Material*, Material*))
// clang-format on

class Material : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_MATERIAL_INTERNAL_CALLS)

    // The fixed names of the default colour and texture properties.
    static constexpr const char* kDefaultColorProperty = "_Color";
    static constexpr const char* kDefaultTextureProperty = "_MainTex";

    // Runs on an object that is already allocated: the engine call receives it as its first
    // argument and sets it up from the shader.
    void ConstructWithShader(Shader* shader) { s_Internal_CreateWithShader(this, shader); }
    // Here the second argument is the material to create from, not the one being constructed.
    void ConstructWithMaterial(Material* source) { s_Internal_CreateWithMaterial(this, source); }

    Shader* get_shader() { return s_get_shader(this); }
    void set_shader(Shader* shader) { s_set_shader(this, shader); }

    // By id.
    void SetColor(int32_t id, Color color) { s_INTERNAL_CALL_SetColor(this, id, &color); }
    Color GetColor(int32_t id)
    {
        // The engine call returns its result through a pointer. Starting from zeros keeps the
        // returned colour defined even if the call writes nothing.
        Color result{0.0f, 0.0f, 0.0f, 0.0f};
        s_INTERNAL_CALL_GetColor(this, id, &result);
        return result;
    }
    void SetTexture(int32_t id, Texture* texture) { s_SetTexture(this, id, texture); }
    Texture* GetTexture(int32_t id) { return s_GetTexture(this, id); }
    // The matrix is taken by value and the address of that copy is passed, so the pointer is valid
    // only during the call.
    void SetMatrix(int32_t id, Matrix4x4 matrix) { s_INTERNAL_CALL_SetMatrix(this, id, &matrix); }
    void SetFloat(int32_t id, float value) { s_SetFloat(this, id, value); }
    float GetFloat(int32_t id) { return s_GetFloat(this, id); }
    bool HasProperty(int32_t id) { return s_HasProperty(this, id) != 0; }

    // By name.
    void SetColor(script::String* name, Color color) { SetColor(Shader::PropertyToID(name), color); }
    // Picks the int32_t overload above, because PropertyToID returns an id.
    Color GetColor(script::String* name) { return GetColor(Shader::PropertyToID(name)); }
    // There is no vector call in the table, so x, y, z and w fill the four colour components in
    // that order. Vector (1, 2, 3, 4) is handed over as the colour {1, 2, 3, 4}.
    void SetVector(script::String* name, Vector4 vector) { SetColor(name, Color{vector.x, vector.y, vector.z, vector.w}); }
    // Same packing as the by-name form, without the name conversion.
    void SetVector(int32_t id, Vector4 vector) { SetColor(id, Color{vector.x, vector.y, vector.z, vector.w}); }
    void SetTexture(script::String* name, Texture* texture) { SetTexture(Shader::PropertyToID(name), texture); }
    Texture* GetTexture(script::String* name) { return GetTexture(Shader::PropertyToID(name)); }
    void SetMatrix(script::String* name, Matrix4x4 matrix) { SetMatrix(Shader::PropertyToID(name), matrix); }
    // Also the path SetInt takes after converting its value to float.
    void SetFloat(script::String* name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    float GetFloat(script::String* name) { return GetFloat(Shader::PropertyToID(name)); }
    // There is no integer property type: integers are stored as floats.
    void SetInt(script::String* name, int32_t value) { SetFloat(name, float(value)); }
    // A float holds whole numbers exactly only up to 2^24, so 16777217 given to SetInt becomes
    // 16777216 before it is stored. Small values such as 5 survive the conversion both ways.
    int32_t GetInt(script::String* name) { return FloatToInt(GetFloat(name)); }
    // Truncated toward zero and saturated at the int range, NaN 0: a plain
    // conversion of those is undefined.
    static int32_t FloatToInt(float value)
    {
        // NaN is the one value not equal to itself. It must be caught here because both range
        // tests below are false for NaN and it would reach the cast.
        if (!(value == value))
            return 0;
        // The bound is 2^31, which a float holds exactly; INT32_MAX itself is not representable.
        // The largest float below it, 2147483520, still converts normally.
        if (value >= 2147483648.0f)
            return INT32_MAX;
        // -2^31 fits in an int, so for that exact value the result is the same as a cast; anything
        // lower is clamped.
        if (value <= -2147483648.0f)
            return INT32_MIN;
        // In range by now: 2.9 gives 2 and -2.9 gives -2.
        return int32_t(value);
    }
    bool HasProperty(script::String* name) { return HasProperty(Shader::PropertyToID(name)); }

    // These pass the name itself.
    void SetTextureOffset(script::String* name, Vector2 offset) { s_INTERNAL_CALL_SetTextureOffset(this, name, &offset); }
    // Like the offset, this goes to the engine without an id, and the vector is passed by the
    // address of the local copy.
    void SetTextureScale(script::String* name, Vector2 scale) { s_INTERNAL_CALL_SetTextureScale(this, name, &scale); }

    // Defined in the .cpp file; these turn the constants above into managed strings for the
    // accessors below.
    static script::String* DefaultColorName();
    static script::String* DefaultTextureName();
    // Two conversions per call: the constant becomes a managed string, then PropertyToID turns
    // that into an id. In a hot path, GetColor with a stored id avoids both.
    Color GetDefaultColor() { return GetColor(DefaultColorName()); }
    void SetDefaultColor(Color color) { SetColor(DefaultColorName(), color); }
    // The property scripts write as `material.color`: the default colour.
    Color get_color() { return GetDefaultColor(); }
    // Goes through SetDefaultColor, so `material.color` and the named accessor cannot drift apart.
    void set_color(Color color) { SetDefaultColor(color); }
    // Converts the name here and calls the by-id overload, which amounts to the same as GetTexture
    // with the name.
    Texture* GetDefaultTexture() { return GetTexture(Shader::PropertyToID(DefaultTextureName())); }
    void SetDefaultTexture(Texture* texture) { SetTexture(Shader::PropertyToID(DefaultTextureName()), texture); }
    // Passes the name string on, since offset and scale have no by-id form.
    void SetDefaultTextureOffset(Vector2 offset) { SetTextureOffset(DefaultTextureName(), offset); }
    void SetDefaultTextureScale(Vector2 scale) { SetTextureScale(DefaultTextureName(), scale); }

    int32_t get_passCount() { return s_get_passCount(this); }
    // The engine's integer answer is reduced to a bool, so callers cannot see which non-zero value
    // came back.
    bool SetPass(int32_t pass) { return s_SetPass(this, pass) != 0; }
    int32_t get_renderQueue() { return s_get_renderQueue(this); }
    void set_renderQueue(int32_t queue) { s_set_renderQueue(this, queue); }
    void EnableKeyword(script::String* keyword) { s_EnableKeyword(this, keyword); }
    void DisableKeyword(script::String* keyword) { s_DisableKeyword(this, keyword); }
    // This material is the first argument and the source the second; swapping them would reverse
    // the roles.
    void CopyPropertiesFromMaterial(Material* source) { s_CopyPropertiesFromMaterial(this, source); }
};

void RegisterShader(script::ImageBuilder& image);
void RegisterMaterial(script::ImageBuilder& image);
} // namespace ZazavEngine
