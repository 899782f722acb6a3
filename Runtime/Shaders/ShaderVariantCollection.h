#pragma once

// ShaderVariantCollection: per shader, the (pass type, keywords) variants to
// make ready at graphics start-up, so their GPU programs are not created in
// the middle of gameplay. Persistent type id 200.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;

struct ShaderVariantInfo
{
    ShaderKeywordMask keywords;
    int32_t passType = 0;
    static const char* GetTypeString() { return "VariantInfo"; }
    template <class TF> void Transfer(TF& transfer);
};

// Stored as a "set"; in memory file order, duplicates kept.
struct ShaderVariantSet : std::vector<ShaderVariantInfo>
{
};

template <> struct SerializeTraits<ShaderVariantSet>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef ShaderVariantInfo value_type;
    static const char* GetTypeString() { return "set"; }
    static void Resize(ShaderVariantSet& c, size_t n) { c.resize(n); }
};

struct ShaderVariantShaderInfo
{
    ShaderVariantSet variants;
    static const char* GetTypeString() { return "ShaderInfo"; }
    template <class TF> void Transfer(TF& transfer);
};

class ShaderVariantCollection : public NamedObject
{
    DECLARE_OBJECT_CLASS(ShaderVariantCollection)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<PPtr<Shader>, ShaderVariantShaderInfo, ShaderRefLess> ShaderMap;

    using NamedObject::NamedObject;

    template <class TF> void Transfer(TF& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }
    static void RegisterClass();

    // Once in the collection's life; later calls do nothing.
    void WarmUp();
    bool IsWarmedUp() const { return isWarmedUp; }

    ShaderMap& GetShaders() { return m_Shaders; }

private:
    // The zeroed three-vertex chunk drawn per variant; false on the null
    // device or when the device has no room.
    static bool GetDummyTriangleChunk(struct DynamicVBOChunkHandle& chunk);
    void WarmUpVariants(struct DynamicVBOChunkHandle* chunk);


    ShaderMap m_Shaders;
    bool isWarmedUp = false;
};

// Graphics start-up: warms up the collections the graphics settings list
// ("m_PreloadedShaders"), in list order. The settings install the list.
typedef std::vector<int32_t> (*PreloadedShaderCollections)();
void SetPreloadedShaderCollections(PreloadedShaderCollections provider);
void WarmUpPreloadedShaderVariants();

template <class TF> void ShaderVariantInfo::Transfer(TF& transfer)
{
    std::string text;
    if constexpr (TF::IsWriting())
        ShaderKeywordMask::ToString(keywords, text);
    transfer.Transfer(text, "keywords");
    transfer.Transfer(passType, "passType");
    if constexpr (TF::IsReading())
    {
        keywords.Reset();
        ShaderKeywordMask::SetFromString(text.c_str(), keywords);
    }
}

template <class TF> void ShaderVariantShaderInfo::Transfer(TF& transfer)
{
    transfer.Transfer(variants, "variants");
}
