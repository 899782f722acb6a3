/*
 * Models the Metal API in plain memory: resources are byte vectors, encoders write calls down
 * instead of drawing, and no shader runs. Calls go to a text log and misuse to an error list. A
 * draw hashes the bytes behind its bound buffers, and commit puts the command buffer on one
 * process-wide pending list. Completing it hashes the same bytes again, reports a violation where
 * they differ, then runs the handlers. SetCompletion decides when that happens. Released objects
 * linger for a while, so that late calls on them can be reported.
 */
#include "platform/metal/Metal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <thread>

namespace metal
{
namespace
{
// Guards the call log, the error list and the violation list. It is not recursive, so nothing that
// holds it may call Append or LogCall.
std::mutex g_LogMutex;
std::atomic<uint64_t> g_Created{0};
// Raised before use, so the first object gets serial 1. Unlabelled objects appear in the log under
// this number.
std::atomic<uint32_t> g_Serial{0};
std::atomic<bool> g_Logging{true};
// How many bytes of each bound buffer a draw hashes, counted from the binding's offset. A larger
// value notices overwrites further into the buffer but makes each draw slower.
size_t g_RangeBytes = 64;
// When not empty, any library source that contains this text fails to compile.
std::string g_FailToken;
bool g_NoDevice = false;

std::vector<std::string>& ViolationList()
{
    // Allocated once and not destroyed, so objects that go away during process exit can still
    // report here. The other function-local lists follow the same pattern.
    static auto* list = new std::vector<std::string>();
    return *list;
}

// The list must be one of those guarded by g_LogMutex. The text is built by the caller before the
// lock is taken, so only the push happens under it.
void Append(std::vector<std::string>& list, std::string text)
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    list.push_back(std::move(text));
}

void LogCall(const std::string& text)
{
    // Switching logging off silences the call log alone. Errors and violations go through Append
    // directly and are still collected.
    if (g_Logging.load(std::memory_order_relaxed))
        Append(Log(), text);
}

// Released objects stay readable for a while so a late use is reported, not
// undefined; the oldest are freed.
std::deque<Object*>& Graveyard()
{
    static auto* list = new std::deque<Object*>();
    return *list;
}

std::mutex& GraveyardMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The name of an object in log lines: its label, or "#" and the serial when the label is empty, or
// "nil" for null. An unlabelled object with serial 12 prints as "#12".
std::string Id(const Object* object)
{
    if (!object)
        return "nil";
    return object->label.empty() ? "#" + std::to_string(object->serial) : object->label;
}

// The class names that ClassNamed can find. A name not in this table looks like a class the system
// does not have.
const char* const kClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLComputePipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};
std::set<std::string>& MissingClasses()
{
    static auto* set = new std::set<std::string>();
    return *set;
}

// Committed command buffers that have not completed, oldest at the front. The mutex guards the
// other three fields and must not be held while a buffer completes, because completion runs
// handlers that may commit again.
struct PendingList
{
    std::mutex mutex;
    std::deque<Ref<CommandBuffer>> buffers;
    Completion mode = Completion::Immediate;
    // Used with Completion::FramesLate: how many committed buffers may stay pending before the
    // oldest are completed.
    int frames = 0;
};
PendingList& Pending()
{
    static auto* list = new PendingList();
    return *list;
}
} // namespace

// Hands out the live list without locking, so read it when no other thread is making calls. Errors
// works the same way.
std::vector<std::string>& Log()
{
    static auto* log = new std::vector<std::string>();
    return *log;
}
void LogLine(const std::string& text)
{
    LogCall(text);
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    Log().clear();
}
std::vector<std::string>& Errors()
{
    static auto* list = new std::vector<std::string>();
    return *list;
}
// Returns a copy made under the lock, so the result stays stable while other threads go on drawing
// and completing.
std::vector<std::string> Violations()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    return ViolationList();
}
void ClearErrors()
{
    std::lock_guard<std::mutex> lock(g_LogMutex);
    Errors().clear();
    ViolationList().clear();
}
// Counts every object ever made. Releasing one does not lower it, so the difference between two
// readings is the number of allocations in between.
uint64_t ObjectsCreated() { return g_Created.load(); }
// Can be changed between a draw and its completion, because each recorded range keeps the size it
// was hashed with.
void SetBoundRangeBytes(size_t bytes) { g_RangeBytes = bytes; }
void SetLogging(bool enabled) { g_Logging = enabled; }
void SetLibraryFailToken(const std::string& token) { g_FailToken = token; }
void SetNoDevice(bool none) { g_NoDevice = none; }

// Mixes in one byte at a time by xor and multiply, so both the values and their order matter. A
// size of 0 returns the starting value without touching data, which means empty ranges compare
// equal.
uint64_t HashBytes(const void* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// ---- objects ----
Object::Object() : serial(++g_Serial) { ++g_Created; }

// Drops one reference. At zero the object is not deleted but marked released and put in the
// graveyard, with its members intact, so whatever it references stays held until it is evicted.
void Object::release()
{
    // A release of an object already in the graveyard is reported and otherwise ignored. Without
    // this it would be queued twice and later deleted twice.
    if (m_Released)
    {
        Append(Errors(), std::string("release after release of ") + className());
        return;
    }
    if (--m_Count > 0)
        return;
    m_Released = true;
    Object* oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(GraveyardMutex());
        auto& graveyard = Graveyard();
        graveyard.push_back(this);
        // Keeps the 256 most recently released objects. The 257th pushes the oldest out, and from
        // then on a late use of that one is no longer caught.
        if (graveyard.size() > 256)
        {
            oldest = graveyard.front();
            graveyard.pop_front();
        }
    }
    // Outside the lock: its members release what they hold.
    delete oldest;
}

// Only reports. The calling method carries on afterwards and works on the members that the
// released object still has.
void Object::Check(const char* what) const
{
    if (m_Released)
        Append(Errors(), std::string("use after release: ") + className() + " " + what);
}

// Returns the table's own string as an opaque handle, so equal names give the same pointer. Null
// means an unknown name or one hidden through SetClassMissing.
const void* ClassNamed(const char* name)
{
    if (!name || MissingClasses().count(name))
        return nullptr;
    for (const char* known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return known;
    return nullptr;
}

// Makes a known class look absent, or undoes that. It cannot add a class, because ClassNamed still
// requires the name to be in kClassNames.
void SetClassMissing(const char* name, bool missing)
{
    if (missing)
        MissingClasses().insert(name);
    else
        MissingClasses().erase(name);
}

// ---- resources ----
void* Buffer::contents()
{
    Check("contents");
    // Writes through this pointer are not logged. One that lands in a range used by a pending draw
    // shows up as a changed hash when the command buffer completes.
    return bytes.data();
}

// Gives the block size in bytes and pixels and the smallest number of blocks per side. Formats not
// listed keep the defaults of FormatInfo, so a format with another layout needs a case here before
// its level sizes come out right.
FormatInfo GetFormatInfo(uint64_t format)
{
    FormatInfo info;
    switch (format)
    {
    case PixelFormatA8Unorm:
    case PixelFormatR8Unorm:
    case PixelFormatStencil8:
        info.blockBytes = 1;
        break;
    case PixelFormatR16Float:
    case PixelFormatRG8Unorm:
        info.blockBytes = 2;
        break;
    case PixelFormatRGBA16Float:
    case PixelFormatDepth32Float_Stencil8:
        info.blockBytes = 8;
        break;
    case PixelFormatRGBA32Float:
        info.blockBytes = 16;
        break;
    case PixelFormatPVRTC_RGB_2BPP:
    case PixelFormatPVRTC_RGB_2BPP_sRGB:
    case PixelFormatPVRTC_RGBA_2BPP:
    case PixelFormatPVRTC_RGBA_2BPP_sRGB:
        // 8 bytes for a block of 8 by 4 pixels, at least 2 blocks each way. PVRTC needs that
        // minimum, so even a 1x1 level takes 2 * 2 * 8 = 32 bytes.
        info = {8, 8, 4, 2};
        break;
    case PixelFormatPVRTC_RGB_4BPP:
    case PixelFormatPVRTC_RGB_4BPP_sRGB:
    case PixelFormatPVRTC_RGBA_4BPP:
    case PixelFormatPVRTC_RGBA_4BPP_sRGB:
        info = {8, 4, 4, 2};
        break;
    case PixelFormatETC2_RGB8:
        info = {8, 4, 4, 1};
        break;
    default:
        break;
    }
    return info;
}

// Each cube has six faces, and each face is a slice of its own. A cube array of length 2 therefore
// has slices 0 to 11.
int Texture::SliceCount() const
{
    if (textureType == TextureTypeCube)
        return 6 * arrayLength;
    return arrayLength;
}
// Halves per level and stops at 1, so a width of 8 gives 8, 4, 2, 1 and then stays 1.
int Texture::LevelWidth(int level) const { return std::max(width >> level, 1); }
int Texture::LevelHeight(int level) const { return std::max(height >> level, 1); }
size_t Texture::LevelRowBytes(int level) const
{
    const FormatInfo f = GetFormatInfo(pixelFormat);
    // Rounds up to whole blocks, then applies the format's minimum. For 8-pixel-wide blocks with a
    // minimum of 2, a level 20 pixels wide needs (20 + 7) / 8 = 3 blocks, while one 4 pixels wide
    // needs 1 and gets 2.
    const int blocks = std::max((LevelWidth(level) + f.blockWidth - 1) / f.blockWidth, f.minimumBlocks);
    return size_t(blocks) * size_t(f.blockBytes);
}
size_t Texture::LevelBytes(int level) const
{
    const FormatInfo f = GetFormatInfo(pixelFormat);
    const int rows = std::max((LevelHeight(level) + f.blockHeight - 1) / f.blockHeight, f.minimumBlocks);
    // Depth shrinks with the level for 3D textures only. Other types count as one layer here and
    // keep their array layers or faces as separate slices.
    const int levelDepth = textureType == TextureType3D ? std::max(depth >> level, 1) : 1;
    return LevelRowBytes(level) * size_t(rows) * size_t(levelDepth);
}
// Gives every slice and level its own zero-filled byte vector. Type, format, dimensions, level
// count and array length must be set before the call, because the sizes come from them.
void Texture::Allocate()
{
    storage.assign(size_t(SliceCount() * mipmapLevelCount), {});
    for (int s = 0; s < SliceCount(); ++s)
        for (int l = 0; l < mipmapLevelCount; ++l)
            Level(s, l).assign(LevelBytes(l), 0);
}

// Copies caller data into one level of one slice. Positions and sizes are converted from pixels to
// blocks first, so compressed and plain formats share the same row loop.
void Texture::replaceRegion(const Region& region, int level, int slice, const void* data, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    Check("replaceRegion");
    LogCall("replaceRegion " + Id(this) + " level " + std::to_string(level) + " slice " + std::to_string(slice) +
            " " + std::to_string(region.width) + "x" + std::to_string(region.height) + " rowBytes " +
            std::to_string(bytesPerRow) + " imageBytes " + std::to_string(bytesPerImage));
    if (level < 0 || level >= mipmapLevelCount || slice < 0 || slice >= SliceCount() || !data)
    {
        Append(Errors(), "replaceRegion outside the texture");
        return;
    }
    auto& bytes = Level(slice, level);
    const FormatInfo f = GetFormatInfo(pixelFormat);
    // In this case the region is ignored. bytesPerImage gives the amount to copy, capped at the
    // level's size, and 0 means the full level.
    if (f.blockWidth > 1 && bytesPerRow == 0)
    {
        // Whole compressed level (PVRTC takes row bytes 0).
        std::memcpy(bytes.data(), data, std::min(bytes.size(), bytesPerImage ? bytesPerImage : bytes.size()));
        return;
    }
    const size_t rowBytes = LevelRowBytes(level);
    const size_t pixel = size_t(f.blockBytes);
    // Counts rows of blocks, not of pixels. A 6x6 region at 4,4 with 4x4 blocks of 8 bytes has (6
    // + 3) / 4 = 2 rows of 16 bytes and starts at block 1,1.
    const int rows = (region.height + f.blockHeight - 1) / f.blockHeight;
    const int blockX = region.x / f.blockWidth, blockY = region.y / f.blockHeight;
    const size_t copy = size_t((region.width + f.blockWidth - 1) / f.blockWidth) * pixel;
    for (int y = 0; y < rows; ++y)
    {
        const size_t at = size_t(blockY + y) * rowBytes + size_t(blockX) * pixel;
        // Tested for each row before its copy, so nothing is written past the level's end. Rows
        // copied before a failing one stay in place.
        if (at + copy > bytes.size())
        {
            Append(Errors(), "replaceRegion outside the texture");
            return;
        }
        std::memcpy(bytes.data() + at, static_cast<const uint8_t*>(data) + size_t(y) * bytesPerRow, copy);
    }
}

// Copies a region out of one level, with rows placed bytesPerRow apart in the destination. The
// unnamed third argument, the image stride, is not used. A bad level or slice leaves the
// destination unchanged.
void Texture::getBytes(void* destination, size_t bytesPerRow, size_t, const Region& region, int level,
                       int slice) const
{
    Check("getBytes");
    LogCall("getBytes " + Id(this) + " " + std::to_string(region.x) + "," + std::to_string(region.y) + " " +
            std::to_string(region.width) + "x" + std::to_string(region.height) + " rowBytes " +
            std::to_string(bytesPerRow));
    if (level < 0 || level >= mipmapLevelCount || slice < 0 || slice >= SliceCount())
        return;
    const auto& bytes = Level(slice, level);
    const size_t pixel = size_t(GetFormatInfo(pixelFormat).blockBytes);
    const size_t rowBytes = LevelRowBytes(level);
    for (int y = 0; y < region.height; ++y)
    {
        const size_t at = size_t(region.y + y) * rowBytes + size_t(region.x) * pixel;
        const size_t copy = size_t(region.width) * pixel;
        if (at + copy > bytes.size())
        {
            Append(Errors(), "getBytes outside the texture");
            return;
        }
        std::memcpy(static_cast<uint8_t*>(destination) + size_t(y) * bytesPerRow, bytes.data() + at, copy);
    }
}

// Finds a function by searching the source text for the name followed directly by "(", since
// nothing was really compiled. "main" needs "main(" and is not found in "main (". An empty or
// absent name gives null and no log line.
Ref<Function> Library::newFunctionWithName(const std::string& name)
{
    Check("newFunctionWithName");
    if (name.empty() || source.find(name + "(") == std::string::npos)
        return nullptr;
    auto function = Make<Function>(name);
    LogCall("newFunctionWithName " + name);
    return function;
}

// ---- encoders ----
void CommandEncoder::Record(const std::string& call)
{
    Check(call.c_str());
    if (m_Ended)
        Append(Errors(), std::string("call after endEncoding: ") + call);
    LogCall(call);
}

void CommandEncoder::endEncoding()
{
    Record(std::string(className()) + " endEncoding");
    // Set after Record, so the first endEncoding passes cleanly and a second one is reported as a
    // call after the end.
    m_Ended = true;
}

// Takes its own copy of the attachments, so the caller can change or reuse its descriptor without
// altering what this encoder says it renders to.
RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& p)
    : CommandEncoder(owner), pass(Make<RenderPassDescriptor>())
{
    pass->colorAttachments[0] = p.colorAttachments[0];
    for (int i = 0; i < 8; ++i)
        pass->colorAttachments[i] = p.colorAttachments[i];
    pass->depthAttachment = p.depthAttachment;
    pass->stencilAttachment = p.stencilAttachment;
}

void RenderCommandEncoder::setRenderPipelineState(const Ref<RenderPipelineState>& state)
{
    Record("setRenderPipelineState " + Id(state.get()));
    // Stored besides being logged, because Draw describes the state in force at that moment. The
    // other setters keep their values for the same reason or for later inspection.
    pipeline = state;
}
void RenderCommandEncoder::setDepthStencilState(const Ref<DepthStencilState>& state)
{
    Record("setDepthStencilState " + Id(state.get()));
    depthStencil = state;
}
void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Record("setStencilReferenceValue " + std::to_string(value));
    stencilReference = value;
}
void RenderCommandEncoder::setCullMode(CullMode mode)
{
    Record("setCullMode " + std::to_string(mode));
    cullMode = mode;
}
void RenderCommandEncoder::setFrontFacingWinding(Winding w)
{
    Record("setFrontFacingWinding " + std::to_string(w));
    winding = w;
}
// The clamp appears in the log only; the bias and the slope are kept.
void RenderCommandEncoder::setDepthBias(float bias, float slope, float clamp)
{
    Record("setDepthBias " + std::to_string(bias) + " " + std::to_string(slope) + " " + std::to_string(clamp));
    depthBias = bias;
    slopeScale = slope;
}
void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    Record("setTriangleFillMode " + std::to_string(mode));
    fillMode = mode;
}
void RenderCommandEncoder::setViewport(const Viewport& v)
{
    // The log shows whole numbers, cutting off fractions (10.75 prints as 10), while the stored
    // viewport keeps the exact values.
    Record("setViewport " + std::to_string(int(v.originX)) + " " + std::to_string(int(v.originY)) + " " +
           std::to_string(int(v.width)) + " " + std::to_string(int(v.height)));
    viewport = v;
}
void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    Record("setScissorRect " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height));
    scissor = r;
}
void RenderCommandEncoder::setVertexBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index)
{
    Record("setVertexBuffer " + Id(buffer.get()) + " " + std::to_string(offset) + " " + std::to_string(index));
    // Replaces the earlier binding at this index and holds a reference to the buffer. Binding null
    // keeps an entry, which Draw skips.
    vertexBuffers[index] = {buffer, offset};
}
void RenderCommandEncoder::setFragmentBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index)
{
    Record("setFragmentBuffer " + Id(buffer.get()) + " " + std::to_string(offset) + " " + std::to_string(index));
    fragmentBuffers[index] = {buffer, offset};
}
void RenderCommandEncoder::setVertexTexture(const Ref<Texture>& texture, size_t index)
{
    Record("setVertexTexture " + Id(texture.get()) + " " + std::to_string(index));
    vertexTextures[index] = texture;
}
void RenderCommandEncoder::setFragmentTexture(const Ref<Texture>& texture, size_t index)
{
    Record("setFragmentTexture " + Id(texture.get()) + " " + std::to_string(index));
    fragmentTextures[index] = texture;
}
void RenderCommandEncoder::setVertexSamplerState(const Ref<SamplerState>& sampler, size_t index)
{
    Record("setVertexSamplerState " + Id(sampler.get()) + " " + std::to_string(index));
    vertexSamplers[index] = sampler;
}
void RenderCommandEncoder::setFragmentSamplerState(const Ref<SamplerState>& sampler, size_t index)
{
    Record("setFragmentSamplerState " + Id(sampler.get()) + " " + std::to_string(index));
    fragmentSamplers[index] = sampler;
}

// Common end of all draw calls. It turns the current state into text, fingerprints each bound
// vertex and fragment buffer, and stores the record both on the encoder and on the command buffer.
void RenderCommandEncoder::Draw(const std::string& call)
{
    Record(call);
    DrawRecord draw;
    draw.call = call;
    draw.state = "pipeline " + Id(pipeline.get()) + " depth " + Id(depthStencil.get()) + " ref " +
                 std::to_string(stencilReference) + " cull " + std::to_string(cullMode) + " winding " +
                 std::to_string(winding) + " fill " + std::to_string(fillMode);
    // Adds one checked range for each bound buffer of a stage. Holding the buffer reference in the
    // range keeps its bytes readable until the command buffer completes.
    auto add = [&](const std::map<size_t, BufferBinding>& bindings, const char* stage) {
        for (const auto& [index, binding] : bindings)
        {
            if (!binding.buffer)
                continue;
            binding.buffer->Check("draw");
            // The range ends at the buffer's end. With 64 bytes to hash, a 256-byte buffer bound
            // at offset 224 gives 32, and one bound at 256 or beyond gives 0.
            const size_t size =
                binding.offset < binding.buffer->length() ? std::min(g_RangeBytes, binding.buffer->length() - binding.offset) : 0;
            draw.ranges.push_back({binding.buffer, binding.offset, size,
                                   HashBytes(binding.buffer->bytes.data() + binding.offset, size),
                                   std::string(stage) + " " + std::to_string(index)});
        }
    };
    add(vertexBuffers, "vertex");
    add(fragmentBuffers, "fragment");
    // The command buffer gets a copy because Complete takes that list away, while the encoder's
    // own list stays available. The lock is needed since completion may run on another thread.
    if (m_Owner)
    {
        std::lock_guard<std::mutex> lock(m_Owner->m_Mutex);
        m_Owner->draws.push_back(draw);
    }
    draws.push_back(std::move(draw));
}

// Shorthand for log text. It takes size_t, so a negative int cast for it prints as a very large
// number.
static std::string N(size_t v) { return std::to_string(v); }

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, size_t start, size_t count, size_t instances)
{
    Draw("drawPrimitives " + N(type) + " " + N(start) + " " + N(count) + " " + N(instances));
}
void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, size_t indexCount, uint32_t indexType,
                                                 const Ref<Buffer>& indices, size_t indexOffset, size_t instances)
{
    // The index buffer is checked for use after release but not hashed: only buffers bound through
    // setVertexBuffer and setFragmentBuffer are watched for overwrites.
    if (indices)
        indices->Check("drawIndexedPrimitives");
    Draw("drawIndexedPrimitives " + N(type) + " " + N(indexCount) + " " + N(indexType) + " " + Id(indices.get()) + " " +
         N(indexOffset) + " " + N(instances));
}
void RenderCommandEncoder::drawPrimitivesIndirect(PrimitiveType type, const Ref<Buffer>& arguments, size_t offset)
{
    Draw("drawPrimitivesIndirect " + N(type) + " " + Id(arguments.get()) + " " + N(offset));
}
void RenderCommandEncoder::drawIndexedPrimitivesIndirect(PrimitiveType type, uint32_t indexType,
                                                         const Ref<Buffer>& indices, size_t indexOffset,
                                                         const Ref<Buffer>& arguments, size_t offset)
{
    Draw("drawIndexedPrimitivesIndirect " + N(type) + " " + N(indexType) + " " + Id(indices.get()) + " " +
         N(indexOffset) + " " + Id(arguments.get()) + " " + N(offset));
}

// Copies through a temporary array, which also makes a copy within one texture work. The inner
// getBytes and replaceRegion write log lines too, so one copy shows up as three.
void BlitCommandEncoder::copyFromTexture(const Ref<Texture>& source, int sourceSlice, int sourceLevel,
                                         const Region& r, const Ref<Texture>& destination, int destinationSlice,
                                         int destinationLevel, int x, int y, int)
{
    Record("copyFromTexture " + Id(source.get()) + " " + Id(destination.get()) + " " + N(size_t(r.width)) + "x" +
           N(size_t(r.height)));
    if (!source || !destination)
        return;
    // The source format's size sets the stride for both the read and the write, so the two
    // textures must use the same number of bytes per pixel.
    const size_t pixel = size_t(GetFormatInfo(source->pixelFormat).blockBytes);
    std::vector<uint8_t> rows(size_t(r.width) * size_t(r.height) * pixel);
    source->getBytes(rows.data(), size_t(r.width) * pixel, 0, r, sourceLevel, sourceSlice);
    destination->replaceRegion({x, y, 0, r.width, r.height, 1}, destinationLevel, destinationSlice, rows.data(),
                               size_t(r.width) * pixel, 0);
}
void BlitCommandEncoder::copyFromTextureToBuffer(const Ref<Texture>& source, int slice, int level, const Region& r,
                                                 const Ref<Buffer>& destination, size_t offset, size_t bytesPerRow,
                                                 size_t bytesPerImage)
{
    Record("copyFromTextureToBuffer " + Id(source.get()) + " " + Id(destination.get()) + " " + N(size_t(r.x)) + "," +
           N(size_t(r.y)) + " " + N(size_t(r.width)) + "x" + N(size_t(r.height)));
    // A copy that does not fit is dropped after being logged, with no error entry. 4 rows of 256
    // bytes at offset 512 need a buffer of at least 1536 bytes. bytesPerRow must cover the
    // region's width for this test to hold.
    if (!source || !destination || offset + bytesPerRow * size_t(r.height) > destination->length())
        return;
    source->getBytes(destination->bytes.data() + offset, bytesPerRow, bytesPerImage, r, level, slice);
}
void BlitCommandEncoder::copyFromBuffer(const Ref<Buffer>& source, size_t sourceOffset,
                                        const Ref<Buffer>& destination, size_t destinationOffset, size_t size)
{
    Record("copyFromBuffer " + Id(source.get()) + " " + N(sourceOffset) + " " + Id(destination.get()) + " " +
           N(destinationOffset) + " " + N(size));
    // Both ranges must lie inside their buffers, otherwise nothing is copied. memmove is used
    // because source and destination may be the same buffer with overlapping ranges.
    if (source && destination && sourceOffset + size <= source->length() &&
        destinationOffset + size <= destination->length())
        std::memmove(destination->bytes.data() + destinationOffset, source->bytes.data() + sourceOffset, size);
}
// Leaves the texture's bytes alone: the smaller levels keep what they held, so reading them back
// does not give a filtered image.
void BlitCommandEncoder::generateMipmapsForTexture(const Ref<Texture>& texture)
{
    Record("generateMipmapsForTexture " + Id(texture.get()));
}

void ComputeCommandEncoder::setComputePipelineState(const Ref<ComputePipelineState>& state)
{
    Record("setComputePipelineState " + Id(state.get()));
}
// Remembers the binding, whereas textures and samplers set on this encoder are only logged.
// Compute buffers are not hashed, so overwriting one in flight is not reported.
void ComputeCommandEncoder::setBuffer(const Ref<Buffer>& buffer, size_t offset, size_t index)
{
    Record("setBuffer " + Id(buffer.get()) + " " + N(offset) + " " + N(index));
    buffers[index] = {buffer, offset};
}
void ComputeCommandEncoder::setTexture(const Ref<Texture>& texture, size_t index)
{
    Record("setTexture " + Id(texture.get()) + " " + N(index));
}
void ComputeCommandEncoder::setSamplerState(const Ref<SamplerState>& sampler, size_t index)
{
    Record("setSamplerState " + Id(sampler.get()) + " " + N(index));
}
// Logs the group counts and then the threads per group. No kernel runs, and the bound buffers do
// not change.
void ComputeCommandEncoder::dispatchThreadgroups(int x, int y, int z, int tx, int ty, int tz)
{
    Record("dispatchThreadgroups " + N(size_t(x)) + " " + N(size_t(y)) + " " + N(size_t(z)) + " " + N(size_t(tx)) +
           " " + N(size_t(ty)) + " " + N(size_t(tz)));
}

// ---- command buffers ----
void SetCompletion(Completion mode, int frames)
{
    auto& p = Pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.mode = mode;
    p.frames = frames;
}

int PendingCount()
{
    auto& p = Pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    return int(p.buffers.size());
}

// Completes up to count pending buffers, oldest first, and returns how many it did. The result is
// smaller than count when the list runs empty.
int CompletePending(int count)
{
    int done = 0;
    while (done < count)
    {
        // Takes over the list's reference, so the command buffer stays alive through Complete even
        // if its owner has let go of it.
        Ref<CommandBuffer> next;
        {
            auto& p = Pending();
            std::lock_guard<std::mutex> lock(p.mutex);
            if (p.buffers.empty())
                break;
            next = p.buffers.front();
            p.buffers.pop_front();
        }
        // Runs with the list unlocked, because handlers may commit or ask for the pending count,
        // and both take that mutex.
        next->Complete();
        ++done;
    }
    return done;
}

CommandBuffer::~CommandBuffer() = default;

// Moves the status forward only from the not-enqueued state. It reserves no place: the pending
// order is decided by commit.
void CommandBuffer::enqueue()
{
    Check("enqueue");
    LogCall("enqueue #" + std::to_string(serial));
    if (m_Status == CommandBufferStatusNotEnqueued)
        m_Status = CommandBufferStatusEnqueued;
}

// Puts the buffer on the pending list and then, depending on the mode, completes buffers before
// returning. In the immediate mode the handlers have therefore already run when commit returns.
void CommandBuffer::commit()
{
    Check("commit");
    LogCall("commit #" + std::to_string(serial));
    // The status values are compared by order, so this catches committed and completed buffers
    // alike. Queuing one twice would complete it twice.
    if (m_Status >= CommandBufferStatusCommitted)
    {
        Append(Errors(), "commit of a committed command buffer");
        return;
    }
    m_Status = CommandBufferStatusCommitted;
    auto& p = Pending();
    Completion mode;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        mode = p.mode;
        // retain adds the count that Adopt then takes over, so the list owns one reference and the
        // caller may release the buffer right after commit.
        p.buffers.push_back(Ref<CommandBuffer>::Adopt((retain(), this)));
    }
    if (mode == Completion::Immediate)
        CompletePending();
    else if (mode == Completion::FramesLate)
    {
        int extra;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            // With frames at 2, the first two commits complete nothing and the third gives 3 - 2 =
            // 1, which completes the oldest. Any other mode leaves the buffer pending until a wait
            // or CompletePending.
            extra = int(p.buffers.size()) - p.frames;
        }
        if (extra > 0)
            CompletePending(extra);
    }
}

// Drives the completion itself on the calling thread, so it also works in the modes that hold
// buffers back. Waiting before commit is reported and returns at once, since nothing pending could
// end that wait.
void CommandBuffer::waitUntilCompleted()
{
    Check("waitUntilCompleted");
    LogCall("waitUntilCompleted #" + std::to_string(serial));
    if (m_Status == CommandBufferStatusCompleted)
        return;
    if (m_Status < CommandBufferStatusCommitted)
    {
        Append(Errors(), "waitUntilCompleted before commit");
        return;
    }
    // Everything committed before it completes first (queue order).
    for (;;)
    {
        if (m_Status == CommandBufferStatusCompleted)
            return;
        if (CompletePending(1) == 0)
            return;
    }
}

// Handlers run in the order they were added. Add them before the buffer completes, because
// Complete takes the list once.
void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer*)> handler)
{
    Check("addCompletedHandler");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handlers.push_back(std::move(handler));
}

// Finishes the buffer in a fixed order: check the recorded ranges, set the status, let go of the
// retained objects, then run the handlers.
void CommandBuffer::Complete()
{
    std::vector<DrawRecord> checked;
    std::vector<std::function<void(CommandBuffer*)>> handlers;
    {
        // Both lists are moved out under the lock and used without it, so a handler can call
        // methods that take the same mutex.
        std::lock_guard<std::mutex> lock(m_Mutex);
        checked.swap(draws);
        handlers.swap(m_Handlers);
    }
    // Must come before the handlers, since a handler may well hand the buffers back for reuse, and
    // writes made then are legitimate.
    for (const DrawRecord& draw : checked)
        for (const DrawRecord::Range& range : draw.ranges)
            if (HashBytes(range.buffer->bytes.data() + range.offset, range.size) != range.hash)
                Append(ViolationList(), "overwritten while in flight: " + Id(range.buffer.get()) + " offset " +
                                            std::to_string(range.offset) + " (" + range.where + ") of " + draw.call);
    // Set before the handlers run, so a handler that looks at the status sees a completed buffer.
    m_Status = CommandBufferStatusCompleted;
    m_Retained.clear();
    if (!handlers.empty())
    {
        // Handlers run on another thread, as they do with Metal, but join makes Complete wait for
        // them. A caller must not hold a lock that a handler needs, or both would wait forever.
        std::thread worker([this, &handlers] {
            for (auto& handler : handlers)
                handler(this);
        });
        worker.join();
    }
}

// Logs the pass in one line and creates its encoder. Colour slots without a texture are left out,
// so the number after "color" is the slot and not a running count.
Ref<RenderCommandEncoder> CommandBuffer::renderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass)
{
    Check("renderCommandEncoderWithDescriptor");
    std::string text = "renderCommandEncoder";
    for (int i = 0; i < 8; ++i)
    {
        const auto& a = pass.colorAttachments[i];
        if (!a.texture)
            continue;
        text += " color" + std::to_string(i) + " " + Id(a.texture.get()) + " load " + std::to_string(a.loadAction) +
                " store " + std::to_string(a.storeAction);
        if (a.resolveTexture)
            text += " resolve " + Id(a.resolveTexture.get());
        // A clear without its colour would not say what the pass starts from.
        if (a.loadAction == LoadActionClear)
        {
            // Large enough for any values: %g prints at most 13 characters per number, so the text
            // needs at most 7 + 4 * 13 + 3 = 62 and the terminator.
            char colour[96];
            std::snprintf(colour, sizeof colour, " clear %g %g %g %g", a.clearColor[0], a.clearColor[1],
                          a.clearColor[2], a.clearColor[3]);
            text += colour;
        }
    }
    // The depth clear value is logged whatever the load action is, while the stencil text has no
    // clear value at all.
    if (pass.depthAttachment.texture)
        text += " depth " + Id(pass.depthAttachment.texture.get()) + " load " +
                std::to_string(pass.depthAttachment.loadAction) + " clear " +
                std::to_string(pass.depthAttachment.clearDepth);
    if (pass.stencilAttachment.texture)
        text += " stencil " + Id(pass.stencilAttachment.texture.get()) + " load " +
                std::to_string(pass.stencilAttachment.loadAction);
    LogCall(text);
    auto encoder = Make<RenderCommandEncoder>(this, pass);
    return encoder;
}
Ref<BlitCommandEncoder> CommandBuffer::blitCommandEncoder()
{
    Check("blitCommandEncoder");
    LogCall("blitCommandEncoder");
    return Make<BlitCommandEncoder>(this);
}
Ref<ComputeCommandEncoder> CommandBuffer::computeCommandEncoder()
{
    Check("computeCommandEncoder");
    LogCall("computeCommandEncoder");
    return Make<ComputeCommandEncoder>(this);
}
void CommandBuffer::presentDrawable(const Ref<Drawable>& drawable)
{
    Check("presentDrawable");
    LogCall("presentDrawable " + Id(drawable.get()));
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Keeps the drawable alive until Complete clears the list. The count is raised by hand because
    // the list holds plain Object references. The drawable must not be null here.
    m_Retained.push_back(Ref<Object>::Adopt((drawable->retain(), drawable.get())));
}

// The queue only creates and logs the buffer. All queues share one pending list, so buffers
// complete in commit order even across queues.
Ref<CommandBuffer> CommandQueue::commandBuffer()
{
    Check("commandBuffer");
    auto buffer = Make<CommandBuffer>();
    LogCall("commandBuffer #" + std::to_string(buffer->serial) + " queue #" + std::to_string(serial));
    return buffer;
}

// The script picks the outcome for each call: 1 gives no drawable, 2 gives a drawable without a
// texture, and anything else, or no script, gives a complete one.
Ref<Drawable> Layer::nextDrawable()
{
    Check("nextDrawable");
    const int mode = drawableScript ? drawableScript() : 0;
    if (mode == 1)
    {
        LogCall("nextDrawable none");
        return nullptr;
    }
    auto drawable = Make<Drawable>();
    // Counts drawables without a texture too, but not the calls that returned null.
    ++drawablesHandedOut;
    if (mode != 2)
    {
        drawable->texture = Make<Texture>();
        drawable->texture->pixelFormat = pixelFormat;
        drawable->texture->width = width;
        drawable->texture->height = height;
        // Must follow the assignments above, which determine how much storage is made.
        drawable->texture->Allocate();
    }
    LogCall("nextDrawable " + Id(drawable.get()));
    return drawable;
}

// ---- the device ----
Ref<Buffer> Device::newBufferWithLength(size_t length, uint32_t options)
{
    Check("newBufferWithLength");
    auto buffer = Make<Buffer>(length);
    // The options are only logged and do not change how the buffer behaves. The serial lets later
    // lines about this buffer be matched to its creation.
    LogCall("newBufferWithLength " + N(length) + " " + N(options) + " #" + N(buffer->serial));
    return buffer;
}
Ref<Buffer> Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    Check("newBufferWithBytes");
    auto buffer = Make<Buffer>(length);
    // Null bytes or a length of 0 skip the copy and still return a buffer of the requested length.
    if (bytes && length)
        std::memcpy(buffer->bytes.data(), bytes, length);
    LogCall("newBufferWithBytes " + N(length) + " " + N(options) + " #" + N(buffer->serial));
    return buffer;
}
Ref<Texture> Device::newTextureWithDescriptor(const TextureDescriptor& d)
{
    Check("newTextureWithDescriptor");
    // The descriptor is an object with its own lifetime, so using one after its release is
    // reported as well.
    d.Check("newTextureWithDescriptor");
    auto texture = Make<Texture>();
    texture->textureType = d.textureType;
    texture->pixelFormat = d.pixelFormat;
    texture->width = d.width;
    texture->height = d.height;
    texture->depth = d.depth;
    // At least one level and one layer, because a count of 0 would leave the texture with no
    // storage at all.
    texture->mipmapLevelCount = std::max(d.mipmapLevelCount, 1);
    texture->arrayLength = std::max(d.arrayLength, 1);
    texture->sampleCount = d.sampleCount;
    texture->Allocate();
    LogCall("newTexture #" + N(texture->serial) + " type " + N(d.textureType) + " format " + N(d.pixelFormat) + " " +
            N(size_t(d.width)) + "x" + N(size_t(d.height)) + "x" + N(size_t(d.depth)) + " levels " +
            N(size_t(texture->mipmapLevelCount)) + " samples " + N(size_t(d.sampleCount)));
    return texture;
}
Ref<Library> Device::newLibraryWithSource(const std::string& source, const CompileOptions* options, Error* error)
{
    Check("newLibraryWithSource");
    LogCall(std::string("newLibraryWithSource ") + N(source.size()) +
            (options && options->fastMathEnabled ? " fastMath" : ""));
    // The simulated compile error: it appears only when a fail token is set and found in the
    // source. Any other source is accepted unread.
    if (!g_FailToken.empty() && source.find(g_FailToken) != std::string::npos)
    {
        if (error)
            *error = {"Compilation failed", "unexpected token '" + g_FailToken + "'"};
        return nullptr;
    }
    auto library = Make<Library>();
    // Kept because newFunctionWithName looks for its functions in this text.
    library->source = source;
    return library;
}
// Copies what it needs out of the descriptor, so later changes to it do not reach the finished
// state. The call is logged before the checks, so failed attempts appear in the log too.
Ref<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d, Error* error)
{
    Check("newRenderPipelineStateWithDescriptor");
    LogCall("newRenderPipelineState " + d.label);
    // Only attributes marked as used need a valid format. This test precedes the vertex
    // function's, so a descriptor that fails both reports the attribute.
    if (d.vertexDescriptor)
        for (const auto& a : d.vertexDescriptor->attributes)
            if (a.used && a.format == VertexFormatInvalid)
            {
                if (error)
                    *error = {"Invalid vertex descriptor", "vertex attribute has an invalid format"};
                return nullptr;
            }
    if (!d.vertexFunction)
    {
        if (error)
            *error = {"No vertex function", "vertexFunction must not be nil"};
        return nullptr;
    }
    auto state = Make<RenderPipelineState>();
    // The label carries over so that draw records name this pipeline by it instead of by a serial.
    state->label = d.label;
    state->sampleCount = d.sampleCount;
    for (int i = 0; i < 8; ++i)
    {
        state->colorAttachments[i] = d.colorAttachments[i];
        state->colorFormats[i] = d.colorAttachments[i].pixelFormat;
    }
    if (d.vertexDescriptor)
        for (int i = 0; i < 31; ++i)
        {
            state->attributes[i] = d.vertexDescriptor->attributes[i];
            state->layouts[i] = d.vertexDescriptor->layouts[i];
        }
    state->vertexName = d.vertexFunction->name;
    // A pipeline without a fragment function is allowed, as for depth-only passes, and gets an
    // empty name.
    state->fragmentName = d.fragmentFunction ? d.fragmentFunction->name : "";
    return state;
}
Ref<DepthStencilState> Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d)
{
    Check("newDepthStencilStateWithDescriptor");
    LogCall("newDepthStencilState " + d.label);
    auto state = Make<DepthStencilState>();
    state->label = d.label;
    state->depthCompareFunction = d.depthCompareFunction;
    state->depthWriteEnabled = d.depthWriteEnabled;
    auto copy = [](StencilDescriptor& to, const StencilDescriptor& from) {
        to.stencilCompareFunction = from.stencilCompareFunction;
        to.stencilFailureOperation = from.stencilFailureOperation;
        to.depthFailureOperation = from.depthFailureOperation;
        to.depthStencilPassOperation = from.depthStencilPassOperation;
        to.readMask = from.readMask;
        to.writeMask = from.writeMask;
    };
    // The assignment inside the condition is intended: it records whether this side was given and
    // copies only then. Without a descriptor the side keeps its default settings.
    if ((state->hasFront = bool(d.frontFaceStencil)))
        copy(state->front, *d.frontFaceStencil);
    if ((state->hasBack = bool(d.backFaceStencil)))
        copy(state->back, *d.backFaceStencil);
    return state;
}
Ref<SamplerState> Device::newSamplerStateWithDescriptor(const SamplerDescriptor& d)
{
    Check("newSamplerStateWithDescriptor");
    LogCall("newSamplerState " + d.label);
    auto state = Make<SamplerState>();
    state->label = d.label;
    // Only the settings listed here are carried into the state, so a new sampler field must be
    // added to this list to be visible there.
    state->descriptor.minFilter = d.minFilter;
    state->descriptor.magFilter = d.magFilter;
    state->descriptor.mipFilter = d.mipFilter;
    state->descriptor.maxAnisotropy = d.maxAnisotropy;
    state->descriptor.sAddressMode = d.sAddressMode;
    state->descriptor.tAddressMode = d.tAddressMode;
    state->descriptor.rAddressMode = d.rAddressMode;
    return state;
}
Ref<ComputePipelineState> Device::newComputePipelineStateWithFunction(const Ref<Function>& function, Error* error)
{
    Check("newComputePipelineStateWithFunction");
    if (!function)
    {
        if (error)
            *error = {"No function", ""};
        return nullptr;
    }
    auto state = Make<ComputePipelineState>();
    state->functionName = function->name;
    state->maxTotalThreadsPerThreadgroup = maxThreadsPerThreadgroup;
    // Logged on success only, unlike render pipelines. A missing function leaves just the error.
    LogCall("newComputePipelineState " + function->name);
    return state;
}
Ref<ComputePipelineState> Device::newComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& descriptor,
                                                                       uint32_t, void*, Error* error)
{
    Check("newComputePipelineStateWithDescriptor");
    // The simulated build failure applies only when there is a function. Without one the call
    // falls through and reports the missing function instead.
    if (!computePipelineFailure.empty() && descriptor.computeFunction)
    {
        LogCall("newComputePipelineState " + descriptor.computeFunction->name + " failed");
        if (error)
            *error = {computePipelineFailure, "The kernel cannot be built"};
        return nullptr;
    }
    return newComputePipelineStateWithFunction(descriptor.computeFunction, error);
}
Ref<CommandQueue> Device::newCommandQueue()
{
    Check("newCommandQueue");
    LogCall("newCommandQueue");
    return Make<CommandQueue>();
}

Ref<Device> SystemDefaultDevice()
{
    // Tested on each call, so the device can be hidden and shown again. Once shown, it is the same
    // object as before.
    if (g_NoDevice)
        return nullptr;
    static auto* device = new Ref<Device>(Make<Device>());
    return *device;
}

} // namespace metal
