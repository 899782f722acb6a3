/*
 * Moves property values between a material's saved maps, keyed by property id, and a shader's
 * property sheet. AddNewShaderProperties fills gaps from the sheet, and AssignToPropertySheet
 * writes the saved values back, touching only properties the sheet has. Both ways of adding leave
 * an existing key alone, so a saved value is not replaced by the shader's value or by another
 * sheet's. The two name functions convert between names and ids.
 */
#include "Runtime/Shaders/ZazavPropertySheet.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// The empty name becomes -1 and PropertyNameOf turns -1 back into the empty name, so this case
// survives a round trip.
int32_t InternPropertyName(const std::string& name)
{
    if (name.empty())
        return -1;
    return FastPropertyName(name.c_str()).index;
}

std::string PropertyNameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    const char* text = id == -1 ? "" : name.GetName();
    return text != nullptr ? std::string(text) : std::string();
}

namespace
{
// The texture's "_ST" vector in the sheet, or the identity placement.
void TextureScaleOffset(const ShaderPropertySheet& sheet, int textureIndex, float out[4])
{
    out[0] = out[1] = 1.0f;
    out[2] = out[3] = 0.0f;
    const ShaderTextureValue* value = sheet.GetTextureValue(sheet.GetValueOffset(textureIndex));
    // The index counts from the first vector property, hence the added bound; a negative one means
    // there is no such vector, and scale 1, 1 with offset 0, 0 stands.
    if (value->scaleOffsetIndex >= 0)
        sheet.GetVector(sheet.GetBound(kShaderPropVector) + value->scaleOffsetIndex, out);
}
} // namespace

bool ZazavPropertySheet::AddNewShaderProperties(const ShaderPropertySheet& sheet)
{
    bool added = false;
    // Properties lie grouped by type, so each type runs from its own bound up to the next type's.
    for (int i = sheet.GetBound(kShaderPropFloat); i < sheet.GetBound(kShaderPropFloat + 1); ++i)
        added |= m_Floats.emplace(sheet.GetID(i), sheet.GetFloat(i)).second;
    for (int i = sheet.GetBound(kShaderPropVector); i < sheet.GetBound(kShaderPropVector + 1); ++i)
    {
        // Texture placement and size vectors belong to their texture.
        if ((sheet.GetDescriptor(i) & kShaderPropDerivedFlag) != 0)
            continue;
        float v[4];
        sheet.GetVector(i, v);
        added |= m_Colors.emplace(sheet.GetID(i), ColorRGBAf(v[0], v[1], v[2], v[3])).second;
    }
    for (int i = sheet.GetBound(kShaderPropTexture); i < sheet.GetBound(kShaderPropTexture + 1); ++i)
    {
        if (m_TexEnvs.count(sheet.GetID(i)) != 0)
            continue;
        float st[4];
        TextureScaleOffset(sheet, i, st);
        // Only the placement is taken over; the texture reference stays at instance id 0.
        ZazavTexEnv env;
        env.m_Scale = Vector2f(st[0], st[1]);
        env.m_Offset = Vector2f(st[2], st[3]);
        m_TexEnvs.emplace(sheet.GetID(i), env);
        added = true;
    }
    return added;
}

void ZazavPropertySheet::AssignToPropertySheet(ShaderPropertySheet& sheet) const
{
    for (const auto& entry : m_Floats)
        if (sheet.FindProperty(entry.first, kShaderPropFloat) >= 0)
            sheet.SetFloat(entry.first, entry.second);
    for (const auto& entry : m_Colors)
        if (sheet.FindProperty(entry.first, kShaderPropVector) >= 0)
        {
            const float v[4] = {entry.second.r, entry.second.g, entry.second.b, entry.second.a};
            sheet.SetVector(entry.first, v);
        }
    for (const auto& entry : m_TexEnvs)
        if (sheet.FindProperty(entry.first, kShaderPropTexture) >= 0)
        {
            // A reference that is no live texture leaves the slot empty.
            const float scale[2] = {entry.second.m_Scale.x, entry.second.m_Scale.y};
            const float offset[2] = {entry.second.m_Offset.x, entry.second.m_Offset.y};
            ShaderTextureInfo info;
            const bool found = ResolveShaderTexture(entry.second.m_Texture.instanceID, info);
            sheet.SetTextureWithPlacement(entry.first, found ? &info : nullptr, scale, offset);
        }
}

void ZazavPropertySheet::AddNewProperties(const ZazavPropertySheet& other)
{
    // An entry is kept or added whole, so texture, scale and offset are not mixed from two sheets.
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.emplace(entry);
    for (const auto& entry : other.m_Floats)
        m_Floats.emplace(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.emplace(entry);
}
