/*
 * Mirrors Metal's object model in plain C++ classes whose mostly public fields let a caller read
 * back what a renderer asked for. A Device makes buffers, textures and state objects from
 * descriptors, and its CommandQueue hands out CommandBuffers, which in turn create the render,
 * blit and compute encoders. A render encoder holds the current state and bindings, and a draw
 * captures them in a DrawRecord that the command buffer compares again at completion. Encoding
 * must end before commit, and SetCompletion decides how long a committed buffer stays in flight.
 * The log, the errors, the completion mode and the switches for missing classes, failing libraries
 * and an absent device are shared by the whole process, so settings made for one run carry over
 * into the next.
 */
#pragma once

// A recording Metal in namespace metal. Nothing is rasterised: encoders log
// every call into one process-wide log, buffers and textures keep their
// bytes, and every draw keeps a hash of each buffer range bound for it. When
// its command buffer completes the ranges are hashed again; a change means
// the processor wrote memory the GPU was still reading (a violation).
//
// Objects are reference counted through Ref<T>; an object whose count drops
// to zero is kept as released, and any later use is recorded as an error.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace metal
{

// ---- the recording ----
std::vector<std::string>& Log();
void ClearLog();
// A line of the caller's own (what the shell did with Metal objects).
void LogLine(const std::string& text);
// Errors (use after release, encoders used after end, ...) and hash
// violations found at completion.
std::vector<std::string>& Errors();
// Answers by value, unlike Errors(), so the caller holds a snapshot that later recording or
// clearing does not touch.
std::vector<std::string> Violations();
void ClearErrors();
// Objects created so far, every kind counted.
uint64_t ObjectsCreated();
// Bytes hashed from the start of each bound buffer range.
void SetBoundRangeBytes(size_t bytes);
// Whether calls are written into the log (benchmarks turn it off).
void SetLogging(bool enabled);

// ---- objects ----
class Object
{
public:
    // Must not reach className(), directly or through a helper: the derived part does not exist
    // yet while this runs, and the call would be a pure virtual one.
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Needed before a raw pointer is given to Ref::Adopt by someone who does not already own a
    // reference.
    void retain() { ++m_Count; }
    void release();
    int retainCount() const { return m_Count; }
    bool isReleased() const { return m_Released; }
    // Records an error when the object is used after its release.
    void Check(const char* what) const;
    virtual const char* className() const = 0;
    std::string label;
    void setLabel(const std::string& text) { label = text; }
    // Has no initialiser here, so the constructor has to set it.
    uint32_t serial;

private:
    // Starts at 1 because the creator owns the first reference, which Ref::Adopt then takes over
    // without another retain. It is atomic because completion handlers run on another thread and
    // may copy or drop Refs there.
    std::atomic<int> m_Count{1};
    bool m_Released = false;
};

// Owning pointer that pairs one retain with one release. There is no constructor from a raw T*, so
// taking ownership has to be spelled out through Adopt. Example: Make gives a count of 1, copying
// the Ref makes it 2, and destroying both brings it to 0.
template <class T>
class Ref
{
public:
    Ref() = default;
    // Lets callers pass or return plain nullptr where a Ref is expected, for example to bind
    // nothing to a buffer slot.
    Ref(std::nullptr_t) {}
    // Takes over a +1 object (what new... calls answer).
    static Ref Adopt(T* object)
    {
        // The pointer is stored without a retain, since the +1 is already the caller's. Adopting a
        // borrowed pointer would give one reference two owners and bring the count to zero too
        // early.
        Ref r;
        r.m_Object = object;
        return r;
    }
    Ref(const Ref& other) : m_Object(other.m_Object)
    {
        if (m_Object)
            m_Object->retain();
    }
    // Steals the pointer, so the count does not change and the source is left empty. Being
    // noexcept lets std::vector move Refs when it grows instead of copying them with a retain and
    // release per element.
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    // Takes its argument by value, so one body serves copy and move assignment. The swap puts the
    // old object into the parameter, whose destructor releases it. Self-assignment holds: the copy
    // raises a count of 1 to 2 before the old reference is dropped, so it does not touch 0.
    Ref& operator=(Ref other)
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~Ref() { reset(); }
    // Nulling the pointer afterwards makes a second reset, or the destructor after a reset, do
    // nothing.
    void reset()
    {
        if (m_Object)
            m_Object->release();
        m_Object = nullptr;
    }
    // A borrowed pointer, with no reference added. Call retain() on it before passing it to
    // another Ref's Adopt.
    T* get() const { return m_Object; }
    // No null check is made, so test the Ref with its bool conversion before using -> or *.
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Compares identity, not contents: two buffers holding equal bytes are different, and two
    // empty Refs are equal.
    bool operator==(const Ref& o) const { return m_Object == o.m_Object; }
    bool operator!=(const Ref& o) const { return m_Object != o.m_Object; }

private:
    T* m_Object = nullptr;
};

// The new object's initial count of 1 passes straight to the Ref, so the result is its sole owner.
// Use this rather than new, for example Make<Buffer>(64) for 64 zeroed bytes.
template <class T, class... A>
Ref<T> Make(A&&... args)
{
    return Ref<T>::Adopt(new T(std::forward<A>(args)...));
}

struct Error
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// ---- descriptor classes by name ----
// The sixteen descriptor classes; null for names the framework lacks.
const void* ClassNamed(const char* name);
// Removes (or brings back) a class, as an older framework would lack it.
void SetClassMissing(const char* name, bool missing);

// ---- enumerations (Metal's values) ----
enum PixelFormat : uint64_t
{
    // Zero doubles as "no attachment" in the pipeline descriptor's format fields, which start at
    // 0. Those fields are plain uint64_t, so they can also carry a format that is not listed here.
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR16Float = 25,
    PixelFormatRG8Unorm = 30,
    PixelFormatR32Float = 55,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Float = 125,
    PixelFormatPVRTC_RGB_2BPP = 160,
    // In the pairs listed here the sRGB variant is the linear value plus one, as 160 and 161 or 70
    // and 71.
    PixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    PixelFormatPVRTC_RGB_4BPP = 162,
    PixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    PixelFormatPVRTC_RGBA_2BPP = 164,
    PixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    PixelFormatPVRTC_RGBA_4BPP = 166,
    PixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    PixelFormatETC2_RGB8 = 180,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
    PixelFormatDepth32Float_Stencil8 = 260,
};
enum CompareFunction : uint32_t
{
    CompareNever = 0,
    CompareLess = 1,
    CompareEqual = 2,
    CompareLessEqual = 3,
    CompareGreater = 4,
    CompareNotEqual = 5,
    CompareGreaterEqual = 6,
    CompareAlways = 7,
};
enum StencilOperation : uint32_t
{
    StencilKeep = 0,
    StencilZero = 1,
    StencilReplace = 2,
    StencilIncrementClamp = 3,
    StencilDecrementClamp = 4,
    StencilInvert = 5,
    StencilIncrementWrap = 6,
    StencilDecrementWrap = 7,
};
enum BlendFactor : uint32_t
{
    BlendFactorZero = 0,
    BlendFactorOne = 1,
    BlendFactorSourceColor = 2,
    BlendFactorOneMinusSourceColor = 3,
    BlendFactorSourceAlpha = 4,
    BlendFactorOneMinusSourceAlpha = 5,
    BlendFactorDestinationColor = 6,
    BlendFactorOneMinusDestinationColor = 7,
    BlendFactorDestinationAlpha = 8,
    BlendFactorOneMinusDestinationAlpha = 9,
    BlendFactorSourceAlphaSaturated = 10,
};
enum BlendOperation : uint32_t
{
    BlendOperationAdd = 0,
    BlendOperationSubtract = 1,
    BlendOperationReverseSubtract = 2,
    BlendOperationMin = 3,
    BlendOperationMax = 4,
};
enum VertexFormat : uint32_t
{
    VertexFormatInvalid = 0,
    VertexFormatUChar2 = 1,
    VertexFormatUChar3 = 2,
    VertexFormatUChar4 = 3,
    VertexFormatUChar4Normalized = 9,
    VertexFormatHalf2 = 25,
    VertexFormatHalf3 = 26,
    VertexFormatHalf4 = 27,
    VertexFormatFloat = 28,
    VertexFormatFloat2 = 29,
    VertexFormatFloat3 = 30,
    VertexFormatFloat4 = 31,
};
enum VertexStepFunction : uint32_t
{
    StepFunctionConstant = 0,
    StepFunctionPerVertex = 1,
    StepFunctionPerInstance = 2,
};
enum SamplerFilter : uint32_t
{
    SamplerMinMagFilterNearest = 0,
    SamplerMinMagFilterLinear = 1,
};
enum SamplerMipFilter : uint32_t
{
    SamplerMipFilterNotMipmapped = 0,
    SamplerMipFilterNearest = 1,
    SamplerMipFilterLinear = 2,
};
enum SamplerAddressMode : uint32_t
{
    SamplerAddressModeClampToEdge = 0,
    // The value 2 is Metal's own; 1 belongs to a mirrored clamp mode that is not listed, so do not
    // renumber.
    SamplerAddressModeRepeat = 2,
};
enum LoadAction : uint32_t
{
    LoadActionDontCare = 0,
    LoadActionLoad = 1,
    LoadActionClear = 2,
};
enum StoreAction : uint32_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    // Resolving needs a resolveTexture on the attachment as the destination for the averaged
    // samples.
    StoreActionMultisampleResolve = 2,
};
enum CullMode : uint32_t
{
    CullModeNone = 0,
    CullModeFront = 1,
    CullModeBack = 2,
};
enum Winding : uint32_t
{
    WindingClockwise = 0,
    WindingCounterClockwise = 1,
};
enum PrimitiveType : uint32_t
{
    PrimitiveTypePoint = 0,
    PrimitiveTypeLine = 1,
    PrimitiveTypeLineStrip = 2,
    PrimitiveTypeTriangle = 3,
    PrimitiveTypeTriangleStrip = 4,
};
enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    // The values are not consecutive: Metal's 1 and 6 are the 1D array and cube array types, which
    // are left out here.
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureType3D = 7,
};
// Values rise with progress, so "at least committed" can be tested with a >= comparison.
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusEnqueued = 1,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusScheduled = 3,
    CommandBufferStatusCompleted = 4,
};

// ---- resources ----
class Buffer final : public Object
{
public:
    // The vector zero-fills its elements, so a new buffer reads as zeroes until something is
    // written.
    explicit Buffer(size_t length) : bytes(length) {}
    const char* className() const override { return "MTLBuffer"; }
    void* contents();
    size_t length() const { return bytes.size(); }
    // Owned storage, so the buffer does not alias memory the caller passed in. Resizing this
    // vector would invalidate pointers into it that are already in use.
    std::vector<uint8_t> bytes;
};

// The default depth of 1 lets 2D callers set just width and height. An untouched Region covers no
// texels, because its width and height are 0.
struct Region
{
    int x = 0, y = 0, z = 0;
    int width = 0, height = 0, depth = 1;
};

class TextureDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLTextureDescriptor"; }
    TextureType textureType = TextureType2D;
    uint64_t pixelFormat = PixelFormatRGBA8Unorm;
    int width = 1, height = 1, depth = 1;
    int mipmapLevelCount = 1;
    int arrayLength = 1;
    int sampleCount = 1;
    uint32_t usage = 1;
};

// Bytes per block and block side of a pixel format (1 x 1 for plain ones).
struct FormatInfo
{
    // The defaults describe an uncompressed four-byte pixel such as RGBA8, where a row of 64
    // pixels takes 256 bytes. For compressed formats the sizes count whole blocks instead of
    // pixels.
    int blockBytes = 4;
    int blockWidth = 1, blockHeight = 1;
    // PVRTC levels have at least 2 x 2 blocks.
    int minimumBlocks = 1;
};
FormatInfo GetFormatInfo(uint64_t pixelFormat);

class Texture final : public Object
{
public:
    const char* className() const override { return "MTLTexture"; }
    TextureType textureType = TextureType2D;
    uint64_t pixelFormat = 0;
    int width = 0, height = 0, depth = 1;
    int mipmapLevelCount = 1, arrayLength = 1, sampleCount = 1;
    // Faces of a cube, elements of an array: slices.
    int SliceCount() const;
    size_t LevelBytes(int level) const;
    size_t LevelRowBytes(int level) const;
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    // replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:
    void replaceRegion(const Region& region, int level, int slice, const void* data, size_t bytesPerRow,
                       size_t bytesPerImage);
    // getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:
    void getBytes(void* destination, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level,
                  int slice) const;
    // Level bytes, per slice then level.
    std::vector<std::vector<uint8_t>> storage;
    // Levels of one slice lie next to each other: with 3 levels, slice 2 level 1 is element 2 * 3
    // + 1 = 7. There is no range check, and a level that is too high lands in the next slice, as
    // slice 0 level 3 gives element 3, which is slice 1 level 0. Changing mipmapLevelCount after
    // the storage is filled changes which element an index pair selects.
    std::vector<uint8_t>& Level(int slice, int level) { return storage[size_t(slice * mipmapLevelCount + level)]; }
    const std::vector<uint8_t>& Level(int slice, int level) const
    {
        return storage[size_t(slice * mipmapLevelCount + level)];
    }
    // Takes its sizes from the fields, as it has no parameters, so set dimensions, format and
    // counts first. Level() indexes storage and needs it to be filled already.
    void Allocate();
};

class Function final : public Object
{
public:
    explicit Function(std::string n) : name(std::move(n)) {}
    const char* className() const override { return "MTLFunction"; }
    std::string name;
};

class CompileOptions final : public Object
{
public:
    const char* className() const override { return "MTLCompileOptions"; }
    bool fastMathEnabled = true;
};

class Library final : public Object
{
public:
    const char* className() const override { return "MTLLibrary"; }
    // Succeeds when the name appears followed by "(".
    Ref<Function> newFunctionWithName(const std::string& name);
    // Kept after creation because function names are looked up in this text.
    std::string source;
};

// A token that makes every library containing it fail to compile.
void SetLibraryFailToken(const std::string& token);

// Describes where one vertex input lies. bufferIndex selects the entry of
// VertexDescriptor::layouts that supplies the stride: offset 12 with a stride of 20 puts the value
// for vertex 3 at byte 3 * 20 + 12 = 72 of the bound range.
class VertexAttributeDescriptor
{
public:
    VertexFormat format = VertexFormatInvalid;
    size_t offset = 0;
    size_t bufferIndex = 0;
    // Format starts as VertexFormatInvalid, so setting this without also choosing a format leaves
    // the combination that pipeline creation refuses.
    bool used = false;
};
class VertexBufferLayoutDescriptor
{
public:
    size_t stride = 0;
    VertexStepFunction stepFunction = StepFunctionPerVertex;
    // With the per-instance step function, 1 advances the data for each instance and 2 for every
    // second one. Metal expects 0 here when the step function is constant.
    size_t stepRate = 1;
    bool used = false;
};
class VertexDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLVertexDescriptor"; }
    VertexAttributeDescriptor attributes[31];
    VertexBufferLayoutDescriptor layouts[31];
};

class RenderPipelineColorAttachmentDescriptor
{
public:
    uint64_t pixelFormat = 0;
    bool blendingEnabled = false;
    // These defaults work out as source * 1 + destination * 0, so enabling blending alone leaves
    // the output unchanged. With SourceAlpha and OneMinusSourceAlpha, a source of 0.8 at alpha
    // 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
    BlendFactor sourceRGBBlendFactor = BlendFactorOne, destinationRGBBlendFactor = BlendFactorZero;
    BlendFactor sourceAlphaBlendFactor = BlendFactorOne, destinationAlphaBlendFactor = BlendFactorZero;
    BlendOperation rgbBlendOperation = BlendOperationAdd, alphaBlendOperation = BlendOperationAdd;
    // All four channel bits set: red 8, green 4, blue 2 and alpha 1.
    uint32_t writeMask = 15;
};

class RenderPipelineDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLRenderPipelineDescriptor"; }
    Ref<Function> vertexFunction, fragmentFunction;
    Ref<VertexDescriptor> vertexDescriptor;
    RenderPipelineColorAttachmentDescriptor colorAttachments[8];
    uint64_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0;
    int sampleCount = 1;
    bool alphaToCoverageEnabled = false;
};

// Holds values and names rather than Refs to the descriptor or functions, so later edits to the
// descriptor do not reach it, and it does not keep the functions alive.
class RenderPipelineState final : public Object
{
public:
    const char* className() const override { return "MTLRenderPipelineState"; }
    // A copy of what it was made from.
    uint64_t colorFormats[8] = {};
    RenderPipelineColorAttachmentDescriptor colorAttachments[8];
    VertexAttributeDescriptor attributes[31];
    VertexBufferLayoutDescriptor layouts[31];
    int sampleCount = 1;
    std::string vertexName, fragmentName;
};

// The three operations cover the three outcomes of a fragment: stencil test failed, stencil passed
// but depth failed, and both passed. The defaults pass every fragment and leave the stencil value
// as it was.
class StencilDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLStencilDescriptor"; }
    CompareFunction stencilCompareFunction = CompareAlways;
    StencilOperation stencilFailureOperation = StencilKeep;
    StencilOperation depthFailureOperation = StencilKeep;
    StencilOperation depthStencilPassOperation = StencilKeep;
    uint32_t readMask = 0xFFFFFFFF, writeMask = 0xFFFFFFFF;
};

class DepthStencilDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLDepthStencilDescriptor"; }
    // Always passing with depth writes off means an untouched descriptor behaves as if there were
    // no depth test.
    CompareFunction depthCompareFunction = CompareAlways;
    bool depthWriteEnabled = false;
    Ref<StencilDescriptor> frontFaceStencil, backFaceStencil;
};

class DepthStencilState final : public Object
{
public:
    const char* className() const override { return "MTLDepthStencilState"; }
    CompareFunction depthCompareFunction = CompareAlways;
    bool depthWriteEnabled = false;
    // The embedded front and back objects cannot be null, so these flags tell a face without a
    // stencil descriptor from one whose descriptor has default values.
    bool hasFront = false, hasBack = false;
    // Full Objects held by value, so constructing the state also runs the Object constructor for
    // both. Object deletes copying, so they have to be filled field by field.
    StencilDescriptor front, back;
};

class SamplerDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLSamplerDescriptor"; }
    SamplerFilter minFilter = SamplerMinMagFilterNearest, magFilter = SamplerMinMagFilterNearest;
    SamplerMipFilter mipFilter = SamplerMipFilterNotMipmapped;
    int maxAnisotropy = 1;
    SamplerAddressMode sAddressMode = SamplerAddressModeClampToEdge, tAddressMode = SamplerAddressModeClampToEdge,
                       rAddressMode = SamplerAddressModeClampToEdge;
};

class SamplerState final : public Object
{
public:
    const char* className() const override { return "MTLSamplerState"; }
    // Held by value and not assignable as a whole, because Object deletes copying. A field added
    // to SamplerDescriptor therefore has to be copied explicitly as well.
    SamplerDescriptor descriptor;
};

class ComputePipelineState final : public Object
{
public:
    const char* className() const override { return "MTLComputePipelineState"; }
    int maxTotalThreadsPerThreadgroup = 512;
    std::string functionName;
};

class ComputePipelineDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLComputePipelineDescriptor"; }
    Ref<Function> computeFunction;
};

// ---- render passes ----
class RenderPassAttachmentDescriptor
{
public:
    Ref<Texture> texture, resolveTexture;
    int level = 0, slice = 0, depthPlane = 0;
    // With these defaults neither the old contents nor the result is guaranteed to survive the
    // pass. Choose LoadActionLoad to draw over existing pixels and a storing action to keep the
    // outcome.
    LoadAction loadAction = LoadActionDontCare;
    StoreAction storeAction = StoreActionDontCare;
};
class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    double clearColor[4] = {0, 0, 0, 1};
};
class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    // The far end of Metal's 0 to 1 depth range, so with CompareLess the first fragment nearer
    // than 1.0 passes.
    double clearDepth = 1.0;
};
class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
};
class RenderPassDescriptor final : public Object
{
public:
    const char* className() const override { return "MTLRenderPassDescriptor"; }
    RenderPassColorAttachmentDescriptor colorAttachments[8];
    RenderPassDepthAttachmentDescriptor depthAttachment;
    RenderPassStencilAttachmentDescriptor stencilAttachment;
};

// ---- commands ----
class CommandBuffer;

struct BufferBinding
{
    // Owns a reference, so a buffer stays alive while bound even if the caller drops its own Ref.
    Ref<Buffer> buffer;
    size_t offset = 0;
};

class CommandEncoder : public Object
{
public:
    void endEncoding();
    bool ended() const { return m_Ended; }

protected:
    explicit CommandEncoder(CommandBuffer* owner) : m_Owner(owner) {}
    // Logs the call; an encoder used after its end records an error.
    void Record(const std::string& call);
    // A plain pointer that adds no reference, so the encoder does not keep its command buffer
    // alive. A Ref here would form a cycle with a command buffer that retains its encoders.
    CommandBuffer* m_Owner;
    bool m_Ended = false;
};

struct Viewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// What a draw saw.
struct DrawRecord
{
    std::string call;
    std::string state;
    struct Range
    {
        // Owning the buffer keeps its bytes available for the second hash, even when the caller
        // releases it right after commit.
        Ref<Buffer> buffer;
        size_t offset;
        size_t size;
        // The value taken at the draw, against which the hash at completion is compared. It covers
        // just the hashed range, so a write beyond that range goes unnoticed.
        uint64_t hash;
        std::string where;
    };
    std::vector<Range> ranges;
};

class RenderCommandEncoder final : public CommandEncoder
{
public:
    RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& pass);
    const char* className() const override { return "MTLRenderCommandEncoder"; }
    void setRenderPipelineState(const Ref<RenderPipelineState>& state);
    void setDepthStencilState(const Ref<DepthStencilState>& state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setTriangleFillMode(uint32_t mode);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index);
    void setFragmentBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index);
    void setVertexTexture(const Ref<Texture>& texture, size_t index);
    void setFragmentTexture(const Ref<Texture>& texture, size_t index);
    void setVertexSamplerState(const Ref<SamplerState>& sampler, size_t index);
    void setFragmentSamplerState(const Ref<SamplerState>& sampler, size_t index);
    void drawPrimitives(PrimitiveType type, size_t start, size_t count, size_t instances);
    // In Metal indexOffset counts bytes, not indices: starting at index 100 with 16-bit indices
    // means an offset of 200.
    void drawIndexedPrimitives(PrimitiveType type, size_t indexCount, uint32_t indexType, const Ref<Buffer>& indices,
                               size_t indexOffset, size_t instances);
    // In Metal the arguments are four 32-bit values (16 bytes) here and five (20 bytes) for the
    // indexed form, so the two layouts cannot be swapped.
    void drawPrimitivesIndirect(PrimitiveType type, const Ref<Buffer>& arguments, size_t offset);
    void drawIndexedPrimitivesIndirect(PrimitiveType type, uint32_t indexType, const Ref<Buffer>& indices,
                                       size_t indexOffset, const Ref<Buffer>& arguments, size_t offset);

    // What the encoder holds now.
    Ref<RenderPipelineState> pipeline;
    Ref<DepthStencilState> depthStencil;
    uint32_t stencilReference = 0;
    CullMode cullMode = CullModeNone;
    Winding winding = WindingClockwise;
    float depthBias = 0, slopeScale = 0;
    uint32_t fillMode = 0;
    Viewport viewport;
    ScissorRect scissor;
    // Keyed by slot index, so gaps between slots cost nothing and iteration runs in ascending slot
    // order. Vertex and fragment slots are separate: index 0 in one says nothing about index 0 in
    // the other.
    std::map<size_t, BufferBinding> vertexBuffers, fragmentBuffers;
    std::map<size_t, Ref<Texture>> vertexTextures, fragmentTextures;
    std::map<size_t, Ref<SamplerState>> vertexSamplers, fragmentSamplers;
    // A copy of the pass it was made with.
    Ref<RenderPassDescriptor> pass;
    std::vector<DrawRecord> draws;

private:
    void Draw(const std::string& call);
};

class BlitCommandEncoder final : public CommandEncoder
{
public:
    explicit BlitCommandEncoder(CommandBuffer* owner) : CommandEncoder(owner) {}
    const char* className() const override { return "MTLBlitCommandEncoder"; }
    // Copies at once (the stand-in has no GPU time).
    void copyFromTexture(const Ref<Texture>& source, int sourceSlice, int sourceLevel, const Region& sourceRegion,
                         const Ref<Texture>& destination, int destinationSlice, int destinationLevel, int x, int y,
                         int z);
    void copyFromTextureToBuffer(const Ref<Texture>& source, int slice, int level, const Region& region,
                                 const Ref<Buffer>& destination, size_t offset, size_t bytesPerRow,
                                 size_t bytesPerImage);
    void copyFromBuffer(const Ref<Buffer>& source, size_t sourceOffset, const Ref<Buffer>& destination,
                        size_t destinationOffset, size_t size);
    void generateMipmapsForTexture(const Ref<Texture>& texture);
};

class ComputeCommandEncoder final : public CommandEncoder
{
public:
    explicit ComputeCommandEncoder(CommandBuffer* owner) : CommandEncoder(owner) {}
    const char* className() const override { return "MTLComputeCommandEncoder"; }
    void setComputePipelineState(const Ref<ComputePipelineState>& state);
    void setBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index);
    void setTexture(const Ref<Texture>& texture, size_t index);
    void setSamplerState(const Ref<SamplerState>& sampler, size_t index);
    // The first three numbers count groups and the last three the threads within a group. Round
    // the group count up to cover an image: a width of 100 with 8 threads per group needs 13
    // groups, which run 104 threads across, so the kernel meets positions outside the image.
    void dispatchThreadgroups(int x, int y, int z, int tx, int ty, int tz);
    std::map<size_t, BufferBinding> buffers;
};

// Immediate leaves no time between commit and completion in which an overwrite could show up as a
// violation. Manual and FramesLate keep that window open, and FramesLate takes its length from the
// frames argument of SetCompletion.
enum class Completion
{
    Immediate,
    Manual,
    FramesLate,
};
// How committed command buffers complete: at once, when CompletePending is
// called, or after `frames` later commits.
void SetCompletion(Completion mode, int frames = 0);
// Completes up to `count` of the oldest committed command buffers; answers
// how many completed.
int CompletePending(int count = 1 << 30);
int PendingCount();

class CommandBuffer final : public Object
{
public:
    const char* className() const override { return "MTLCommandBuffer"; }
    ~CommandBuffer() override;
    void enqueue();
    // In Metal a command buffer is committed once, after its encoders have ended and its
    // completion handlers have been added.
    void commit();
    void waitUntilCompleted();
    // Handlers run on another thread when the buffer completes.
    void addCompletedHandler(std::function<void(CommandBuffer*)> handler);
    // Atomic, so it can be polled from any thread without taking m_Mutex.
    CommandBufferStatus status() const { return m_Status.load(); }
    Ref<RenderCommandEncoder> renderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass);
    Ref<BlitCommandEncoder> blitCommandEncoder();
    Ref<ComputeCommandEncoder> computeCommandEncoder();
    // The inline "class" declares Drawable in namespace metal ahead of its definition further
    // down. A reference to a Ref of an incomplete type is enough for this declaration.
    void presentDrawable(const Ref<class Drawable>& drawable);

    // Draws of every encoder, checked at completion.
    std::vector<DrawRecord> draws;
    void Complete();

private:
    std::atomic<CommandBufferStatus> m_Status{CommandBufferStatusNotEnqueued};
    // Handlers receive a raw pointer without a reference of their own, so one that keeps the
    // buffer must retain it first. A stored handler that captures a Ref to this same command
    // buffer forms a cycle and holds its count above zero.
    std::vector<std::function<void(CommandBuffer*)>> m_Handlers;
    // Ref<Object> lets one list hold objects of different kinds. Ref<Buffer> does not convert to
    // Ref<Object>, so adding an entry means calling retain() and then adopting the raw pointer;
    // without the retain, the list would take away a reference that belongs to someone else.
    std::vector<Ref<Object>> m_Retained;
    std::mutex m_Mutex;
    // Friendship is not inherited, so a derived encoder that uses these private members must be
    // named itself. BlitCommandEncoder is not listed and has no such access.
    friend class CommandEncoder;
    friend class RenderCommandEncoder;
    friend class ComputeCommandEncoder;
};

class CommandQueue final : public Object
{
public:
    const char* className() const override { return "MTLCommandQueue"; }
    Ref<CommandBuffer> commandBuffer();
};

class Drawable final : public Object
{
public:
    const char* className() const override { return "CAMetalDrawable"; }
    Ref<Texture> texture;
};

class Device final : public Object
{
public:
    const char* className() const override { return "MTLDevice"; }
    std::string name = "Stand-in GPU";
    // Feature sets the device supports (bit n: feature set n).
    uint32_t featureSets = 0x1F;
    // supportsTextureSampleCount:, not answered while empty.
    std::function<bool(int)> supportsTextureSampleCount;
    int maxThreadsPerThreadgroup = 512;
    // Shifts the wanted bit down to bit 0. With the default 0x1F, set 4 gives 1 and is supported,
    // while set 5 gives 0. The set must lie between 0 and 31, as shifting a 32-bit value by more
    // is undefined.
    bool supportsFeatureSet(int set) const { return (featureSets >> set) & 1u; }

    Ref<Buffer> newBufferWithLength(size_t length, uint32_t options);
    Ref<Buffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    Ref<Texture> newTextureWithDescriptor(const TextureDescriptor& descriptor);
    Ref<Library> newLibraryWithSource(const std::string& source, const CompileOptions* options, Error* error);
    // Fails when an attribute in use has vertex format 0.
    Ref<RenderPipelineState> newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                 Error* error);
    Ref<DepthStencilState> newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);
    Ref<SamplerState> newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);
    Ref<ComputePipelineState> newComputePipelineStateWithFunction(const Ref<Function>& function, Error* error);
    // newComputePipelineStateWithDescriptor:options:reflection:error:; fails
    // while computePipelineFailure is set, with it as the description.
    Ref<ComputePipelineState> newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& descriptor,
                                                                   uint32_t options, void* reflection, Error* error);
    std::string computePipelineFailure;
    Ref<CommandQueue> newCommandQueue();
};

class Layer final : public Object
{
public:
    const char* className() const override { return "CAMetalLayer"; }
    // A drawable with a BGRA8 texture of the layer's size and pixel format.
    // The script decides per call: 0 a drawable, 1 none, 2 a drawable
    // without a texture.
    Ref<Drawable> nextDrawable();
    // Empty unless a caller sets it. Calling an empty std::function throws std::bad_function_call,
    // so it has to be tested first.
    std::function<int()> drawableScript;
    int drawablesHandedOut = 0;
    // The drawable size in pixels.
    int width = 1, height = 1;
    uint64_t pixelFormat = PixelFormatBGRA8Unorm;
    Ref<Device> device;
    bool presentsWithTransaction = true;
    bool drawsAsynchronously = false;
    // In Metal such drawable textures can be rendered to but not sampled or copied from, so turn
    // this off before reading a drawable back.
    bool framebufferOnly = true;
    float backgroundColor[4] = {0, 0, 0, 0};
};

// MTLCreateSystemDefaultDevice; none while SetNoDevice(true).
Ref<Device> SystemDefaultDevice();
// While this is set, SystemDefaultDevice() answers an empty Ref, so callers must test the result
// before using ->. The setting is process-wide and lasts until it is set back to false.
void SetNoDevice(bool none);

// 64-bit FNV-1a.
uint64_t HashBytes(const void* data, size_t size);

} // namespace metal
