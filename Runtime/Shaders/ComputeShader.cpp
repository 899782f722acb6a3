/*
 * Stores compute shaders as variants per renderer and turns the one matching the current device
 * into programs, bind-point tables and constant buffers. Transfer fills m_Variants, with list
 * counts checked against the data left; AfterLoad then rebuilds the runtime state through
 * GetVariant and CreateRuntimeKernels. On OpenGL the resolve step also writes its results back
 * into the chosen variant. Device objects must be released before the kernel array is destroyed,
 * because that array holds the program pointers.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Strings/StringUtilities.h"

IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

// ---- transfer ----

namespace
{
// The thread-group size as stored: a "staticvector" of "unsigned int".
struct ThreadGroupSizeList : std::vector<uint32_t>
{
};

// Covers both byte orders of the plain stream read, where elements follow the current layout and
// MinStreamBytes therefore applies.
template <class TF> constexpr bool IsStreamRead()
{
    return std::is_same_v<TF, StreamReadTransfer> || std::is_same_v<TF, SwappedStreamReadTransfer>;
}

// The fewest stream bytes one element can take: a count is refused when even
// elements that small would run past the data, so a forged count never
// allocates more than the data could describe.
template <class T> constexpr uint64_t MinStreamBytes();
template <> constexpr uint64_t MinStreamBytes<ComputeShaderResource>()
{
    // Two names at 4 bytes each for an empty string's length, the bind point's 4 and the counter's
    // 4 + 4 make 20. Adding a field to Transfer means raising the matching figure here.
    return 20;
}
template <> constexpr uint64_t MinStreamBytes<ComputeShaderBuiltinSampler>()
{
    return 8;
}
template <> constexpr uint64_t MinStreamBytes<ComputeShaderParam>()
{
    // The name's length and five 4-byte values: 6 * 4 = 24.
    return 24;
}
template <> constexpr uint64_t MinStreamBytes<ComputeShaderCB>()
{
    // Name length, byteSize and the count of params, 4 bytes each.
    return 12;
}
template <> constexpr uint64_t MinStreamBytes<ComputeShaderKernel>()
{
    // Eight 4-byte items: the name's length, five list counts, the code's count and the count of
    // threadGroupSize.
    return 32;
}
template <> constexpr uint64_t MinStreamBytes<ComputeShaderVariant>()
{
    // Two 4-byte targets, two list counts and one byte for resourcesResolved make 17; the padding
    // after it is left out, which keeps the figure a lower bound.
    return 17;
}

// The fewest bytes a stored element of this layout takes: fixed-size nodes
// their size, an array its count, a structure the sum of its fields.
uint64_t MinStoredBytes(const TypeTreeIterator& node, int depth = 0)
{
    // Cutting off at depth 64 bounds the recursion on a stored tree. Returning 0 can only lower
    // the estimate, so it never causes a good list to be refused.
    if (node.IsNull() || depth > 64)
        return 0;
    const TypeTreeNode& n = node.Node();
    if (n.byteSize > 0)
        return uint64_t(n.byteSize);
    // Reached when the size is variable. A structure of an int and a string comes to 4 + 4 = 8,
    // the string counting only its array's length.
    if (n.isArray)
        return 4;
    uint64_t sum = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        sum += MinStoredBytes(child, depth + 1);
    return sum;
}

// A list read through its stored type tree (another layout or byte order):
// the count is held against the smallest stored element, as the plain reads
// hold it against the smallest current one.
template <class T> void TransferConvertedList(ConvertingReadTransfer& transfer, std::vector<T>& list, const char* name)
{
    ConversionFunction* conversion = nullptr;
    const int found = transfer.BeginField(name, SerializeTraits<std::vector<T>>::GetTypeString(), &conversion, 0);
    // An absent field leaves the list as it was and needs no EndField; the other outcomes must
    // close the field they opened.
    if (found == 0)
        return;
    if (found < 0)
    {
        // The stored type differs: a conversion fills the list if there is one, otherwise the list
        // stays as it was.
        if (conversion != nullptr)
            conversion(&list, transfer);
        transfer.EndField();
        return;
    }
    int32_t count = 0;
    if (transfer.BeginArray("Array", "Array", count))
    {
        CachedReader& reader = transfer.GetCachedReader();
        const uint64_t limit = std::min(reader.GetMaxPosition(), reader.GetCacher()->FileLength());
        // Elements start after the 4-byte count.
        const uint64_t at = transfer.GetCurrentPosition() + 4;
        // At least 1, so that a layout of unknown size still limits the count to the bytes left.
        const uint64_t least = std::max<uint64_t>(1, MinStoredBytes(transfer.GetCurrentNode().ArrayElement()));
        // The position is tested first because limit - at is unsigned and would wrap. With 100
        // bytes left and 20 per element, 5 pass and 6 are refused; a negative count becomes huge
        // as unsigned and is refused as well.
        if (at > limit || uint64_t(count) * least > limit - at)
        {
            reader.ReportCorrupted();
            list.clear();
        }
        else
        {
            list.resize(size_t(count));
            // Stops at the first read past the data, leaving the remaining elements unread.
            for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
                transfer.Transfer(list[size_t(i)], "data");
        }
        transfer.EndArray();
    }
    transfer.EndField();
}

template <class TF, class T> void TransferList(TF& transfer, std::vector<T>& list, const char* name)
{
    // Only reads need the count check, and each kind of read finds its element size differently.
    // Writers and the type tree builder take the plain path at the end.
    if constexpr (std::is_same_v<TF, ConvertingReadTransfer>)
        TransferConvertedList(transfer, list, name);
    else if constexpr (IsStreamRead<TF>())
    {
        CachedReader& reader = transfer.GetCachedReader();
        int32_t count = 0;
        transfer.ReadValue(count);
        // Checked before resize, so a bad count allocates nothing: 3 constant buffers need at
        // least 36 remaining bytes.
        if (count < 0 || uint64_t(count) * MinStreamBytes<T>() > reader.RemainingBytes())
        {
            reader.ReportCorrupted();
            list.clear();
            return;
        }
        list.resize(size_t(count));
        for (int32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
            transfer.Transfer(list[size_t(i)], "data");
    }
    else
        transfer.Transfer(list, name);
}
} // namespace

// A struct derived from std::vector does not match traits written for the vector itself, so it
// needs its own; these also give it the stored type name "staticvector".
template <> struct SerializeTraits<ThreadGroupSizeList>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef uint32_t value_type;
    static const char* GetTypeString() { return "staticvector"; }
    static void Resize(ThreadGroupSizeList& c, size_t n) { c.resize(n); }
};

template <class TF> void ComputeBufferCounter::Transfer(TF& transfer)
{
    transfer.Transfer(bindpoint, "bindpoint");
    transfer.Transfer(offset, "offset");
}

template <class TF> void ComputeShaderResource::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, name, "name");
    TransferPropertyName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(counter, "counter");
}

template <class TF> void ComputeShaderBuiltinSampler::Transfer(TF& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template <class TF> void ComputeShaderParam::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template <class TF> void ComputeShaderCB::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    TransferList(transfer, params, "params");
}

template <class TF> void ComputeShaderKernel::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, name, "name");
    TransferList(transfer, cbs, "cbs");
    TransferList(transfer, textures, "textures");
    TransferList(transfer, builtinSamplers, "builtinSamplers");
    TransferList(transfer, inBuffers, "inBuffers");
    TransferList(transfer, outBuffers, "outBuffers");
    transfer.Transfer(code, "code", 1);
    // This padding is part of the stored layout: without it threadGroupSize would be looked for in
    // the wrong place after code of uneven length.
    transfer.Align();
    // Readers start from what is held (an absent field keeps it) and keep at
    // most three values; writers always store three.
    ThreadGroupSizeList size;
    // Goes through a list because the stored form is one. Reading a stored {8, 4} over a held {1,
    // 1, 1} gives {8, 4, 1}.
    size.assign(threadGroupSize, threadGroupSize + 3);
    transfer.Transfer(size, "threadGroupSize");
    if constexpr (TF::IsReading())
        for (size_t i = 0; i < size.size() && i < 3; ++i)
            threadGroupSize[i] = size[i];
}

template <class TF> void ComputeShaderVariant::Transfer(TF& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    TransferList(transfer, kernels, "kernels");
    TransferList(transfer, constantBuffers, "constantBuffers");
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    transfer.Align();
}

template <class TF> void ComputeShader::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    // No record holds a reference: the remap visits the base alone.
    if constexpr (!TF::IsRemapPPtrTransfer())
        TransferList(transfer, m_Variants, "variants");
}

// ---- lifetime ----

ComputeShader::ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    // Cleanup has handed the device objects back already.
    DestroyRuntimeKernels();
}

void ComputeShader::RegisterClass()
{
    RegisterObjectClass<ComputeShader, NamedObject>("ComputeShader", "", 72, false);
}

void ComputeShader::AfterLoad(int)
{
    // The order matters: the release walks the kernel array that the next call frees, and creation
    // overwrites the pointers without freeing what they held.
    ReleaseDeviceResources();
    DestroyRuntimeKernels();
    CreateRuntimeKernels();
}

// ---- variant choice ----

namespace
{
bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Without a device this gives kGfxRendererNone, which takes the path for renderers other than
// OpenGL.
int CurrentRenderer()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNone;
}
} // namespace

// Finds the variant for a renderer, adding an empty one if none fits, so the result is always
// usable. The reference points into m_Variants and dies when a later call adds to that list.
// Outside OpenGL the level plays no part in the search.
ComputeShaderVariant& ComputeShader::GetVariant(int renderer, int level)
{
    bool allowLower = false;
    bool esFamily = false;
    if (renderer == kCurrentRenderer)
    {
        renderer = CurrentRenderer();
        if (IsOpenGLRenderer(renderer))
        {
            // The device's own level replaces the one passed in, and only here may a lower level
            // stand in. A caller naming an OpenGL renderer itself gets an exact match or a new
            // variant.
            level = GetGraphicsCaps().openGLLevel;
            allowLower = true;
            esFamily = level >= 1 && level <= 4;
        }
    }
    if (IsOpenGLRenderer(renderer))
    {
        // Levels 1 to 4 and 5 to 12 are separate families, and a fallback never crosses between
        // them. At level 7 with 3, 5 and 6 stored, 6 is chosen; at level 5 with only 3 stored,
        // none is.
        const int familyLow = esFamily ? 1 : 5, familyHigh = esFamily ? 4 : 12;
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant& v : m_Variants)
        {
            if (v.targetRenderer != renderer)
                continue;
            // An exact level wins at once, even if a lower candidate was found earlier.
            if (v.targetLevel == level)
                return v;
            if (allowLower && v.targetLevel >= familyLow && v.targetLevel <= familyHigh && v.targetLevel < level &&
                (best == nullptr || v.targetLevel > best->targetLevel))
                best = &v;
        }
        if (best != nullptr)
            return *best;
    }
    else
    {
        for (ComputeShaderVariant& v : m_Variants)
            if (v.targetRenderer == renderer)
                return v;
    }
    // The new variant has no kernels. It stays in the list, so the same request finds it next time
    // and a later write stores it too.
    ComputeShaderVariant added;
    added.targetRenderer = renderer;
    added.targetLevel = level;
    m_Variants.push_back(std::move(added));
    return m_Variants.back();
}

// ---- runtime kernels ----

namespace
{
// The device's view of a kernel, and back: on OpenGL the resolve step
// rewrites the lists from the linked program.
ComputeKernelDescription DescribeKernel(const ComputeShaderKernel& k)
{
    // Built-in samplers are not part of this description; CreateRuntimeKernels takes them straight
    // from the stored kernel.
    ComputeKernelDescription d;
    std::copy(k.threadGroupSize, k.threadGroupSize + 3, d.threadGroupSize);
    for (const ComputeShaderResource& r : k.cbs)
        d.constantBufferBindings.push_back({r.name.index, r.bindPoint});
    for (const ComputeShaderResource& r : k.textures)
        d.textures.push_back({r.name.index, r.bindPoint, 0, 0});
    for (const ComputeShaderResource& r : k.inBuffers)
        d.buffers.push_back({r.name.index, r.bindPoint});
    for (const ComputeShaderResource& r : k.outBuffers)
    {
        d.images.push_back({r.name.index, r.bindPoint});
        // One kind per image keeps the two lists parallel.
        d.imageKinds.push_back(4);
    }
    return d;
}

ComputeShaderResource Resource(int32_t nameId, int32_t bindPoint)
{
    ComputeShaderResource r;
    r.name.index = nameId;
    r.bindPoint = bindPoint;
    return r;
}

// Replaces the four lists instead of merging, so entries the resolve step dropped disappear. The
// rebuilt entries carry a name and bind point only; code and built-in samplers stay as they were.
void TakeResolvedKernel(const ComputeKernelDescription& d, ComputeShaderKernel& k)
{
    std::copy(d.threadGroupSize, d.threadGroupSize + 3, k.threadGroupSize);
    k.cbs.clear();
    for (const auto& b : d.constantBufferBindings)
        k.cbs.push_back(Resource(b.nameId, b.binding));
    k.textures.clear();
    for (const auto& t : d.textures)
        k.textures.push_back(Resource(t.nameId, t.unit));
    k.inBuffers.clear();
    for (const auto& b : d.buffers)
        k.inBuffers.push_back(Resource(b.nameId, b.binding));
    k.outBuffers.clear();
    for (const auto& i : d.images)
        k.outBuffers.push_back(Resource(i.nameId, i.unit));
}

ComputeSharedConstantBuffers DescribeConstantBuffers(const std::vector<ComputeShaderCB>& list)
{
    // Keeps the order of the list, since later steps identify a constant buffer by its position.
    ComputeSharedConstantBuffers shared;
    for (const ComputeShaderCB& cb : list)
    {
        ComputeSharedConstantBuffers::Buffer b{cb.name.index, cb.byteSize, {}};
        for (const ComputeShaderParam& p : cb.params)
            b.members.push_back({p.name.index, p.offset, p.type, p.rowCount, p.colCount, p.arraySize});
        shared.buffers.push_back(std::move(b));
    }
    return shared;
}

void TakeResolvedConstantBuffers(const ComputeSharedConstantBuffers& shared, std::vector<ComputeShaderCB>& list)
{
    // Takes over the complete shared list each time, so repeating this after every kernel adds no
    // duplicates.
    list.clear();
    for (const ComputeSharedConstantBuffers::Buffer& b : shared.buffers)
    {
        ComputeShaderCB cb;
        cb.name.index = b.nameId;
        cb.byteSize = b.size;
        for (const ComputeConstantMember& m : b.members)
        {
            ComputeShaderParam p;
            p.name.index = m.nameId;
            p.type = m.type;
            p.offset = m.offset;
            p.arraySize = m.arraySize;
            p.rowCount = m.rows;
            p.colCount = m.columns;
            cb.params.push_back(p);
        }
        list.push_back(std::move(cb));
    }
}

bool KernelFits(const ComputeShaderKernel& k)
{
    // Exactly 16 entries still fit. The kernel's cbs are not counted here, because their table has
    // one slot per constant buffer of the variant, which FitsBindingTables checks.
    const size_t n = kComputeBindingTableSize;
    return k.textures.size() <= n && k.builtinSamplers.size() <= n && k.inBuffers.size() <= n &&
           k.outBuffers.size() <= n;
}
} // namespace

bool ComputeShader::FitsBindingTables(const ComputeShaderVariant& variant) const
{
    if (variant.constantBuffers.size() > size_t(kComputeBindingTableSize))
        return false;
    for (const ComputeShaderKernel& k : variant.kernels)
        if (!KernelFits(k))
            return false;
    return true;
}

// Builds the runtime state for the current renderer's variant. It expects the earlier state to be
// gone already, as AfterLoad ensures. The early returns come before anything is created, leaving a
// shader without kernels.
void ComputeShader::CreateRuntimeKernels()
{
    // The reference stays valid for the whole method because nothing below adds to m_Variants.
    ComputeShaderVariant& v = GetVariant(kCurrentRenderer, 0);
    GfxDevice* device = GetGfxDeviceUnchecked();
    const bool openGL = IsOpenGLRenderer(CurrentRenderer());
    // The binding tables hold 16 entries: a larger asset is refused whole.
    if (!FitsBindingTables(v))
    {
        WriteLogMessage(
            FormatString("ComputeShader '%s' uses more than 16 constant buffers, textures, samplers or buffers "
                         "per kernel and cannot be used",
                         GetName())
                .c_str(),
            0, "", 0, kLogError);
        return;
    }
    // On OpenGL the buffer list comes from the linked programs, so the stored one is dropped
    // before it can be mixed in.
    if (openGL)
        v.constantBuffers.clear();
    // Stored sizes come from outside data: one past any device's limit would
    // have the shadow block allocated whole (or its int total wrap).
    for (const ComputeShaderCB& cb : v.constantBuffers)
        if (cb.byteSize < 0 || cb.byteSize > kComputeMaxConstantBufferSize)
        {
            WriteLogMessage(FormatString("ComputeShader '%s' has a constant buffer of %d bytes (at most %d) and "
                                         "cannot be used",
                                         GetName(), int(cb.byteSize), int(kComputeMaxConstantBufferSize))
                                .c_str(),
                            0, "", 0, kLogError);
            return;
        }

    m_KernelCount = int32_t(v.kernels.size());
    // The () value-initializes the array, so ReleaseDeviceResources can walk it even if the loop
    // below stops before reaching every kernel.
    m_RuntimeKernels = m_KernelCount > 0 ? new ComputeShaderRuntimeKernel[size_t(m_KernelCount)]() : nullptr;
    // Created once outside the loop, so all kernels resolve against the same set of constant
    // buffers.
    ComputeSharedConstantBuffers shared = DescribeConstantBuffers(v.constantBuffers);
    for (int32_t i = 0; i < m_KernelCount; ++i)
    {
        ComputeShaderKernel& k = v.kernels[size_t(i)];
        ComputeShaderRuntimeKernel& rk = m_RuntimeKernels[i];
        // Without a device the tables are still filled from the stored lists, and the kernels
        // simply have no program.
        if (device != nullptr)
        {
            rk.program = device->CreateComputeProgram(k.code.data(), k.code.size());
            // The device works on a copy; only OpenGL copies the result back. This must come
            // before the tables are filled, as they are built from the lists it may replace.
            ComputeKernelDescription d = DescribeKernel(k);
            device->ResolveComputeProgramResources(rk.program, d, &shared, rk.deviceBindings,
                                                   v.resourcesResolved ? 1u : 0u);
            if (openGL)
            {
                TakeResolvedKernel(d, k);
                TakeResolvedConstantBuffers(shared, v.constantBuffers);
            }
        }
        // Checked again because resolving can lengthen the lists, and the loops below write into
        // 16-entry tables without further checks. Giving up here also undoes the kernels already
        // built, releasing the programs before their array is freed.
        if (!FitsBindingTables(v))
        {
            WriteLogMessage(FormatString("ComputeShader '%s' uses more than 16 constant buffers, textures, samplers or "
                                         "buffers per kernel and cannot be used",
                                         GetName())
                                .c_str(),
                            0, "", 0, kLogError);
            ReleaseDeviceResources();
            DestroyRuntimeKernels();
            return;
        }
        // -1 marks a constant buffer this kernel does not use. Slots follow the variant's list,
        // not the kernel's: with buffers A, B, C and a kernel using only B at bind point 3, the
        // table starts -1, 3, -1.
        std::fill(rk.constantBufferBindPoint, rk.constantBufferBindPoint + kComputeBindingTableSize, -1);
        for (const ComputeShaderResource& cb : k.cbs)
            for (size_t c = 0; c < v.constantBuffers.size(); ++c)
                if (v.constantBuffers[c].name == cb.name)
                {
                    rk.constantBufferBindPoint[c] = cb.bindPoint;
                    break;
                }
        for (size_t j = 0; j < k.textures.size(); ++j)
        {
            rk.textureBindPoint[j] = k.textures[j].bindPoint;
            // Texture slots start with id 0 and a 2D dimension.
            rk.textureId[j] = 0;
            rk.textureDimension[j] = kTexDim2D;
        }
        // Sampler in the upper 16 bits, bind point in the lower: sampler 2 at bind point 5 gives
        // 0x00020005. A bind point above 0xFFFF would spill into the sampler's half.
        for (size_t j = 0; j < k.builtinSamplers.size(); ++j)
            rk.builtinSampler[j] =
                (uint32_t(k.builtinSamplers[j].sampler) << 16) | uint32_t(k.builtinSamplers[j].bindPoint);
        for (size_t j = 0; j < k.inBuffers.size(); ++j)
        {
            rk.inBindPoint[j] = k.inBuffers[j].bindPoint;
            rk.inCounter[j] = {k.inBuffers[j].counter.bindpoint, k.inBuffers[j].counter.offset};
            rk.inId[j] = 0;
        }
        for (size_t j = 0; j < k.outBuffers.size(); ++j)
        {
            rk.outBindPoint[j] = k.outBuffers[j].bindPoint;
            rk.outCounter[j] = {k.outBuffers[j].counter.bindpoint, k.outBuffers[j].counter.offset};
            rk.outIdA[j] = rk.outIdB[j] = 0;
            rk.outDimension[j] = kTexDim2D;
        }
    }

    // Packs all constant buffers end to end in one block: sizes 64, 16 and 32 get offsets 0, 64
    // and 80, for a total of 112.
    int32_t total = 0;
    for (size_t c = 0; c < v.constantBuffers.size(); ++c)
    {
        const int32_t size = v.constantBuffers[c].byteSize;
        m_ConstantBufferSize[c] = size;
        m_ConstantBufferOffset[c] = total;
        total += size;
    }
    m_ConstantBufferDataSize = total;
    // Starts zeroed; with no bytes to hold, the pointer stays null.
    m_ConstantBufferData = total > 0 ? new uint8_t[size_t(total)]() : nullptr;
    // Remembered separately because the variant's list may have changed by the time the buffers
    // are released.
    m_CreatedConstantBufferCount = int32_t(v.constantBuffers.size());
    if (device != nullptr)
        device->CreateComputeConstantBuffers(m_CreatedConstantBufferCount,
                                             reinterpret_cast<const uint32_t*>(m_ConstantBufferSize),
                                             m_ConstantBufferHandle);
}

void ComputeShader::ReleaseDeviceResources()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    for (int32_t i = 0; i < m_KernelCount; ++i)
    {
        ComputeShaderRuntimeKernel& rk = m_RuntimeKernels[i];
        // If the device is already gone, the pointers are just dropped. Clearing them, like the
        // count and handles below, makes a second call harmless.
        if (device != nullptr && rk.program != nullptr)
            device->DestroyComputeProgram(rk.program);
        rk.program = nullptr;
        rk.deviceBindings.uniforms.clear();
    }
    // Exactly the buffers the last creation asked for.
    if (device != nullptr && m_CreatedConstantBufferCount > 0)
        device->DestroyComputeConstantBuffers(m_CreatedConstantBufferCount, m_ConstantBufferHandle);
    std::fill(m_ConstantBufferHandle, m_ConstantBufferHandle + kComputeBindingTableSize, nullptr);
    m_CreatedConstantBufferCount = 0;
}

void ComputeShader::DestroyRuntimeKernels()
{
    // Frees only memory, so the device objects must have been released first. Deleting null is
    // allowed and everything is reset, so this may run repeatedly, as when the destructor follows
    // a refused load.
    delete[] m_RuntimeKernels;
    m_RuntimeKernels = nullptr;
    delete[] m_ConstantBufferData;
    m_ConstantBufferData = nullptr;
    m_KernelCount = 0;
    m_ConstantBufferDataSize = 0;
}
