#pragma once

// A material's saved property values, independent of any shader: texture
// entries (texture, scale, offset), floats and colours by property id.
// Files store them sorted by property name, so what is written does not
// depend on the ids of the process.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/SerializedShaderState.h"

class ShaderPropertySheet;

// A texture reference by instance id (no texture class here; the sheet only
// needs the id).
struct TextureReference
{
    int32_t instanceID = 0;
};

template <> struct SerializeTraits<TextureReference>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    static int32_t GetInstanceID(const TextureReference& p) { return p.instanceID; }
    template <class TF> static void SetInstanceID(TextureReference& p, int32_t id, TF&) { p.instanceID = id; }
};

struct ZazavTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    TextureReference m_Texture;

    static const char* GetTypeString() { return "ZazavTexEnv"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
    bool operator==(const ZazavTexEnv& o) const
    {
        return m_Scale.x == o.m_Scale.x && m_Scale.y == o.m_Scale.y && m_Offset.x == o.m_Offset.x &&
               m_Offset.y == o.m_Offset.y && m_Texture.instanceID == o.m_Texture.instanceID;
    }
};

// A property id as files store it: its name.
struct PropertyNameKey
{
    std::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(name, "name"); }
    bool operator<(const PropertyNameKey& o) const { return name < o.name; }
};

class ZazavPropertySheet
{
public:
    typedef std::map<int32_t, ZazavTexEnv> TexEnvMap;
    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "ZazavPropertySheet"; }
    template <class TF> void Transfer(TF& transfer);

    // Adds every property of `sheet` that is missing here; true when any was.
    bool AddNewShaderProperties(const ShaderPropertySheet& sheet);
    void AssignToPropertySheet(ShaderPropertySheet& sheet) const;
    void AddNewProperties(const ZazavPropertySheet& other);
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    template <class V> static void Restore(std::map<int32_t, V>& into, const std::map<PropertyNameKey, V>& stored);
    template <class V> static std::map<PropertyNameKey, V> ByName(const std::map<int32_t, V>& from);
};

int32_t InternPropertyName(const std::string& name);
std::string PropertyNameOf(int32_t id);

template <class V>
void ZazavPropertySheet::Restore(std::map<int32_t, V>& into, const std::map<PropertyNameKey, V>& stored)
{
    into.clear();
    for (const auto& entry : stored)
        into.emplace(InternPropertyName(entry.first.name), entry.second);
}

template <class V> std::map<PropertyNameKey, V> ZazavPropertySheet::ByName(const std::map<int32_t, V>& from)
{
    std::map<PropertyNameKey, V> out;
    for (const auto& entry : from)
        out.emplace(PropertyNameKey{PropertyNameOf(entry.first)}, entry.second);
    return out;
}

template <class TF> void ZazavPropertySheet::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
        return;
    }
    // Stored by name; a name stored twice keeps its first value.
    std::map<PropertyNameKey, ZazavTexEnv> texEnvs;
    std::map<PropertyNameKey, float> floats;
    std::map<PropertyNameKey, ColorRGBAf> colors;
    if constexpr (TF::IsWriting())
    {
        texEnvs = ByName(m_TexEnvs);
        floats = ByName(m_Floats);
        colors = ByName(m_Colors);
    }
    if constexpr (TF::IsReading())
    {
        // Fields the stored data lacks leave their map as it is.
        texEnvs = ByName(m_TexEnvs);
        floats = ByName(m_Floats);
        colors = ByName(m_Colors);
    }
    transfer.Transfer(texEnvs, "m_TexEnvs");
    transfer.Transfer(floats, "m_Floats");
    transfer.Transfer(colors, "m_Colors");
    if constexpr (TF::IsReading())
    {
        Restore(m_TexEnvs, texEnvs);
        Restore(m_Floats, floats);
        Restore(m_Colors, colors);
    }
}
