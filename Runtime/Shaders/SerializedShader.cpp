/*
 * Converts the names in a shader pass between text and indices into the pass's name table. Packing
 * builds a fresh table before a write, and resolving restores names and keyword sets after a read.
 * Both walk the parameters through one shared visitor, so they agree on which fields carry a name.
 * Vertex channel binding and the renderer-to-platform table are separate helpers.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include <unordered_map>

// Rebinding target 2 from source 0 to source 3 leaves one channel but sets bits 0 and 3 in the
// source map. A target of -1 is never matched, so each such call appends a channel.
void ParserBindChannels::Bind(int source, int target)
{
    if (target != -1)
    {
        for (ShaderBindChannel& channel : m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                // The mask keeps the shift within 0 to 31: source 33 sets bit 1, and -1 sets bit
                // 31.
                m_SourceMap |= 1u << (uint32_t(source) & 31u);
                return;
            }
        }
    }
    ShaderBindChannel channel;
    channel.source = source;
    channel.target = target;
    m_Channels.push_back(channel);
    m_SourceMap |= 1u << (uint32_t(source) & 31u);
}

namespace
{
// A new named parameter list must be added here, or its names are neither packed nor resolved.
// Keywords are handled by the callers.
template <class F> void ForEachNamed(SerializedSubProgram& sub, F&& visit)
{
    for (auto& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
        visit(cb.m_Name, cb.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
    {
        for (auto& p : cb.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (auto& p : cb.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
    }
    for (auto& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}
} // namespace

void SerializedPass::ResolveNames()
{
    // Points at the keys of m_NameIndices, so that map must not change while this one is in use.
    std::unordered_map<int32_t, const std::string*> names;
    for (const auto& entry : m_NameIndices)
        names.emplace(entry.second, &entry.first);
    for (int type = 0; type < 6; ++type)
    {
        if ((m_ProgramMask & (1u << type)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[type].m_SubPrograms)
        {
            ForEachNamed(sub,
                         [&](std::string& name, int32_t& index)
                         {
                             // -1 means no name was assigned; the current text stays, as it does
                             // for an index absent from the table.
                             if (index == -1)
                                 return;
                             auto found = names.find(index);
                             if (found != names.end())
                                 name = *found->second;
                         });
            // Clears keywords left from earlier use, since the loop below can only add.
            sub.m_KeywordSet.Reset();
            for (uint16_t index : sub.m_KeywordIndices)
            {
                auto found = names.find(index);
                if (found != names.end())
                    sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate(found->second->c_str()));
            }
        }
    }
}

// Numbers names from 0 in order of first use: "_Color", "_MainTex", "_Color" become 0, 1, 0.
void SerializedPass::PackNames()
{
    m_NameIndices.clear();
    auto indexOf = [this](const std::string& name)
    {
        auto found = m_NameIndices.find(name);
        if (found != m_NameIndices.end())
            return found->second;
        // The size before insertion is the next free index.
        const int32_t index = int32_t(m_NameIndices.size());
        m_NameIndices.emplace(name, index);
        return index;
    };
    for (int type = 0; type < 6; ++type)
    {
        if ((m_ProgramMask & (1u << type)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[type].m_SubPrograms)
        {
            ForEachNamed(sub, [&](std::string& name, int32_t& index) { index = indexOf(name); });
            sub.m_KeywordIndices.clear();
            // Keywords are stored by name, not by registry number, and ResolveNames looks the
            // number up again.
            for (int k = 0; k < 256; ++k)
                if (sub.m_KeywordSet.IsEnabled(ShaderKeyword(k)))
                    sub.m_KeywordIndices.push_back(uint16_t(indexOf(ShaderKeywordRegistry::GetName(ShaderKeyword(k)))));
        }
    }
}

// Ids outside 0 to 22 give 19, as do several table entries. The mapping is not reversible: ids 2
// and 18 both give 4.
uint32_t GetShaderCompilerPlatform(int renderer)
{
    static const uint32_t kPlatforms[23] = {19, 1,  4,  19, 19, 19, 19, 19, 5,  19, 19, 9,
                                            10, 11, 12, 13, 14, 15, 4,  16, 17, 18, 0};
    if (renderer < 0 || renderer >= 23)
        return 19;
    return kPlatforms[renderer];
}
