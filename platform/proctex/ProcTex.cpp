/*
 * Turns packages of texture graphs into pixels in two stages. The linker half parses package bytes
 * with ReadPackage, gathers their inputs and outputs in a LinkerHandle, and LinkerLink serialises
 * the chosen ones into one linked block. The engine half loads that block into an EngineHandle,
 * takes input values and output identifiers through the push calls, and evaluates the queued
 * outputs in EngineCompute. Each result exists just while the output-completed callback runs, so
 * EngineRetrieveOutput has to be called from there. Handles hold a plain pointer to their context,
 * which must therefore outlive them.
 */
#include "platform/proctex/ProcTex.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>

// Sections: byte helpers; packages; linker; linked data; engine.

namespace proctex
{
namespace
{
// ---- byte helpers ----
class Reader
{
public:
    // Borrows the bytes without copying them, so they must stay alive while the reader is used.
    // The position never passes the size, which is why the remaining length, m_Size - m_Pos, can
    // be computed unsigned without wrapping.
    Reader(const void* bytes, size_t size) : m_Data(static_cast<const uint8_t*>(bytes)), m_Size(size) {}
    bool U32(uint32_t& v)
    {
        if (m_Size - m_Pos < 4 || m_Pos > m_Size)
            return Fail();
        // memcpy rather than a cast, because strings of odd length leave later fields unaligned.
        // Values are in host byte order, as Writer stores them.
        std::memcpy(&v, m_Data + m_Pos, 4);
        m_Pos += 4;
        return true;
    }
    bool F32(float& v)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool Bytes(void* out, size_t n)
    {
        if (m_Size - m_Pos < n)
            return Fail();
        std::memcpy(out, m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    bool String(std::string& s)
    {
        uint32_t n;
        // The length is compared with what remains before the string is built, so a bogus length
        // fails here instead of causing a huge allocation.
        if (!U32(n) || m_Size - m_Pos < n)
            return Fail();
        s.assign(reinterpret_cast<const char*>(m_Data + m_Pos), n);
        m_Pos += n;
        return true;
    }
    // A count of records of at least `minimumBytes` each must fit the rest.
    bool Count(uint32_t& n, size_t minimumBytes)
    {
        if (!U32(n))
            return false;
        // The product is taken in 64 bits, since 32 bits could wrap for a large count and let it
        // pass. With 100 bytes left and records of at least 28, a count of 3 (84) passes and 4
        // (112) fails. A minimum of 0 skips the test and leaves it to the caller.
        if (minimumBytes != 0 && uint64_t(n) * minimumBytes > m_Size - m_Pos)
            return Fail();
        return true;
    }
    size_t Position() const { return m_Pos; }

private:
    bool Fail()
    {
        // Jumping to the end makes the failure stick: each later read of one or more bytes fails
        // too, so a chain of reads can be checked at its end.
        m_Pos = m_Size;
        return false;
    }
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

class Writer
{
public:
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void String(const std::string& s)
    {
        // Length first, then the raw characters without a terminator, the layout that
        // Reader::String expects.
        U32(uint32_t(s.size()));
        Raw(s.data(), s.size());
    }
    std::vector<uint8_t> bytes;
};

const char kPackageMagic[4] = {'Z', 'Z', 'S', 'B'};
const char kLinkedMagic[4] = {'Z', 'Z', 'L', 'B'};
// Sides are powers of two, so this caps a side at 1 << 11 = 2048 texels.
const uint32_t kMaxSizeLog2 = 11;
} // namespace

// ---- packages ----
std::vector<uint8_t> WritePackage(const std::vector<PackageGraph>& graphs)
{
    // The field order here is the format. ReadPackage reads the same sequence and its minimum
    // record sizes count the same fields, so a change to one needs the same change in the others
    // and a new version number.
    Writer w;
    w.Raw(kPackageMagic, 4);
    w.U32(1);
    w.U32(uint32_t(graphs.size()));
    for (const PackageGraph& g : graphs)
    {
        w.String(g.name);
        w.U32(uint32_t(g.inputs.size()));
        w.U32(uint32_t(g.outputs.size()));
        for (const PackageInput& in : g.inputs)
        {
            w.String(in.name);
            w.U32(in.identifier);
            w.U32(in.type);
            for (float v : in.defaultValue)
                w.F32(v);
        }
        for (const PackageOutput& out : g.outputs)
        {
            w.U32(out.identifier);
            w.U32(out.function);
            w.Raw(out.colour, 4);
            w.U32(out.imageInput);
        }
    }
    return w.bytes;
}

// Accepts a package only when the bytes are used up exactly; trailing data is a failure. On
// failure `graphs` may still hold the graphs parsed before the bad one, so callers must go by the
// return value.
bool ReadPackage(const void* bytes, size_t size, std::vector<PackageGraph>& graphs)
{
    graphs.clear();
    if (bytes == nullptr)
        return false;
    Reader r(bytes, size);
    char magic[4];
    uint32_t version, count;
    // 12 is the smallest graph: an empty name's length word plus the two counts.
    if (!r.Bytes(magic, 4) || std::memcmp(magic, kPackageMagic, 4) != 0 || !r.U32(version) || version != 1 ||
        !r.Count(count, 12))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        PackageGraph g;
        uint32_t inputs, outputs;
        // An input takes at least 28 bytes (name length, identifier, type, four floats) and an
        // output exactly 16 (four words, the colour being one of them).
        if (!r.String(g.name) || !r.Count(inputs, 28) || !r.Count(outputs, 16))
            return false;
        for (uint32_t k = 0; k < inputs; ++k)
        {
            PackageInput in;
            if (!r.String(in.name) || !r.U32(in.identifier) || !r.U32(in.type))
                return false;
            for (float& v : in.defaultValue)
                if (!r.F32(v))
                    return false;
            // ReadLinked applies the same limit, so a type accepted here also survives the trip
            // through the linked block.
            if (in.type > 10)
                return false;
            g.inputs.push_back(std::move(in));
        }
        for (uint32_t k = 0; k < outputs; ++k)
        {
            PackageOutput out;
            if (!r.U32(out.identifier) || !r.U32(out.function) || !r.Bytes(out.colour, 4) || !r.U32(out.imageInput))
                return false;
            if (out.function > kFunctionImage)
                return false;
            g.outputs.push_back(out);
        }
        graphs.push_back(std::move(g));
    }
    return r.Position() == size;
}

// ---- linked data ----
namespace
{
// One input as it sits in the linked block. A nonzero `constant` means LinkerSetConstantInput
// fixed the value, and the engine then neither describes the input nor lets it be pushed.
struct LinkedInput
{
    uint32_t identifier = 0;
    uint32_t type = 0;
    float value[4] = {0, 0, 0, 0};
    uint32_t constant = 0;
};
// One output of the linked block, either a graph output or a copy. The four input fields hold
// linked identifiers, already renamed where needed, with 0 for none. A copy has isCopy set and
// builds its channels from graph outputs named in `channels`.
struct LinkedOutput
{
    uint32_t identifier = 0;
    uint32_t function = 0;
    uint8_t colour[4] = {0, 0, 0, 0};
    uint32_t sizeInput = 0, seedInput = 0, timeInput = 0, imageInput = 0;
    uint32_t kitFormat = 0;
    uint32_t mipCount = 1;
    uint32_t isCopy = 0;
    ChannelRecord channels{};
};
// Seven words: identifier, type, four floats and the constant mark. ReadLinked checks the block's
// size against this, so it must follow LinkedInput's serialised fields.
const size_t kLinkedInputBytes = 28;
// 108 bytes: ten words up to isCopy, four channel entries of four words each, and the levelsApply
// word.
const size_t kLinkedOutputBytes = 4 * 10 + 4 * 16 + 4;

std::vector<uint8_t> WriteLinked(const std::vector<LinkedInput>& inputs, const std::vector<LinkedOutput>& outputs)
{
    Writer w;
    w.Raw(kLinkedMagic, 4);
    w.U32(0); // total size, patched below
    w.U32(uint32_t(inputs.size()));
    w.U32(uint32_t(outputs.size()));
    for (const LinkedInput& in : inputs)
    {
        w.U32(in.identifier);
        w.U32(in.type);
        for (float v : in.value)
            w.F32(v);
        w.U32(in.constant);
    }
    for (const LinkedOutput& out : outputs)
    {
        w.U32(out.identifier);
        w.U32(out.function);
        w.Raw(out.colour, 4);
        w.U32(out.sizeInput);
        w.U32(out.seedInput);
        w.U32(out.timeInput);
        w.U32(out.imageInput);
        w.U32(out.kitFormat);
        w.U32(out.mipCount);
        w.U32(out.isCopy);
        for (const ChannelEntry& e : out.channels.entries)
        {
            w.U32(e.source);
            w.U32(e.channel);
            w.F32(e.levelLow);
            w.F32(e.levelHigh);
        }
        w.U32(out.channels.levelsApply);
    }
    // Known only once the records are written; it goes over the placeholder right after the four
    // magic bytes. Two inputs and one output give 16 + 2 * 28 + 108 = 180.
    uint32_t total = uint32_t(w.bytes.size());
    std::memcpy(&w.bytes[4], &total, 4);
    return w.bytes;
}

// size 0: the block's own size field holds (a stored block).
bool ReadLinked(const void* data, size_t size, std::vector<LinkedInput>& inputs, std::vector<LinkedOutput>& outputs)
{
    if (data == nullptr)
        return false;
    if (size == 0)
    {
        uint8_t head[8];
        // With no size given, the eight bytes of magic and total must be readable, and the total
        // found there then stands in for the size in the checks below.
        std::memcpy(head, data, 8);
        if (std::memcmp(head, kLinkedMagic, 4) != 0)
            return false;
        uint32_t total;
        std::memcpy(&total, head + 4, 4);
        size = total;
    }
    if (size < 16)
        return false;
    Reader r(data, size);
    char magic[4];
    uint32_t total, inputCount, outputCount;
    if (!r.Bytes(magic, 4) || std::memcmp(magic, kLinkedMagic, 4) != 0 || !r.U32(total) || total != size ||
        !r.Count(inputCount, kLinkedInputBytes))
        return false;
    // The output count gets no check of its own because this one is exact: both record arrays
    // together must fill all that follows the 16-byte header. Having passed it, the reads below
    // cannot run short, which is why most of their results are ignored.
    if (!r.Count(outputCount, 0) || (uint64_t(inputCount) * kLinkedInputBytes +
                                     uint64_t(outputCount) * kLinkedOutputBytes) != size - 16)
        return false;
    inputs.resize(inputCount);
    for (LinkedInput& in : inputs)
    {
        r.U32(in.identifier);
        r.U32(in.type);
        for (float& v : in.value)
            r.F32(v);
        r.U32(in.constant);
        if (in.type > 10)
            return false;
    }
    outputs.resize(outputCount);
    for (LinkedOutput& out : outputs)
    {
        r.U32(out.identifier);
        r.U32(out.function);
        r.Bytes(out.colour, 4);
        r.U32(out.sizeInput);
        r.U32(out.seedInput);
        r.U32(out.timeInput);
        r.U32(out.imageInput);
        r.U32(out.kitFormat);
        r.U32(out.mipCount);
        r.U32(out.isCopy);
        for (ChannelEntry& e : out.channels.entries)
        {
            r.U32(e.source);
            r.U32(e.channel);
            r.F32(e.levelLow);
            r.F32(e.levelHigh);
            // Evaluate uses the channel as an offset inside a four-byte texel, so a value above 3
            // would read a neighbouring texel or beyond the buffer.
            if (e.channel > 3)
                return false;
        }
        uint32_t levels;
        if (!r.U32(levels))
            return false;
        out.channels.levelsApply = uint8_t(levels != 0);
        if (out.function > kFunctionImage)
            return false;
    }
    return true;
}
} // namespace

// ---- linker ----
struct LinkerContext
{
    CollisionCallback collision = nullptr;
    void* collisionUserData = nullptr;
};

// Collects the contents of the pushed packages until they are linked. `outputs` keeps push order
// with copies appended as they are made, and LinkerLink preserves that order. `linked` owns the
// bytes that LinkerLink hands out.
struct LinkerHandle
{
    LinkerContext* context;
    std::vector<LinkedInput> inputs;
    std::vector<LinkedOutput> outputs;
    std::set<uint32_t> selected;
    std::vector<uint8_t> linked;
};

int LinkerContextCreate(uint32_t version, uint32_t platform, LinkerContext** out)
{
    if (out == nullptr || version != kLinkerVersion || platform != kLinkerPlatform)
        return kErrorInvalidArgument;
    *out = new (std::nothrow) LinkerContext();
    return *out != nullptr ? kOk : kErrorOutOfMemory;
}

// Handles are not released along with it. A push through a handle reads the callback from the
// context, so the handles have to go first.
int LinkerContextRelease(LinkerContext* context)
{
    delete context;
    return kOk;
}

int LinkerSetCallback(LinkerContext* context, int kind, void* function, void* userData)
{
    if (context == nullptr || kind != kLinkerCallbackCollision)
        return kErrorInvalidArgument;
    context->collision = reinterpret_cast<CollisionCallback>(function);
    context->collisionUserData = userData;
    return kOk;
}

int LinkerHandleCreate(LinkerContext* context, LinkerHandle** out)
{
    if (context == nullptr || out == nullptr)
        return kErrorInvalidArgument;
    *out = new (std::nothrow) LinkerHandle{context, {}, {}, {}, {}};
    return *out != nullptr ? kOk : kErrorOutOfMemory;
}

// Also frees the block last returned by LinkerLink; copy the bytes or finish with them before this
// call.
int LinkerHandleRelease(LinkerHandle* handle)
{
    delete handle;
    return kOk;
}

namespace
{
const LinkedOutput* FindOutput(const std::vector<LinkedOutput>& outputs, uint32_t id)
{
    for (const LinkedOutput& o : outputs)
        if (o.identifier == id)
            return &o;
    return nullptr;
}

// One above the largest identifier in use, not the first gap: {3, 7} gives 8. An empty set gives
// 1, leaving 0 to mean no input.
uint32_t NextFree(const std::set<uint32_t>& used)
{
    return used.empty() ? 1 : *used.rbegin() + 1;
}
} // namespace

namespace
{
// Shared by all handles of the process, hence atomic. It counts pushes whose package parsed;
// rejected bytes leave it alone.
std::atomic<uint32_t> g_Pushes{0};
}

uint32_t LinkerPushCount()
{
    return g_Pushes.load();
}

// Every graph of the package joins the handle. Identifiers already present
// (the same package pushed again) are renamed, and the collision callback
// hears of each renaming.
int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    std::vector<PackageGraph> graphs;
    if (!ReadPackage(bytes, size, graphs))
        return kErrorBadData;
    g_Pushes.fetch_add(1);
    // Inputs and outputs are separate name spaces, so an input and an output may share an
    // identifier without a collision.
    std::set<uint32_t> usedInputs, usedOutputs;
    for (const LinkedInput& in : handle->inputs)
        usedInputs.insert(in.identifier);
    for (const LinkedOutput& out : handle->outputs)
        usedOutputs.insert(out.identifier);
    LinkerContext* ctx = handle->context;
    for (const PackageGraph& g : graphs)
    {
        // Maps the package's own input identifiers to the linked ones. It is per graph, so an
        // output's image reference resolves among the inputs of its own graph.
        std::map<uint32_t, uint32_t> inputNames;
        uint32_t sizeId = 0, seedId = 0, timeId = 0;
        for (const PackageInput& in : g.inputs)
        {
            uint32_t id = in.identifier;
            if (usedInputs.count(id) != 0)
            {
                // A renaming can push a later input aside. If the handle holds 5 and the graph
                // brings 5 and 6, then 5 becomes 6, and the graph's own 6 now collides and becomes
                // 7. The callback receives both pairs, 1 as its first argument marking an input.
                id = NextFree(usedInputs);
                if (ctx->collision != nullptr)
                    ctx->collision(1, in.identifier, id, ctx->collisionUserData);
            }
            usedInputs.insert(id);
            inputNames[in.identifier] = id;
            LinkedInput li;
            li.identifier = id;
            li.type = in.type;
            std::memcpy(li.value, in.defaultValue, sizeof(li.value));
            handle->inputs.push_back(li);
            // These three inputs are recognised by name and their linked identifiers are given to
            // each output of the graph. A graph without one of them leaves 0, for which the engine
            // uses its fallback: 16 by 16 texels, seed 0 or time 0.
            if (in.name == "$outputsize")
                sizeId = id;
            else if (in.name == "$randomseed")
                seedId = id;
            else if (in.name == "$time")
                timeId = id;
        }
        for (const PackageOutput& out : g.outputs)
        {
            uint32_t id = out.identifier;
            if (usedOutputs.count(id) != 0)
            {
                // Renamed like the inputs, with 0 as the callback's first argument. Callers who
                // address outputs by their package identifier need this to find the renamed one.
                id = NextFree(usedOutputs);
                if (ctx->collision != nullptr)
                    ctx->collision(0, out.identifier, id, ctx->collisionUserData);
            }
            usedOutputs.insert(id);
            LinkedOutput lo;
            lo.identifier = id;
            lo.function = out.function;
            std::memcpy(lo.colour, out.colour, 4);
            lo.sizeInput = sizeId;
            lo.seedInput = seedId;
            lo.timeInput = timeId;
            // Must run after the input loop, since it needs the renamed identifiers. An image
            // reference to an input the graph lacks becomes 0, and the output then samples no
            // image.
            auto image = inputNames.find(out.imageInput);
            lo.imageInput = image != inputNames.end() ? image->second : 0;
            // The neutral routing: channel c reads channel c of the output itself over the full 0
            // to 1 range. The entries also satisfy the channel limit checked in ReadLinked.
            for (int c = 0; c < 4; ++c)
                lo.channels.entries[c] = {id, uint32_t(c), 0.0f, 1.0f};
            handle->outputs.push_back(lo);
        }
    }
    return kOk;
}

// Adds an output whose four channels are drawn from existing graph outputs. It stores the routing
// only; the pixels are combined later in Evaluate. The new identifier is what to select, push and
// retrieve.
int LinkerCreateOutputCopy(LinkerHandle* handle, uint32_t* outIdentifier, uint32_t kitFormat, uint32_t mipCount,
                           uint32_t mode, const ChannelRecord* channels)
{
    if (handle == nullptr || outIdentifier == nullptr || channels == nullptr || mode != 2)
        return kErrorInvalidArgument;
    const LinkedOutput* first = nullptr;
    for (const ChannelEntry& e : channels->entries)
    {
        const LinkedOutput* source = FindOutput(handle->outputs, e.source);
        // A copy cannot read another copy, so evaluation never goes deeper than one step and
        // cannot loop. All four entries must name a valid source, even when they share one.
        if (source == nullptr || source->isCopy != 0 || e.channel > 3)
            return kErrorUnknownIdentifier;
        if (first == nullptr)
            first = source;
    }
    std::set<uint32_t> used;
    for (const LinkedOutput& out : handle->outputs)
        used.insert(out.identifier);
    // The source of the first entry lends the copy its size input, so the copy is as large as that
    // source. Evaluate refuses the copy if another source comes out at a different size.
    LinkedOutput copy = *first;
    copy.identifier = NextFree(used);
    copy.kitFormat = kitFormat;
    copy.mipCount = mipCount;
    copy.isCopy = 1;
    copy.channels = *channels;
    handle->outputs.push_back(copy);
    *outIdentifier = copy.identifier;
    return kOk;
}

int LinkerSetConstantInput(LinkerHandle* handle, uint32_t identifier, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kErrorInvalidArgument;
    for (LinkedInput& in : handle->inputs)
        if (in.identifier == identifier)
        {
            // Values are held as floats whatever the input's type, so integers beyond 2^24 in
            // magnitude may be rounded.
            for (int i = 0; i < 4; ++i)
                in.value[i] = float(values[i]);
            in.constant = 1;
            return kOk;
        }
    return kErrorUnknownIdentifier;
}

int LinkerSelectOutputs(LinkerHandle* handle, uint32_t kind, uint32_t identifier)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    // Kind 2 empties the selection and ignores the identifier; kind 1 adds one output, and adding
    // it twice changes nothing because the selection is a set.
    if (kind == 2)
    {
        handle->selected.clear();
        return kOk;
    }
    if (kind != 1)
        return kErrorInvalidArgument;
    if (FindOutput(handle->outputs, identifier) == nullptr)
        return kErrorUnknownIdentifier;
    handle->selected.insert(identifier);
    return kOk;
}

// Selected outputs, every output copy and the graph outputs the copies read
// from; all inputs, the constant ones marked.
int LinkerLink(LinkerHandle* handle, const void** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kErrorInvalidArgument;
    // Copies are linked without being selected, yet they do not satisfy this check: at least one
    // output has to be selected explicitly.
    if (handle->selected.empty())
        return kErrorState;
    std::set<uint32_t> keep(handle->selected);
    for (const LinkedOutput& out : handle->outputs)
        if (out.isCopy != 0)
        {
            keep.insert(out.identifier);
            // Without its sources in the block, a copy could not be evaluated, because the engine
            // looks them up among its own outputs.
            for (const ChannelEntry& e : out.channels.entries)
                keep.insert(e.source);
        }
    std::vector<LinkedOutput> outputs;
    for (const LinkedOutput& out : handle->outputs)
        if (keep.count(out.identifier) != 0)
            outputs.push_back(out);
    // The handle keeps ownership. The returned pointer stays good until the next LinkerLink on
    // this handle or its release.
    handle->linked = WriteLinked(handle->inputs, outputs);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kOk;
}

// ---- engine ----
struct EngineContext
{
    void* userData = nullptr;
    OutputCompletedCallback outputCompleted = nullptr;
    BudgetExceededCallback budgetExceeded = nullptr;
    AllocateCallback allocate = nullptr;
    FreeCallback release = nullptr;
    InputImageCallback inputImage = nullptr;
    InputReleaseCallback inputRelease = nullptr;
};

namespace
{
// An input with its current value. Pushes overwrite linked.value or `image`, while `defaults`
// stays as it was at load. The image descriptor is borrowed, so it and its pixels must live
// through the computes that read it.
struct EngineInput
{
    LinkedInput linked;
    const ImageDesc* image = nullptr;
    float defaults[4] = {0, 0, 0, 0}; // the linked values, finite
};

// Kit values come from files and callers: every float an evaluation reads
// goes through here, so a NaN or an infinity reads as the input's default
// and no later conversion to an integer meets one.
float InputValue(const EngineInput& in, int component)
{
    // If 8 was linked and NaN is pushed, this returns 8. A non-finite linked value was already
    // replaced by 0 when the defaults were filled.
    float v = in.linked.value[component];
    return std::isfinite(v) ? v : in.defaults[component];
}

float FiniteOr(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Truncation to a byte, clamped first (NaN as 0).
uint8_t ClampToByte(float v)
{
    // Written as a negation on purpose: NaN fails each ordered comparison, so v <= 0.0f would let
    // it through to the cast, which is undefined for it.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint8_t(v);
}

// A unit value (clamped, NaN as 0) as a byte, rounded.
uint8_t UnitToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Adding a half turns truncation into rounding: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(v * 255.0f + 0.5f);
}
// The finished texels of one output, RGBA8 with the mip levels back to back from the largest, and
// the packed size and level count that go with them.
struct Result
{
    std::vector<uint8_t> pixels;
    uint64_t description = 0;
};
} // namespace

struct EngineHandle
{
    EngineContext* context;
    std::vector<EngineInput> inputs; // the constant ones last, never described
    uint32_t describedInputs = 0;
    std::vector<LinkedOutput> outputs;
    // Identifiers waiting for the next EngineCompute, without duplicates and in push order, which
    // is also the order of the completion callbacks.
    std::vector<uint32_t> pushedOutputs;
    bool pushedInputs = false;
    HardwareResources resources{};
    uint64_t appliedBudget = 0;
    uint32_t computations = 0;
    // Keyed by output identifier. An entry is added just before the completion callback and erased
    // right after it.
    std::map<uint32_t, Result> results;
};

int EngineContextCreate(void* userData, uint32_t version, uint32_t reserved, EngineContext** out)
{
    if (out == nullptr || version != kEngineVersion)
        return kErrorInvalidArgument;
    *out = new (std::nothrow) EngineContext();
    if (*out == nullptr)
        return kErrorOutOfMemory;
    (*out)->userData = userData;
    return kOk;
}

int EngineContextRelease(EngineContext* context)
{
    delete context;
    return kOk;
}

// The pointer is cast back to the type belonging to `kind`, so passing a function of another
// signature is undefined once it is called. Null switches a callback off, since the callers test
// for it.
int EngineSetCallback(EngineContext* context, int kind, void* function)
{
    if (context == nullptr)
        return kErrorInvalidArgument;
    switch (kind)
    {
    case kCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<OutputCompletedCallback>(function); break;
    case kCallbackBudgetExceeded: context->budgetExceeded = reinterpret_cast<BudgetExceededCallback>(function); break;
    case kCallbackAllocate: context->allocate = reinterpret_cast<AllocateCallback>(function); break;
    case kCallbackFree: context->release = reinterpret_cast<FreeCallback>(function); break;
    case kCallbackInputImage: context->inputImage = reinterpret_cast<InputImageCallback>(function); break;
    case kCallbackInputRelease: context->inputRelease = reinterpret_cast<InputReleaseCallback>(function); break;
    default: return kErrorInvalidArgument;
    }
    return kOk;
}

int EngineHandleCreate(EngineContext* context, const void* linkedData, size_t size, void*, EngineHandle** out)
{
    if (context == nullptr || out == nullptr)
        return kErrorInvalidArgument;
    std::vector<LinkedInput> inputs;
    std::vector<LinkedOutput> outputs;
    if (!ReadLinked(linkedData, size, inputs, outputs))
        return kErrorBadData;
    EngineHandle* h = new (std::nothrow) EngineHandle();
    if (h == nullptr)
        return kErrorOutOfMemory;
    h->context = context;
    // The first pass takes the pushable inputs, the second the constant ones, each in linked
    // order. A, B (constant), C become A, C, B with describedInputs 2, so an index below that
    // count addresses `inputs` directly.
    for (int pass = 0; pass < 2; ++pass)
        for (const LinkedInput& in : inputs)
            if ((in.constant != 0) == (pass == 1))
            {
                EngineInput e{in, nullptr};
                for (int i = 0; i < 4; ++i)
                    e.defaults[i] = FiniteOr(in.value[i], 0.0f);
                h->inputs.push_back(e);
            }
    for (const LinkedInput& in : inputs)
        if (in.constant == 0)
            ++h->describedInputs;
    h->outputs = std::move(outputs);
    *out = h;
    return kOk;
}

int EngineHandleRelease(EngineHandle* handle)
{
    delete handle;
    return kOk;
}

int EngineInputDescription(EngineHandle* handle, uint32_t index, InputDesc* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->describedInputs)
        return kErrorInvalidArgument;
    const LinkedInput& in = handle->inputs[index].linked;
    out->identifier = in.identifier;
    out->type = in.type;
    std::memcpy(out->defaultValue, in.value, sizeof(out->defaultValue));
    return kOk;
}

// The index follows the order of the linked block and is the same one the output-completed
// callback receives, so the callback can look up its output here.
int EngineOutputDescription(EngineHandle* handle, uint32_t index, OutputDesc* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->outputs.size())
        return kErrorInvalidArgument;
    out->identifier = handle->outputs[index].identifier;
    out->format = handle->outputs[index].kitFormat;
    out->mipCount = handle->outputs[index].mipCount;
    return kOk;
}

int EnginePushInput(EngineHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t type, const void* value)
{
    if (handle == nullptr || inputIndex >= handle->describedInputs)
        return kErrorInvalidArgument;
    EngineInput& in = handle->inputs[inputIndex];
    if (in.linked.type != type)
        return kErrorInvalidArgument;
    // A hint is checked for index and type but stores nothing and does not mark the inputs as
    // pushed.
    if (flags & kPushHint)
        return kOk;
    if (value == nullptr)
        return kErrorInvalidArgument;
    // Just the pointer is kept here, whereas the numeric types are copied.
    if (type == 5)
        in.image = static_cast<const ImageDesc*>(value);
    else if (type <= 3)
        std::memcpy(in.linked.value, value, sizeof(float) * 4);
    else if (type == 4 || type >= 8)
    {
        // Four integers are read whatever the type's own width, as four floats are above, so the
        // caller must always supply 16 bytes.
        int32_t v[4];
        std::memcpy(v, value, sizeof(v));
        for (int i = 0; i < 4; ++i)
            in.linked.value[i] = float(v[i]);
    }
    else
        return kErrorInvalidArgument;
    // Lets EngineCompute go ahead, and announce image inputs, even when no output is queued. The
    // value itself persists across computes until pushed again.
    handle->pushedInputs = true;
    return kOk;
}

int EnginePushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* identifiers, uint32_t count, void*)
{
    if (handle == nullptr || (count != 0 && identifiers == nullptr) || (flags & kPushIdentifiers) == 0)
        return kErrorInvalidArgument;
    // All identifiers are checked before one is queued, so a failing call leaves the queue as it
    // was.
    for (uint32_t i = 0; i < count; ++i)
        if (FindOutput(handle->outputs, identifiers[i]) == nullptr)
            return kErrorUnknownIdentifier;
    if (flags & kPushHint)
        return kOk;
    for (uint32_t i = 0; i < count; ++i)
        if (std::find(handle->pushedOutputs.begin(), handle->pushedOutputs.end(), identifiers[i]) ==
            handle->pushedOutputs.end())
            handle->pushedOutputs.push_back(identifiers[i]);
    return kOk;
}

int EngineFlush(EngineHandle* handle)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    // Cancels the queued work; input values already pushed stay in place.
    handle->pushedOutputs.clear();
    handle->pushedInputs = false;
    return kOk;
}

int EngineSetResources(EngineHandle* handle, uint32_t, const HardwareResources* resources, void*, uint32_t)
{
    if (handle == nullptr || resources == nullptr)
        return kErrorInvalidArgument;
    // Copied, so the caller's struct may go away. The budget takes effect at the next
    // EngineCompute.
    handle->resources = *resources;
    return kOk;
}

uint32_t EngineComputationCount(const EngineHandle* handle)
{
    return handle != nullptr ? handle->computations : 0;
}

uint64_t EngineAppliedBudget(const EngineHandle* handle)
{
    return handle != nullptr ? handle->appliedBudget : 0;
}

namespace
{
const EngineInput* FindInput(const EngineHandle& h, uint32_t id)
{
    // 0 stands for no input, so it must not match a linked input that happens to carry that
    // identifier.
    if (id == 0)
        return nullptr;
    for (const EngineInput& in : h.inputs)
        if (in.linked.identifier == id)
            return &in;
    return nullptr;
}

// A fixed function of its arguments, relying on unsigned wrap-around: the same seed reproduces the
// same noise. It takes texel coordinates, not relative ones, so a larger output repeats a smaller
// one's texels in its corner.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed, uint32_t c)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu ^ c * 0x165667b1u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

void OutputSize(const EngineHandle& h, const LinkedOutput& out, int& width, int& height)
{
    width = height = 16;
    if (const EngineInput* size = FindInput(h, out.sizeInput))
    {
        auto side = [](float v) {
            int log2 = FloatToInt(v);
            // Clamped before the shift, which is undefined for a negative or too large count. An
            // exponent of 9 gives 512, 14 is cut to 11 and gives 2048, and -1 gives 1.
            log2 = std::max(0, std::min(int(kMaxSizeLog2), log2));
            return 1 << log2;
        };
        width = side(InputValue(*size, 0));
        height = side(InputValue(*size, 1));
    }
}

// One texel of an image input, nearest sample, as RGBA8.
void SampleImage(const ImageDesc* image, int x, int y, int width, int height, uint8_t out[4])
{
    // Opaque black is the answer for a missing or empty image and for an unhandled format. It also
    // supplies the alpha of formats with fewer than four channels.
    out[0] = out[1] = out[2] = 0;
    out[3] = 255;
    if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0)
        return;
    // Scales in 64 bits so that the product cannot overflow. Column 5 of a 16-wide output over an
    // 8-wide image reads 5 * 8 / 16 = 2. As x is below width, the result stays inside the image.
    int sx = int(int64_t(x) * image->width / width);
    int sy = int(int64_t(y) * image->height / height);
    int base = image->pixelFormat & ~0x10;
    int channels = base == 0 ? 4 : base == 8 ? 3 : base == 12 ? 1 : 0;
    if (channels == 0)
        return;
    int bytes = (image->pixelFormat & 0x10) ? 2 : 1;
    // Rows are taken as tightly packed, with no padding between them. For two-byte channels the
    // second byte is used, the more significant one in little-endian order.
    const uint8_t* p = static_cast<const uint8_t*>(image->pixels) +
                       (size_t(sy) * size_t(image->width) + size_t(sx)) * size_t(channels * bytes);
    auto channel = [&](int c) { return bytes == 2 ? p[c * 2 + 1] : p[c]; };
    if (channels == 1)
        out[0] = out[1] = out[2] = channel(0);
    else
        for (int c = 0; c < channels; ++c)
            out[c] = channel(c);
}

// The base picture of a graph output, RGBA8, one level.
void EvaluateBase(const EngineHandle& h, const LinkedOutput& out, int width, int height, std::vector<uint8_t>& px)
{
    px.resize(size_t(width) * size_t(height) * 4);
    uint32_t seed = 0;
    if (const EngineInput* s = FindInput(h, out.seedInput))
        seed = uint32_t(FloatToInt(InputValue(*s, 0)));
    float time = 0;
    if (const EngineInput* t = FindInput(h, out.timeInput))
        time = InputValue(*t, 0);
    const EngineInput* image = FindInput(h, out.imageInput);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
            switch (out.function)
            {
            case kFunctionChecker:
                // Cells are 4 by 4 texels. At (5, 2) the cell sum is 1 + 0, odd, so a colour of
                // 200 becomes 55; at (5, 6) it is 2 and the colour stays. Alpha is never inverted.
                for (int c = 0; c < 4; ++c)
                    p[c] = ((x / 4 + y / 4) & 1) ? uint8_t(c == 3 ? out.colour[3] : 255 - out.colour[c]) : out.colour[c];
                break;
            case kFunctionNoise:
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(Hash(uint32_t(x), uint32_t(y), seed, uint32_t(c)) >> 24);
                p[3] = 255;
                break;
            case kFunctionTime:
            {
                // Only the fraction of the time counts, so the picture repeats each whole unit:
                // 2.25 gives 0.25 and turns a colour of 200 into 50. Because of floor, -0.25 gives
                // 0.75 rather than a negative factor.
                float f = time - std::floor(time);
                for (int c = 0; c < 4; ++c)
                    p[c] = c == 3 ? out.colour[3] : ClampToByte(float(out.colour[c]) * f);
                break;
            }
            case kFunctionImage: SampleImage(image != nullptr ? image->image : nullptr, x, y, width, height, p); break;
            default: std::memcpy(p, out.colour, 4); break;
            }
        }
}

// Produces the complete mip chain of one output. It returns false when a copy's source is absent
// or differs in size; EngineCompute reports that as kErrorBadData.
bool Evaluate(const EngineHandle& h, const LinkedOutput& out, std::vector<uint8_t>& pixels, uint64_t& description)
{
    int width, height;
    OutputSize(h, out, width, height);
    std::vector<uint8_t> level;
    if (out.isCopy == 0)
        EvaluateBase(h, out, width, height, level);
    else
    {
        level.resize(size_t(width) * size_t(height) * 4);
        std::map<uint32_t, std::vector<uint8_t>> sources;
        for (const ChannelEntry& e : out.channels.entries)
        {
            // Channels often share a source, which is then evaluated once.
            if (sources.count(e.source) != 0)
                continue;
            const LinkedOutput* source = FindOutput(h.outputs, e.source);
            if (source == nullptr)
                return false;
            int sw, sh;
            OutputSize(h, *source, sw, sh);
            // The channels are merged texel by texel with one index, so the sources must match the
            // copy's size exactly.
            if (sw != width || sh != height)
                return false;
            EvaluateBase(h, *source, width, height, sources[e.source]);
        }
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            for (int c = 0; c < 4; ++c)
            {
                const ChannelEntry& e = out.channels.entries[c];
                float v = float(sources[e.source][i * 4 + e.channel]) / 255.0f;
                if (out.channels.levelsApply)
                {
                    float low = FiniteOr(e.levelLow, 0.0f), high = FiniteOr(e.levelHigh, 1.0f);
                    // Maps 0..1 onto low..high. A byte of 51 is 0.2; levels 0.25 and 0.75 make it
                    // 0.35, stored as 89. Levels 1 and 0 invert the channel, turning 51 into 204.
                    v = low + (high - low) * v;
                }
                level[i * 4 + size_t(c)] = UnitToByte(v);
            }
    }
    // Counts the levels down to 1 by 1 from the longer side: 512 by 256 gives 10. A mipCount of 0
    // asks for them all, and a count of 20 on a 16 by 16 output gives 5.
    int full = 1;
    for (int s = std::max(width, height); s > 1; s >>= 1)
        ++full;
    int mips = out.mipCount == 0 ? full : std::min(int(out.mipCount), full);
    pixels = level;
    int w = width, hgt = height;
    for (int m = 1; m < mips; ++m)
    {
        int nw = std::max(1, w / 2), nh = std::max(1, hgt / 2);
        std::vector<uint8_t> next(size_t(nw) * size_t(nh) * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            // The clamp matters once one side has reached 1 while the other still
                            // shrinks: the single row or column is then read twice, which keeps
                            // the average right.
                            int sx = std::min(w - 1, x * 2 + dx), sy = std::min(hgt - 1, y * 2 + dy);
                            sum += level[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(c)];
                        }
                    next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum / 4);
                }
        pixels.insert(pixels.end(), next.begin(), next.end());
        // Each level is made from the one before it, so the new level becomes the source of the
        // next round.
        level.swap(next);
        w = nw;
        hgt = nh;
    }
    description = PackDescription(uint32_t(width), uint32_t(height), 0, 0, uint32_t(mips));
    return true;
}
} // namespace

// Runs everything synchronously, including the callbacks, before it returns. With nothing pushed
// it just refreshes the applied budget and succeeds.
int EngineCompute(EngineHandle* handle, uint32_t)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    handle->appliedBudget = handle->resources.memoryBudget;
    if (handle->pushedOutputs.empty() && !handle->pushedInputs)
        return kOk;
    EngineContext* ctx = handle->context;
    for (uint32_t i = 0; i < handle->describedInputs; ++i)
    {
        EngineInput& in = handle->inputs[i];
        if (in.linked.type != 5 || in.image == nullptr || ctx->inputImage == nullptr)
            continue;
        // An image without a positive width is announced as format 0, and a side that is not
        // positive as 8.
        int w = in.image->width > 0 ? in.image->width : 8;
        int h = in.image->height > 0 ? in.image->height : 8;
        ctx->inputImage(handle, i, w, h, in.image->width > 0 ? in.image->pixelFormat : 0, ctx->userData);
    }
    std::vector<uint32_t> pushed;
    // Takes the queue over before evaluating, so outputs pushed from a completion callback wait
    // for the next compute and do not disturb this loop. On a failure below, the rest of the taken
    // queue is not put back, while outputs already completed stay delivered.
    pushed.swap(handle->pushedOutputs);
    handle->pushedInputs = false;
    uint64_t bytes = 0;
    bool exceeded = false;
    for (uint32_t id : pushed)
    {
        Result result;
        uint32_t index = 0;
        while (index < handle->outputs.size() && handle->outputs[index].identifier != id)
            ++index;
        if (index == handle->outputs.size() || !Evaluate(*handle, handle->outputs[index], result.pixels,
                                                         result.description))
            return kErrorBadData;
        bytes += result.pixels.size();
        // The budget is reported, not enforced: evaluation goes on. Sizes add up over the whole
        // call and the callback fires once. With a budget of 1500, two single-level 16 by 16
        // outputs of 1024 bytes each trigger it at the second.
        if (!exceeded && bytes > handle->appliedBudget && ctx->budgetExceeded != nullptr)
        {
            exceeded = true;
            ctx->budgetExceeded(handle, ctx->userData);
        }
        handle->results[id] = std::move(result);
        if (ctx->outputCompleted != nullptr)
            ctx->outputCompleted(handle, index, ctx->userData);
        // Frees the pixels before the next output is evaluated, so at most one finished result is
        // held by this loop at a time.
        handle->results.erase(id);
    }
    // A compute that ran for pushed inputs alone is not counted.
    if (!pushed.empty())
        ++handle->computations;
    return kOk;
}

int EngineRetrieveOutput(EngineHandle* handle, uint32_t mode, uint32_t identifier, uint32_t, OutputRecord* out)
{
    if (handle == nullptr || out == nullptr || mode != 2)
        return kErrorInvalidArgument;
    auto it = handle->results.find(identifier);
    // Outside the completion callback of this very output there is no entry, so the call ends
    // here.
    if (it == handle->results.end())
        return kErrorUnknownIdentifier;
    AllocateCallback allocate = handle->context->allocate;
    // The buffer comes from the host's allocator with 16 as its second argument; with no allocator
    // set, the call reports kErrorOutOfMemory. On success the buffer belongs to the caller, as the
    // engine keeps no pointer to it. Retrieving twice within one callback yields two separate
    // buffers.
    void* buffer = allocate != nullptr ? allocate(it->second.pixels.size(), 16) : nullptr;
    if (buffer == nullptr)
        return kErrorOutOfMemory;
    std::memcpy(buffer, it->second.pixels.data(), it->second.pixels.size());
    out->buffer = buffer;
    out->description = it->second.description;
    return kOk;
}
} // namespace proctex
