/*
 * The Transfer templates walk a pass state field by field, so one body serves every direction, and
 * blocks under IsReading or IsWriting compile for that side alone. SerializedShaderState::Transfer
 * drives the rest: it hands nested structs to the transfer, which reaches the float values and,
 * below them, the property names. Names and tags are integer ids in memory but text in the stream,
 * so stored data does not depend on how ids were numbered. The order of the calls is the order of
 * the stored fields, so moving one changes the format.
 */
#pragma once

// The stored render state of a pass. Every numeric setting is a constant or
// the name of a property read when the pass is applied. Version 2 stores the
// render-target blends first; version 1 kept one flat blend state.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

// This header just compares the type by is_same_v, so a declaration is enough. Code that
// instantiates SerializedShaderState::Transfer with it needs the full definition.
class ConvertingReadTransfer;

// Ordered maps of the stored forms: pairs in stream order, a repeated key
// keeps its first value.
template <class K, class V, class C, class A> struct SerializeTraits<std::map<K, V, C, A>>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<K, V> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(std::map<K, V, C, A>& c) { c.clear(); }
    // emplace does nothing when the key is present: of the pairs (a, 1) and (a, 2) the map keeps
    // 1. The entry may be moved from even when it is rejected, so the caller must not read it
    // afterwards.
    static void Insert(std::map<K, V, C, A>& c, value_type& entry)
    {
        c.emplace(std::move(entry.first), std::move(entry.second));
    }
};

// A property id stored as its name; the constant marker "<noninit>" is -1.
struct SerializedPropertyNameRef
{
    // Not owned. It points at the id being transferred, so the wrapper must not outlive that id.
    FastPropertyName* id;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // A read starts from the current name too, so a field missing from the stream leaves the
        // text, and with it the id, unchanged.
        std::string text = id->index == -1 ? std::string("<noninit>") : std::string(id->GetName());
        const std::string before = text;
        transfer.Transfer(text, "name");
        if constexpr (TF::IsReading())
        {
            if (text == before)
                return;
            // The marker is tested before Init, or it would be looked up as an ordinary property
            // name.
            if (text == "<noninit>")
                id->index = -1;
            else
                id->Init(text.c_str());
        }
    }
};

template <class TF> inline void TransferPropertyName(TF& transfer, FastPropertyName& id, const char* name)
{
    // The wrapper adds a level to the stored form: a float value holds val and then a
    // FastPropertyName object, whose single field is again called name.
    SerializedPropertyNameRef ref{&id};
    transfer.Transfer(ref, name);
}

// Tag name id -> tag value id; stored as strings.
typedef std::map<ShaderTag, ShaderTag> ShaderTagMap;

struct SerializedTagMap
{
    ShaderTagMap tags;
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TF> void Transfer(TF& transfer);
};

struct SerializedShaderFloatValue
{
    float val = 0.0f;
    FastPropertyName name;
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(val, "val");
        TransferPropertyName(transfer, name, "name");
    }
    // With no property bound, val itself is the setting.
    bool IsConstant() const { return name.index == -1; }
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    // Names a property for the whole vector, separate from the names that x, y, z and w each
    // carry.
    FastPropertyName name;
    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        TransferPropertyName(transfer, name, "name");
    }
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;
    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    // The members not set here stay 0. A field missing from the stream keeps its value from here,
    // which is how targets 1 to 7 get their state when version 1 data is read into a new object.
    SerializedShaderRTBlendState()
    {
        srcBlend.val = 1.0f;
        srcBlendAlpha.val = 1.0f;
        colMask.val = 15.0f;
    }
    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
};

struct SerializedShaderState
{
    std::string m_Name;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    // The size is part of the format: the loop in Transfer stores exactly rtBlend0 to rtBlend7 and
    // has to change together with it.
    SerializedShaderRTBlendState rtBlend[8];
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TF> void Transfer(TF& transfer);
};

// ---- transfers ----

template <class TF> void SerializedTagMap::Transfer(TF& transfer)
{
    // Keyed by text, so tags are written in name order and the output does not vary with the ids.
    std::map<std::string, std::string> strings;
    if constexpr (TF::IsWriting())
    {
        for (const auto& entry : tags)
            strings[ShaderTagRegistry::GetName(entry.first)] = ShaderTagRegistry::GetName(entry.second);
    }
    // When reading, the strings start empty, so the loop below sees just what the stream held. A
    // tag already in the map takes the stored value.
    transfer.Transfer(strings, "tags");
    if constexpr (TF::IsReading())
    {
        // Added to, never cleared: an absent field leaves the map as it was.
        for (const auto& entry : strings)
            tags[ShaderTagRegistry::GetOrCreate(entry.first.c_str())] =
                ShaderTagRegistry::GetOrCreate(entry.second.c_str());
    }
}

template <class TF> void SerializedShaderState::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    char name[16];
    for (int i = 0; i < 8; ++i)
    {
        // The longest name, such as rtBlend7, needs 9 bytes with its terminator, so 16 are enough.
        __builtin_snprintf(name, sizeof(name), "rtBlend%d", i);
        transfer.Transfer(rtBlend[i], name);
    }
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // Pads after the single bool so that the next value starts aligned. Reader and writer must
    // align at the same places, or every later field shifts.
    transfer.Align();
    if constexpr (std::is_same_v<TF, ConvertingReadTransfer>)
    {
        // Version 1 kept one blend state directly in the pass state.
        if (transfer.IsCurrentVersion(1))
        {
            // The flat state goes into the first target, since version 1 data has no rtBlend
            // fields for the loop above to find.
            SerializedShaderRTBlendState& blend = rtBlend[0];
            transfer.Transfer(blend.srcBlend, "srcBlend");
            transfer.Transfer(blend.destBlend, "destBlend");
            transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
            transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
            transfer.Transfer(blend.blendOp, "blendOp");
            transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
            transfer.Transfer(blend.colMask, "colMask");
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}
