/*
 * Implements the FMOD sound interface in software: files are decoded to float PCM, and voices are
 * mixed through a tree of groups, effect units and reverbs into a capture buffer, a WAV file or
 * nowhere. Public objects are handles rather than real objects; calls take g_Lock, may return an
 * injected result, and resolve the handle through a slot table. System::update works out how many
 * blocks the clock is owed, lets the mixer thread render them while g_Lock is free, then runs the
 * queued callbacks on the calling thread. init must come before sounds, groups or channels can be
 * made.
 */
#include "platform/audio/AudioKit.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/audio/AudioKitEffects.h"
#include "platform/audio/AudioKitTracker.h"
#include "platform/clock/Clock.h"

namespace FMOD
{
namespace
{
// Our own wording; the codes the engine tests carry their meaning.
const char* const kResultTexts[kResultTextCount] = {
    "No errors.", "Tried to call a function on a data type that does not allow it.",
    "Error trying to allocate a channel.", "The specified channel has been reused.",
    "A channel group was used where it is not allowed.", "A channel group is not connected.",
    "Command queue is full.", "CPU overload.", "DSP connection error.", "DSP unit is dormant.",
    "No free channel; every channel is in use and none could be stolen.", "DSP unit was not found.",
    "DSP unit has reached its connection limit.", "DSP unit is not running.", "DSP unit is too many.",
    "DSP unit is the wrong type.", "File system already in use.", "Error loading a file.",
    "Couldn't perform the seek operation.", "Media file is bad or corrupt.", "Couldn't perform the seek operation.",
    "Media was ejected while reading.", "End of file reached while reading data.", "File not found.",
    "Unwanted file access.", "Unsupported or unknown file format.", "Header version mismatch.",
    "Hardware error.", "HTTP error.", "HTTP access denied.", "HTTP server error.", "HTTP timeout.",
    "Kit initialisation failed.", "An internal error occurred.", "Invalid address.",
    "Invalid float value (NaN or infinity).", "Invalid or stale handle.", "Invalid parameter.",
    "Invalid position.", "Invalid speaker.", "Invalid sync point.", "Invalid thread.",
    "Invalid vector.", "Not enough memory or resources.", "Memory can't be allocated in this context.",
    "Memory pool is exhausted.", "Needs 3D mode.", "Needs hardware.", "Needs software.",
    "Network connect failed.", "Network error.", "Network URL error.", "Network would block.",
    "Operation is not available in this state.", "Operation could not be done yet; the object is not ready.",
    "Output allocation failed.", "Output could not create its buffer.", "Output driver call failed.",
    "Output format is unsupported.", "Output driver could not be initialised.", "Output initialisation failed.",
    "Output has no driver.", "Output plug-in error.", "Output driver is missing.", "Plug-in failed.",
    "Plug-in missing.", "Plug-in resource error.", "Plug-in version mismatch.", "Recording error.",
    "Reverb instance error.", "Reverb channel error.", "Subsound already in use.",
    "Subsound allocation failed.", "Subsound can't be moved.", "Subsound not yet loaded.",
    "Tag not found.", "Too many channels.", "Truncated data.", "Unimplemented.", "Uninitialised.",
    "Operation is unsupported.", "Update called from the wrong place.", "Kit version mismatch.",
    "Event failed.", "Event info only.", "Event internal error.", "Event limit reached.",
    "Event mismatch.", "Event needs simple mode.", "Event already loaded.", "Event not found.",
    "Music uninitialised.", "Music not found.", "Music has no callback.", "Event is stopped.",
    "Project not loaded.",
};
} // namespace

// The table is indexed directly by result code, so its order must follow the codes; a code outside
// it gets a general text.
const char* ErrorString(int result)
{
    if (result < 0 || result >= kResultTextCount)
        return "Unknown error.";
    return kResultTexts[result];
}
} // namespace FMOD

using namespace FMOD;

namespace
{
// Each slot records its object's kind, so a handle of one type passed where another is expected
// fails in Lookup instead of being cast to the wrong struct.
enum class Kind : uint8_t { System, Group, Dsp, Sound, Channel, Reverb };

struct SystemImpl;
struct GroupImpl;
struct DspImpl;
struct SoundImpl;
struct ChannelImpl;

// One entry of the handle table. `generation` changes when the slot is freed, so a handle kept
// after release no longer matches even when the slot holds a new object. A null `object` marks a
// free slot.
struct Slot
{
    uint32_t generation = 1;
    Kind kind = Kind::System;
    void* object = nullptr;
};

// One lock guards every kit object; the mixer thread holds it while mixing,
// and callbacks it runs may call back into the kit (hence recursive).
std::recursive_mutex g_Lock;
std::vector<Slot> g_Slots;
std::vector<uint32_t> g_FreeSlots;

MEMORY_ALLOC_CALLBACK g_Alloc = nullptr;
MEMORY_REALLOC_CALLBACK g_Realloc = nullptr;
MEMORY_FREE_CALLBACK g_Free = nullptr;

// Read when a system is created. Systems that already exist keep their own copy of the driver
// list.
std::vector<zzaudio::ScriptedDriver> g_NextDrivers;
bool g_NextDriversSet = false;
// Transparent ordering: a call looks its name up without making a string.
std::map<std::string, RESULT, std::less<>> g_Injected;
// How many extra updates a non-blocking open stays in the loading state. createSound copies it
// into the sound, so a later change affects only new sounds.
int g_NonBlockingUpdates = 0;
bool g_Recording = false;
std::vector<std::string> g_Recorded;

void* KitAlloc(size_t size, uint32_t type)
{
    if (g_Alloc)
        return g_Alloc(unsigned(size), type);
    // malloc(0) may return null, which AllocSample would take for a lack of memory, so an empty
    // sound asks for 1 byte.
    return std::malloc(size ? size : 1);
}
void KitFree(void* p, uint32_t type)
{
    if (!p)
        return;
    if (g_Free)
        g_Free(p, type);
    else
        std::free(p);
}

// Handles keep their low four bits clear so they look like aligned pointers.
uintptr_t Encode(uint32_t index, uint32_t generation)
{
    // Slot index 0 at generation 1 becomes ((1 << 24) | 1) << 4 = 0x10000010. The index is stored
    // plus one, so the index field of a live handle is not zero.
    return ((uintptr_t(generation) << 24) | uintptr_t(index + 1)) << 4;
}

uintptr_t NewHandle(Kind kind, void* object)
{
    uint32_t index;
    if (!g_FreeSlots.empty())
    {
        // Freed slots are reused last in, first out. FreeHandle has already changed their
        // generation, so the new handle differs from the old one.
        index = g_FreeSlots.back();
        g_FreeSlots.pop_back();
    }
    else
    {
        index = uint32_t(g_Slots.size());
        g_Slots.push_back({});
    }
    Slot& s = g_Slots[index];
    s.kind = kind;
    s.object = object;
    return Encode(index, s.generation);
}

// Turns a handle back into its object, or gives null when the handle is null, misaligned, out of
// range, stale or of another kind. The handle is decoded as a number and never dereferenced.
void* Lookup(const void* handle, Kind kind)
{
    uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    if (!h || (h & 0xF))
        return nullptr;
    h >>= 4;
    // An index field of 0 wraps to 0xFFFFFFFF here and is caught by the range check below.
    uint32_t index = uint32_t(h & 0xFFFFFF) - 1;
    uint32_t generation = uint32_t(h >> 24);
    if (index >= g_Slots.size())
        return nullptr;
    const Slot& s = g_Slots[index];
    if (s.generation != generation || s.kind != kind || !s.object)
        return nullptr;
    return s.object;
}

// Does not check the handle: callers pass one they know is live, and they delete the object
// themselves.
void FreeHandle(uintptr_t handle)
{
    uint32_t index = uint32_t((handle >> 4) & 0xFFFFFF) - 1;
    Slot& s = g_Slots[index];
    s.object = nullptr;
    // Generations stay within 24 bits to match the field in Encode, and they skip 0: after
    // 0xFFFFFF the count starts again at 1.
    s.generation = (s.generation + 1) & 0xFFFFFF;
    if (s.generation == 0)
        s.generation = 1;
    g_FreeSlots.push_back(index);
}

template <class T>
T* AsPtr(uintptr_t h)
{
    return reinterpret_cast<T*>(h);
}

// Decoded audio as interleaved floats, so `data` holds frames * channels values. The buffer comes
// from KitAlloc and must be given back with KitFree by hand, since the struct has no destructor.
struct Sample
{
    float* data = nullptr;
    uint64_t frames = 0;
    int channels = 0;
};

// A stream still arriving through its file routines: the bytes so far,
// decoded again as more come, so a channel can play what is there.
struct StreamSource
{
    FILE_READCALLBACK read = nullptr;
    FILE_CLOSECALLBACK close = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
    // The size the open callback announced. ReadAvailable stops there, and getOpenState measures
    // progress against it.
    unsigned expected = 0;
    std::vector<uint8_t> bytes;
    // How much of `bytes` the last decode covered. PumpStream compares it with the present size to
    // judge whether another decode is worth its cost.
    size_t decodedBytes = 0;
    bool open = false;
};

// A decoded sound plus the defaults a new channel copies from it. Channels look at `pcm` afresh
// for each block, so PumpStream can replace the buffer between blocks.
struct SoundImpl
{
    uintptr_t handle = 0;
    SystemImpl* system = nullptr;
    Sample pcm;
    float frequency = 44100.f;
    float volume = 1.f, pan = 0.f;
    int priority = 128;
    MODE mode = 0;
    int format = 0, bits = 16;
    // A non-blocking open shows openError only once updatesLeft has run down. Until then, playing
    // the sound or asking for its length returns ERR_NOTREADY.
    OPENSTATE openState = OPENSTATE_READY;
    RESULT openError = OK;
    int updatesLeft = 0;
    void* userData = nullptr;
    // The channel now playing this stream, or null. DetachChannel clears it, so it does not
    // outlive the channel.
    ChannelImpl* streamChannel = nullptr;
    unsigned loopStart = 0, loopEnd = 0; // samples; end 0 is the last frame
    std::unique_ptr<StreamSource> stream; // while its bytes still arrive
    bool starving = false;
};

// One effect unit, run either by the callbacks in `description` or by `builtin`. It sits in at
// most one group's chain, and `group` is null while it is detached.
struct DspImpl
{
    uintptr_t handle = 0;
    SystemImpl* system = nullptr;
    DSP_DESCRIPTION description{};
    // The unit's own copy of the parameter table. description.paramdesc points into it, so it must
    // not be resized after creation.
    std::vector<DSP_PARAMETERDESC> params;
    DSP_STATE state{};
    GroupImpl* group = nullptr;
    // `bypass` skips just this unit, while clearing `active` silences the whole group and
    // everything that feeds it.
    bool bypass = false, active = true;
    void* userData = nullptr;
    bool passThrough = false;
    std::unique_ptr<zzaudio::effects::BuiltinEffect> builtin;
    // Output (wet) and dry connection mixes; the connections are this unit's
    // handle tagged.
    float wetMix = 1.f, dryMix = 1.f;
    bool hasDry = false;
    // The first unit of a chain takes the group's own mix through this level.
    float inputMix = 1.f;
};

// A node of the mixing tree whose root is the system's master group. The pointers are plain links
// that own nothing; the system's lists decide what is deleted, and both ends of a link must be
// changed together.
struct GroupImpl
{
    uintptr_t handle = 0;
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<ChannelImpl*> channels;
    std::vector<DspImpl*> units; // processing order; back() is the head
    float volume = 1.f;
    // Used when voices are ranked; the mix itself does not apply it.
    float audibility = 1.f;
    float pitch = 1.f;
    bool mute = false;
    void* userData = nullptr;
};

// One playing voice, fed either by `sound` or by `dsp`, with the other left null. A voice that
// ends during a mix stays in the lists with `ended` set until its callback is delivered.
struct ChannelImpl
{
    uintptr_t handle = 0;
    SystemImpl* system = nullptr;
    SoundImpl* sound = nullptr;
    DspImpl* dsp = nullptr;
    GroupImpl* group = nullptr;
    // Start order, unique within a system. It settles ties when voices are ranked or stolen.
    uint64_t order = 0;
    // Read position in frames of the sound. It has a fraction because a resampled voice seldom
    // lands on whole samples.
    double position = 0;
    bool paused = false, mute = false, ended = false, isVirtual = false;
    float volume = 1.f, frequency = 44100.f, pan = 0.f;
    int priority = 128;
    MODE mode = 0;
    // For a looping mode: -1 loops without end, 0 plays once, and n wraps n times, so the sound is
    // heard n + 1 times.
    int loopCount = -1;
    // Mixer clock times, compared with SystemImpl::clock while rendering. The flags tell whether
    // each limit applies.
    uint64_t delayStart = 0, delayEnd = 0;
    bool hasDelayStart = false, hasDelayEnd = false;
    VECTOR pos{}, vel{}, cone{0, 0, 1};
    REVERB_CHANNELPROPERTIES reverb{0, 0, 0, nullptr};
    float minDistance = 1.f, maxDistance = 10000.f, panLevel = 1.f, spread = 0.f, doppler = 1.f;
    CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    float audibility = 1.f; // set while voices are assigned
};

// A reverb with a place and two radii. Its effect object is kept between blocks, and `dirty` makes
// AddReverbs send the properties to it again before the next use.
struct ReverbImpl
{
    uintptr_t handle = 0;
    SystemImpl* system = nullptr;
    REVERB_PROPERTIES properties{};
    VECTOR position{};
    float minDistance = 0.f, maxDistance = 0.f;
    bool active = false;
    void* userData = nullptr;
    std::unique_ptr<zzaudio::effects::BuiltinEffect> effect; // made on first use
    std::vector<DSP_PARAMETERDESC> params;
    bool dirty = true;
    float weight = 0.f; // this block's, by the listener's place
};

// All state of one system. g_Lock guards it, except for the block totals and the quit flag at the
// end, which belong to handMutex.
struct SystemImpl
{
    uintptr_t handle = 0;
    bool initialised = false;
    int maxChannels = 0;
    OUTPUTTYPE output = OUTPUTTYPE_AUTODETECT;
    OUTPUTTYPE activeOutput = OUTPUTTYPE_NOSOUND;
    std::vector<zzaudio::ScriptedDriver> drivers;
    int driver = 0;
    bool driversChanged = false;
    SPEAKERMODE speakerMode = SPEAKERMODE_STEREO;
    unsigned blockLength = 1024;
    int blockCount = 4;
    int sampleRate = 48000, format = 5, outChannels = 2, maxInputChannels = 6, resampler = 1;
    int softwareChannels = 64;
    FILE_OPENCALLBACK fileOpen = nullptr;
    FILE_CLOSECALLBACK fileClose = nullptr;
    FILE_READCALLBACK fileRead = nullptr;
    FILE_SEEKCALLBACK fileSeek = nullptr;
    SYSTEM_CALLBACK callback = nullptr;
    void* userData = nullptr;
    GroupImpl* master = nullptr;
    std::vector<GroupImpl*> groups;
    std::vector<DspImpl*> dsps;
    std::vector<SoundImpl*> sounds;
    std::vector<ChannelImpl*> channels;
    std::vector<ReverbImpl*> reverbs;
    uint64_t nextOrder = 0;
    // Frames mixed since init. startTime is the platform clock reading that counts as frame 0, and
    // blocksMixed is how many blocks have already been rendered against it.
    uint64_t clock = 0;
    double startTime = 0;
    uint64_t blocksMixed = 0;
    std::vector<float> capture;
    SNDFILE* wav = nullptr;
    // Filled while mixing and emptied by DeliverCallbacks, so end and virtual-voice callbacks for
    // mixed voices run on the thread that calls update or MixFrames, not on the mixer thread.
    std::vector<std::pair<ChannelImpl*, CHANNEL_CALLBACKTYPE>> pendingCallbacks;
    std::vector<float> mixScratch;
    std::deque<std::vector<float>> scratch; // one per group depth; growing keeps references
    // What one block walks, copied so a callback may change the graph: kept
    // with their capacity, so a steady mix allocates nothing.
    std::vector<ChannelImpl*> voiceScratch;
    struct GraphScratch
    {
        std::vector<GroupImpl*> children;
        std::vector<ChannelImpl*> channels;
        std::vector<DspImpl*> units;
    };
    std::deque<GraphScratch> graphScratch; // one per group depth
    // 3D reverbs: the listener's place weighs them; channels send into
    // one bus that every reverb in reach renders.
    VECTOR listenerPos{};
    bool reverbLive = false;
    std::vector<float> reverbIn, reverbOut, channelScratch;

    // Mixer thread hand-off.
    std::thread mixer;
    std::mutex handMutex;
    std::condition_variable handCv;
    // Running totals since init, not amounts outstanding: the mixer works while blocksDone is
    // below blocksRequested.
    uint64_t blocksRequested = 0, blocksDone = 0;
    bool quit = false;
};

// Call bookkeeping: the injected result and the recorder.
RESULT Enter(const char* call)
{
    if (g_Injected.empty())
        return OK;
    auto it = g_Injected.find(call);
    if (it != g_Injected.end())
    {
        RESULT r = it->second;
        // An injected result is used once: the entry is erased, so the next call of the same name
        // runs normally.
        g_Injected.erase(it);
        return r;
    }
    return OK;
}

// Appends the call as text with its arguments joined by commas. setPaused(true) is stored as
// "Channel::setPaused(1)", since the stream prints bools as digits.
template <class... A>
void Record(const char* call, const A&... args)
{
    if (!g_Recording)
        return;
    std::ostringstream s;
    s << call << "(";
    bool first = true;
    ((s << (first ? "" : ", ") << args, first = false), ...);
    s << ")";
    g_Recorded.push_back(s.str());
}

// Takes g_Lock for the rest of the enclosing scope and returns early if a result was injected for
// this name. It declares a variable, so it must stand as its own statement in a block and appear
// once per scope.
#define KIT_ENTER(name)                                                                                               \
    std::lock_guard<std::recursive_mutex> lock_(g_Lock);                                                              \
    if (RESULT injected_ = Enter(name); injected_ != OK)                                                              \
    return injected_

// `this` is a handle value, not an object, so members must reach their state through `self`.
// KIT_ENTER has to come first, because the slot table is read under g_Lock.
#define KIT_SELF(Type, kind)                                                                                          \
    auto* self = static_cast<Type*>(Lookup(this, kind));                                                             \
    if (!self)                                                                                                        \
    return ERR_INVALID_HANDLE

bool Finite(float v) { return std::isfinite(v); }

// The most bytes one file may bring (a file's announced size is only a claim).
constexpr size_t kMaxFileBytes = size_t(1) << 30;

// Reads what the file routines have, in pieces, up to the announced size:
// memory grows with the bytes that really come. OK with `more` set when the
// routines have no more for now (a short read) before that size.
RESULT ReadAvailable(StreamSource& src, bool& more)
{
    more = false;
    // Straight into the buffer, a piece at a time (the loading threads'
    // stacks are small).
    constexpr size_t kPiece = 65536;
    while (src.bytes.size() < src.expected)
    {
        const size_t have = src.bytes.size();
        // The last piece is cut to what is still expected: 100000 announced bytes are read as
        // 65536 and then 34464.
        const unsigned want = unsigned(std::min<size_t>(kPiece, src.expected - have));
        // Checked piece by piece, so an announced size of several gigabytes does no harm by
        // itself; the read fails when the bytes would pass 1 GiB.
        if (have + want > kMaxFileBytes)
            return ERR_MEMORY;
        src.bytes.resize(have + want);
        unsigned got = 0;
        RESULT r = src.read(src.handle, src.bytes.data() + have, want, &got, src.userData);
        // A callback that claims more than it was asked for is held to `want`, so the resize below
        // cannot go past the space it was given.
        got = std::min(got, want);
        src.bytes.resize(have + got);
        // A short read is taken as data still on its way, even with an end-of-file result, because
        // the announced size has not been reached. The bytes that did come are already kept.
        if (r == ERR_NOTREADY || ((r == OK || r == ERR_FILE_EOF) && got < want))
        {
            more = true;
            return OK;
        }
        if (r != OK && r != ERR_FILE_EOF)
            return r;
    }
    return OK;
}

// Calls the close callback at most once per opened source: `open` is cleared even when there is no
// callback to call.
void CloseStreamSource(StreamSource& src)
{
    if (src.open && src.close)
        src.close(src.handle, src.userData);
    src.open = false;
}

// Reads a whole file through the system's file callbacks, or stdio without
// them. With `stream` a file whose bytes are still arriving stays open in it.
RESULT ReadAllBytes(SystemImpl* sys, const char* name, const CREATESOUNDEXINFO* ex, std::vector<uint8_t>& out,
                    std::unique_ptr<StreamSource>* stream = nullptr)
{
    // Callbacks given with the sound win over the system's, but only when both open and read are
    // present. With one of them missing, the system's set is used.
    const bool own = ex && ex->useropen && ex->userread;
    FILE_OPENCALLBACK open = own ? ex->useropen : sys->fileOpen;
    FILE_READCALLBACK read = own ? ex->userread : sys->fileRead;
    FILE_CLOSECALLBACK close = own ? ex->userclose : sys->fileClose;
    if (open)
    {
        auto src = std::make_unique<StreamSource>();
        src->read = read;
        src->close = close;
        RESULT r = open(name, 0, &src->expected, &src->handle, &src->userData);
        if (r != OK)
            return r;
        src->open = true;
        bool more = false;
        r = ReadAvailable(*src, more);
        if (r != OK)
        {
            CloseStreamSource(*src);
            return r;
        }
        // A copy, not a move: a stream keeps its own bytes so that later reads can append to them
        // and the whole can be decoded again.
        out = src->bytes;
        // Without `stream`, a partly arrived file is closed here and the caller gets what came so
        // far.
        if (more && stream)
            *stream = std::move(src);
        else
            CloseStreamSource(*src);
        return OK;
    }
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return ERR_FILE_NOTFOUND;
    std::vector<uint8_t> buf(65536);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        out.insert(out.end(), buf.begin(), buf.begin() + std::ptrdiff_t(n));
    // Read before fclose, as the file object is gone afterwards.
    bool bad = std::ferror(f);
    std::fclose(f);
    return bad ? ERR_FILE_BAD : OK;
}

// A read cursor over bytes owned elsewhere, shared by the libsndfile and vorbisfile callbacks
// below. The bytes must outlive the decoder, and `pos` stays between 0 and `size`.
struct MemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

sf_count_t VioLength(void* u) { return sf_count_t(static_cast<MemoryReader*>(u)->size); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* u)
{
    auto* m = static_cast<MemoryReader*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(m->pos) : sf_count_t(m->size);
    sf_count_t p = base + offset;
    // A seek to exactly the end is allowed. One beyond either end fails and leaves the position
    // alone.
    if (p < 0 || p > sf_count_t(m->size))
        return -1;
    m->pos = size_t(p);
    return p;
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* u)
{
    auto* m = static_cast<MemoryReader*>(u);
    size_t n = std::min(size_t(count), m->size - m->pos);
    std::memcpy(ptr, m->data + m->pos, n);
    m->pos += n;
    return sf_count_t(n);
}
// libsndfile's callback table has a write slot; sounds are opened through it for reading, so it
// reports nothing written.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* u) { return sf_count_t(static_cast<MemoryReader*>(u)->pos); }

size_t OvRead(void* ptr, size_t size, size_t count, void* u)
{
    auto* m = static_cast<MemoryReader*>(u);
    size_t want = size * count;
    size_t n = std::min(want, m->size - m->pos);
    std::memcpy(ptr, m->data + m->pos, n);
    m->pos += n;
    // Counts whole items, as fread does, and 0 tells vorbisfile that the data has ended.
    return size ? n / size : 0;
}
int OvSeek(void* u, ogg_int64_t offset, int whence)
{
    return VioSeek(sf_count_t(offset), whence, u) < 0 ? -1 : 0;
}
long OvTell(void* u) { return long(static_cast<MemoryReader*>(u)->pos); }

// The most samples one sound may decode to (1 GiB of floats).
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 28;

// Sets the size fields only after the allocation worked, so a failed sound keeps 0 frames. The
// contents are left for the caller to fill.
RESULT AllocSample(Sample& s, uint64_t frames, int channels)
{
    if (channels <= 0 || frames > (uint64_t(1) << 32))
        return ERR_FORMAT;
    size_t bytes = size_t(frames) * size_t(channels) * sizeof(float);
    s.data = static_cast<float*>(KitAlloc(bytes, MEMORY_SAMPLEDATA));
    if (!s.data)
        return ERR_MEMORY;
    s.frames = frames;
    s.channels = channels;
    return OK;
}

RESULT DecodeVorbis(const std::vector<uint8_t>& bytes, SoundImpl* snd, bool partial)
{
    // The bytes belong to the caller, which is why the callback table below has no close entry.
    MemoryReader m{bytes.data(), bytes.size()};
    OggVorbis_File vf;
    // Bytes still arriving are read front to back: no seek for the end.
    ov_callbacks cb{OvRead, partial ? nullptr : OvSeek, nullptr, partial ? nullptr : OvTell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0)
        return ERR_FORMAT;
    vorbis_info* info = ov_info(&vf, -1);
    int channels = info->channels;
    // Decoded to 16-bit PCM, as the kit's Vorbis codec delivers it (and as
    // other decoders of these files do), then read as value / 32768.
    std::vector<float> pcm;
    char buf[8192];
    for (;;)
    {
        int section = 0;
        // The arguments ask for little-endian, 2-byte, signed samples. The result counts bytes, so
        // a full buffer of 8192 holds 4096 samples, or 2048 stereo frames.
        long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (n == 0)
            break;
        if (n < 0)
        {
            // A hole is a gap in the data. vorbisfile can go on after it, so the rest is still
            // decoded.
            if (n == OV_HOLE)
                continue;
            if (partial)
                break; // where the bytes so far end
            ov_clear(&vf);
            return ERR_FILE_BAD;
        }
        if (pcm.size() + size_t(n / 2) > kMaxDecodedSamples)
        {
            ov_clear(&vf);
            return ERR_MEMORY;
        }
        for (long i = 0; i + 1 < n; i += 2)
        {
            int16_t v;
            std::memcpy(&v, buf + i, 2);
            pcm.push_back(float(v) / 32768.f);
        }
    }
    // Taken before ov_clear, which frees the memory `info` points to.
    snd->frequency = float(info->rate);
    snd->format = 2;
    snd->bits = 16;
    ov_clear(&vf);
    // `pcm` counts single values, so 88200 values in stereo make 44100 frames.
    RESULT r = AllocSample(snd->pcm, pcm.size() / size_t(channels), channels);
    if (r == OK && !pcm.empty())
        std::memcpy(snd->pcm.data, pcm.data(), pcm.size() * sizeof(float));
    return r;
}

RESULT DecodeSndfile(const std::vector<uint8_t>& bytes, SoundImpl* snd, bool partial)
{
    MemoryReader m{bytes.data(), bytes.size()};
    SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
    if (!f)
        return ERR_FORMAT;
    // Integer formats read as value / 2^(bits-1), the usual float mapping.
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    // Checked before the channel count sizes the chunk buffer below.
    if (info.channels <= 0 || info.channels > 64 || info.frames < 0)
    {
        sf_close(f);
        return ERR_FORMAT;
    }
    // The header's frame count is only a claim: the buffer grows with what
    // actually decodes, so a lying header cannot ask for any amount of memory.
    std::vector<float> pcm;
    std::vector<float> chunk(size_t(4096) * size_t(info.channels));
    uint64_t got = 0;
    for (;;)
    {
        sf_count_t n = sf_readf_float(f, chunk.data(), 4096);
        if (n <= 0)
            break;
        // Tested before appending, so `pcm` does not grow past the limit.
        if ((got + uint64_t(n)) * uint64_t(info.channels) > kMaxDecodedSamples)
        {
            sf_close(f);
            return ERR_MEMORY;
        }
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n * info.channels);
        got += uint64_t(n);
    }
    sf_close(f);
    // A file still arriving has fewer frames than its header says.
    if (partial ? got > uint64_t(info.frames) : got != uint64_t(info.frames))
        return ERR_FILE_BAD;
    RESULT r = AllocSample(snd->pcm, got, info.channels);
    if (r != OK)
        return r;
    if (got)
        std::memcpy(snd->pcm.data, pcm.data(), pcm.size() * sizeof(float));
    snd->frequency = float(info.samplerate);
    int sub = info.format & SF_FORMAT_SUBMASK;
    // The bit depth and format reported are those of the file, with 16 for encodings not named
    // here; `pcm` holds floats in every case.
    snd->bits = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 ? 8 : sub == SF_FORMAT_PCM_24 ? 24 : sub == SF_FORMAT_PCM_32 || sub == SF_FORMAT_FLOAT ? 32 : 16;
    snd->format = sub == SF_FORMAT_FLOAT ? 5 : 2;
    return OK;
}

RESULT DecodeBytes(std::vector<uint8_t>& bytes, MODE mode, const CREATESOUNDEXINFO* ex, SoundImpl* snd);

// Tracker music plays as the stereo PCM it renders to, at the mixer's rate
// where the renderer offers it (else the mixer resamples).
RESULT DecodeModule(const std::vector<uint8_t>& bytes, SoundImpl* snd)
{
    zzaudio::tracker::Rendered song;
    const int rate = snd->system ? snd->system->sampleRate : 48000;
    // A few bytes of patterns can ask for hours: a song ends by ten minutes.
    const uint64_t maxFrames = std::min<uint64_t>(kMaxDecodedSamples / 2, uint64_t(rate) * 600);
    // At 48000 Hz the ten-minute cap is 28,800,000 frames, well under the 134,217,728 stereo
    // frames that the sample limit allows.
    if (!zzaudio::tracker::RenderModule(bytes.data(), bytes.size(), rate, maxFrames, song))
        return ERR_FORMAT;
    // song.frames holds interleaved stereo values, two for each frame.
    RESULT r = AllocSample(snd->pcm, song.frames.size() / 2, 2);
    if (r != OK)
        return r;
    if (!song.frames.empty())
        std::memcpy(snd->pcm.data, song.frames.data(), song.frames.size() * sizeof(float));
    snd->frequency = float(song.rate);
    snd->format = 5;
    snd->bits = 32;
    return OK;
}

// Fills the sound by one of three routes: a silent user buffer, the caller's memory or a file,
// with the last two going through DecodeBytes. A failure may leave a stream open, so the caller
// must still run FreeSound.
RESULT OpenSound(SystemImpl* sys, const char* nameOrData, MODE mode, const CREATESOUNDEXINFO* ex, SoundImpl* snd)
{
    if (mode & OPENUSER)
    {
        if (!ex || ex->numchannels <= 0 || ex->defaultfrequency <= 0)
            return ERR_INVALID_PARAM;
        snd->frequency = float(ex->defaultfrequency);
        // `length` counts bytes of 16-bit samples: 88200 bytes of stereo make 22050 frames, which
        // start silent.
        uint64_t frames = ex->length / unsigned(ex->numchannels * 2);
        RESULT r = AllocSample(snd->pcm, frames, ex->numchannels);
        if (r == OK && frames)
            std::memset(snd->pcm.data, 0, size_t(frames) * size_t(ex->numchannels) * sizeof(float));
        return r;
    }
    std::vector<uint8_t> bytes;
    if (mode & OPENMEMORY)
    {
        if (!ex || !nameOrData)
            return ERR_INVALID_PARAM;
        auto* p = reinterpret_cast<const uint8_t*>(nameOrData);
        // Copied, so the caller's memory is needed only during this call.
        bytes.assign(p, p + ex->length);
    }
    else
    {
        if (!nameOrData)
            return ERR_INVALID_PARAM;
        // The stream may stay open only when the whole file is wanted. With an offset or a length,
        // the range is cut from the bytes that one pass reads.
        RESULT r = ReadAllBytes(sys, nameOrData, ex, bytes,
                                (mode & CREATESTREAM) && !(ex && (ex->fileoffset || ex->length)) ? &snd->stream : nullptr);
        if (r != OK)
            return r;
    }
    RESULT r = DecodeBytes(bytes, mode, ex, snd);
    // A stream whose header has not all arrived yet starts empty and
    // decodes once it has.
    if (snd->stream && (r == ERR_FORMAT || r == ERR_FILE_BAD || r == ERR_FILE_EOF))
        return OK;
    return r;
}

// Cuts `bytes` to the wanted range and picks a decoder from the content, not from the file name.
// `bytes` is changed in place, so a caller that needs its data later passes a copy.
RESULT DecodeBytes(std::vector<uint8_t>& bytes, MODE mode, const CREATESOUNDEXINFO* ex, SoundImpl* snd)
{
    // A sound with an open stream has only the first part of its file, so the decoders are told to
    // accept an early end.
    const bool partial = snd->stream != nullptr;
    if (ex && ex->fileoffset)
    {
        // An offset equal to the size passes this test and leaves no bytes, which is then reported
        // as end of file.
        if (ex->fileoffset > bytes.size())
            return ERR_FILE_COULDNOTSEEK;
        bytes.erase(bytes.begin(), bytes.begin() + ex->fileoffset);
    }
    // A resource inside a larger file ends where its length says.
    if (ex && ex->length && !(mode & OPENMEMORY) && bytes.size() > ex->length)
        bytes.resize(ex->length);
    // The signature test below compares 4 bytes, so shorter data is turned away first.
    if (bytes.size() < 4)
        return bytes.empty() ? ERR_FILE_EOF : ERR_FORMAT;
    if (std::memcmp(bytes.data(), "OggS", 4) == 0)
        return DecodeVorbis(bytes, snd, partial);
    if (zzaudio::tracker::IsModule(bytes.data(), bytes.size()))
        return DecodeModule(bytes, snd);
    // libsndfile comes last because it is also the test for unknown data: what it cannot open
    // becomes ERR_FORMAT.
    return DecodeSndfile(bytes, snd, partial);
}

// Pulls what has arrived of a stream since the last update and decodes the
// whole again (a decoder's output for a prefix is a prefix of the whole);
// a channel playing it keeps its place.
void PumpStream(SoundImpl* snd)
{
    StreamSource& src = *snd->stream;
    bool more = false;
    RESULT r = ReadAvailable(src, more);
    // A read error ends the stream just as its last byte does: what has arrived is given one final
    // decode.
    const bool done = r != OK || !more;
    // Decoding again costs the whole so far: only once the bytes grew by a
    // share of it (so all the decodes together cost a few wholes), when
    // nothing plays yet or a channel waits, or at the end.
    const size_t fresh = src.bytes.size() - src.decodedBytes;
    const bool waiting = snd->pcm.frames == 0 || (snd->starving && fresh >= 16384);
    // After 1,000,000 decoded bytes the next decode waits for 250,000 new ones, while a starved
    // channel waits for only 16384.
    if (done || (fresh != 0 && (waiting || fresh >= std::max<size_t>(65536, src.decodedBytes / 4))))
    {
        src.decodedBytes = src.bytes.size();
        // Decoding goes into a temporary sound, so a failure leaves the audio now playing as it
        // was.
        SoundImpl next;
        next.mode = snd->mode;
        if (!done)
            next.stream = std::make_unique<StreamSource>(); // marks the decode partial
        std::vector<uint8_t> bytes = src.bytes;
        CREATESOUNDEXINFO none{};
        // A result shorter than the present audio is dropped, as a channel may already have read
        // past its end.
        if (DecodeBytes(bytes, snd->mode, &none, &next) == OK && next.pcm.frames >= snd->pcm.frames)
        {
            std::swap(snd->pcm, next.pcm);
            snd->frequency = next.frequency;
            snd->format = next.format;
            snd->bits = next.bits;
        }
        // After a swap this frees the old buffer; otherwise it frees whatever the rejected decode
        // allocated.
        KitFree(next.pcm.data, MEMORY_SAMPLEDATA);
    }
    if (done)
    {
        CloseStreamSource(src);
        snd->stream.reset();
    }
}

// Releases the stream and the samples but not the object or its handle. The pointers are cleared,
// so a second call frees nothing.
void FreeSound(SoundImpl* snd)
{
    if (snd->stream)
        CloseStreamSource(*snd->stream);
    snd->stream.reset();
    KitFree(snd->pcm.data, MEMORY_SAMPLEDATA);
    snd->pcm.data = nullptr;
}

// Unlinks the channel from its group and its stream but leaves it in the system's list.
// setChannelGroup relies on this to move a live channel.
void DetachChannel(ChannelImpl* ch)
{
    if (ch->group)
    {
        auto& v = ch->group->channels;
        v.erase(std::remove(v.begin(), v.end(), ch), v.end());
        ch->group = nullptr;
    }
    if (ch->sound && ch->sound->streamChannel == ch)
        ch->sound->streamChannel = nullptr;
}

// Runs no callback itself; entries still queued for the channel are removed along with it.
void DestroyChannel(ChannelImpl* ch)
{
    SystemImpl* sys = ch->system;
    DetachChannel(ch);
    sys->channels.erase(std::remove(sys->channels.begin(), sys->channels.end(), ch), sys->channels.end());
    sys->pendingCallbacks.erase(std::remove_if(sys->pendingCallbacks.begin(), sys->pendingCallbacks.end(),
                                               [ch](auto& p) { return p.first == ch; }),
                                sys->pendingCallbacks.end());
    FreeHandle(ch->handle);
    delete ch;
}

// Stops a channel now: its end callback runs on the calling thread.
void StopChannel(ChannelImpl* ch)
{
    // Called while the handle is still valid, so the callback can query the channel it is told
    // about.
    if (ch->callback)
        ch->callback(AsPtr<Channel>(ch->handle), CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    if (Lookup(AsPtr<void>(ch->handle), Kind::Channel) == ch)
        DestroyChannel(ch);
}

void DetachDsp(DspImpl* d)
{
    if (d->group)
    {
        auto& v = d->group->units;
        v.erase(std::remove(v.begin(), v.end(), d), v.end());
        d->group = nullptr;
    }
}

void DestroyDsp(DspImpl* d)
{
    SystemImpl* sys = d->system;
    // Voices playing this unit go first, as they hold a pointer to it. The loop walks a copy
    // because DestroyChannel erases from the original list.
    for (ChannelImpl* ch : std::vector<ChannelImpl*>(sys->channels))
        if (ch->dsp == d)
            DestroyChannel(ch);
    DetachDsp(d);
    // The release callback runs before the handle is freed, so `state.instance` still resolves
    // inside it.
    if (d->description.release)
        d->description.release(&d->state);
    sys->dsps.erase(std::remove(sys->dsps.begin(), sys->dsps.end(), d), sys->dsps.end());
    FreeHandle(d->handle);
    delete d;
}

void DestroyGroup(GroupImpl* g)
{
    SystemImpl* sys = g->system;
    // Channels and child groups move to the master instead of ending. When the master itself goes
    // they are left without a group, which is why CloseSystem removes everything else first.
    for (ChannelImpl* ch : std::vector<ChannelImpl*>(g->channels))
    {
        ch->group = nullptr;
        if (sys->master && sys->master != g)
        {
            ch->group = sys->master;
            sys->master->channels.push_back(ch);
        }
    }
    g->channels.clear();
    for (GroupImpl* c : g->children)
    {
        c->parent = sys->master != g ? sys->master : nullptr;
        if (c->parent)
            c->parent->children.push_back(c);
    }
    g->children.clear();
    // Units survive their group. They are only unlinked, and addDSP can place them again.
    for (DspImpl* d : g->units)
        d->group = nullptr;
    if (g->parent)
    {
        auto& v = g->parent->children;
        v.erase(std::remove(v.begin(), v.end(), g), v.end());
    }
    sys->groups.erase(std::remove(sys->groups.begin(), sys->groups.end(), g), sys->groups.end());
    FreeHandle(g->handle);
    delete g;
}

// ---- mixing ---------------------------------------------------------------

// Which playing voices are real: by priority (lower number first), then the
// older voice; the rest run virtual (they advance but are not heard).
void AssignVoices(SystemImpl* sys)
{
    std::vector<ChannelImpl*>& v = sys->voiceScratch;
    v.clear();
    for (ChannelImpl* ch : sys->channels)
        if (!ch->ended)
            v.push_back(ch);
    // Orders are unique, so this sort is as stable as a stable one (which
    // would take a buffer every block).
    // Within a priority the more audible voice wins: the channel's volume
    // through its groups' volumes and audibility factors (the level their
    // units apply, as the mixer's faders report it).
    for (ChannelImpl* ch : v)
    {
        float a = ch->mute ? 0.f : ch->volume;
        // A channel at 0.5 in a group with volume 0.8 and audibility 0.5 scores 0.5 * 0.8 * 0.5 =
        // 0.2. A mute anywhere on the way up gives 0.
        for (GroupImpl* g = ch->group; g != nullptr; g = g->parent)
            a *= g->mute ? 0.f : g->volume * g->audibility;
        ch->audibility = a;
    }
    std::sort(v.begin(), v.end(), [](ChannelImpl* a, ChannelImpl* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        if (a->audibility != b->audibility)
            return a->audibility > b->audibility;
        return a->order < b->order;
    });
    int real = 0;
    for (ChannelImpl* ch : v)
    {
        bool wasVirtual = ch->isVirtual;
        bool audible = !ch->paused;
        // Paused voices take no real slot and keep their last state. With softwareChannels at 2,
        // the first two unpaused voices in this order are real and the rest are virtual.
        ch->isVirtual = audible ? real >= sys->softwareChannels : ch->isVirtual;
        if (audible && !ch->isVirtual)
            ++real;
        // Queued rather than called, because this runs on the mixer thread at the start of a
        // block.
        if (wasVirtual != ch->isVirtual)
            sys->pendingCallbacks.push_back({ch, CHANNEL_CALLBACKTYPE_VIRTUALVOICE});
    }
}

// Only marks the voice and queues its callback. The mixer is still walking lists that hold this
// channel, so its deletion is left to DeliverCallbacks.
void EndChannel(SystemImpl* sys, ChannelImpl* ch)
{
    ch->ended = true;
    sys->pendingCallbacks.push_back({ch, CHANNEL_CALLBACKTYPE_END});
}

// Renders one voice into `out` (outCh interleaved, `frames` long) from block
// clock `t0`; virtual voices only advance.
void RenderChannel(SystemImpl* sys, ChannelImpl* ch, float* out, unsigned frames, uint64_t t0)
{
    if (ch->ended || ch->paused)
        return;
    unsigned begin = 0;
    // The start is placed on its exact frame: with t0 = 1024, a block of 1024 and a start at 1500,
    // the voice begins at frame 476 of the block.
    if (ch->hasDelayStart && ch->delayStart > t0)
    {
        uint64_t wait = ch->delayStart - t0;
        if (wait >= frames)
            return;
        begin = unsigned(wait);
    }
    unsigned end = frames;
    // An end at or before t0 gives 0, so nothing is rendered and the voice ends below.
    if (ch->hasDelayEnd && ch->delayEnd < t0 + frames)
        end = ch->delayEnd > t0 ? unsigned(ch->delayEnd - t0) : 0;
    const int oc = sys->outChannels;
    const bool audible = !ch->isVirtual && !ch->mute;
    // A linear balance: at pan 0.5 the left gain is 0.5 and the right stays 1. Outputs past the
    // first two ignore the pan, and so does mono output.
    const float left = ch->pan > 0 ? 1.f - ch->pan : 1.f;
    const float right = ch->pan < 0 ? 1.f + ch->pan : 1.f;
    auto gainFor = [&](int c) { return ch->volume * (oc >= 2 ? (c == 0 ? left : c == 1 ? right : 1.f) : 1.f); };

    if (ch->dsp)
    {
        // The unit acts as a generator: it gets silence as input, and its output is added at the
        // channel's gain. It has no length, so in the mix only an end delay finishes such a voice.
        if (begin < end && audible && ch->dsp->description.read)
        {
            unsigned n = end - begin;
            std::vector<float> in(size_t(n) * oc, 0.f), tmp(size_t(n) * oc, 0.f);
            ch->dsp->description.read(&ch->dsp->state, in.data(), tmp.data(), n, oc, oc);
            for (unsigned i = 0; i < n; ++i)
                for (int c = 0; c < oc; ++c)
                    out[(begin + i) * oc + c] += tmp[i * oc + c] * gainFor(c);
        }
        if (end < frames)
            EndChannel(sys, ch);
        return;
    }

    const Sample& s = ch->sound->pcm;
    const int sc = s.channels;
    // Cleared for this block and set again below if the voice still runs dry. PumpStream reads it
    // to decode sooner.
    ch->sound->starving = false;
    double pitch = 1.0;
    // Pitches multiply on the way up the tree. A negative pitch counts as 0, which holds the voice
    // at its place.
    for (GroupImpl* g = ch->group; g != nullptr; g = g->parent)
        pitch *= std::max(0.f, g->pitch);
    // Source frames per output frame: 44100 Hz into a 48000 Hz mix at pitch 1 gives 0.91875.
    const double step = double(ch->frequency) / double(sys->sampleRate) * pitch;
    const bool loop = (ch->mode & LOOP_NORMAL) != 0;
    // The gains are worked out once per block. Eight entries cover the largest output channel
    // count that can be set.
    float g[8];
    for (int c = 0; c < oc && c < 8; ++c)
        g[c] = gainFor(c);
    for (unsigned i = begin; i < end;)
    {
        if (s.frames == 0 || ch->position >= double(s.frames))
        {
            // A stream whose bytes are still coming waits at what is there.
            if (ch->sound->stream)
            {
                ch->sound->starving = true;
                // Leaving the loop keeps the position, so the voice carries on from here once more
                // has been decoded.
                break;
            }
            if (loop && s.frames > 0 && ch->loopCount != 0)
            {
                // Keeps the overshoot so that loops do not drift: position 1000.5 in a sound of
                // 1000 frames becomes 0.5.
                ch->position = std::fmod(ch->position, double(s.frames));
                if (ch->loopCount > 0)
                    --ch->loopCount;
            }
            else
            {
                EndChannel(sys, ch);
                return;
            }
        }
        // The frames this run can take before the read passes the last
        // sample (where the loop wraps or the voice ends).
        double left = (double(s.frames) - ch->position) / step;
        // At 998.5 of 1000 frames with step 1, 1.5 frames are left, so the run is 2 reads, at
        // 998.5 and 999.5. A step of 0 makes `left` infinite, and the end of the block limits the
        // run.
        unsigned run = unsigned(std::min<double>(end - i, std::max(1.0, std::ceil(left))));
        // Virtual and muted voices still move on, so they are in the right place when they are
        // heard again.
        if (!audible)
        {
            ch->position += step * run;
            i += run;
            continue;
        }
        const float* d = s.data;
        const uint64_t last = s.frames - 1;
        double p = ch->position;
        float* o = out + size_t(i) * oc;
        // Mono and stereo into stereo have loops of their own. The general loop further down
        // follows the same rules for other layouts.
        if (sc == 1 && oc == 2)
        {
            for (unsigned k = 0; k < run; ++k, p += step, o += 2)
            {
                uint64_t idx = uint64_t(p);
                float frac = float(p - double(idx));
                // An exact copy when the read falls on a sample.
                float v = frac == 0.f ? d[idx] : d[idx] + (d[idx < last ? idx + 1 : (loop ? 0 : idx)] - d[idx]) * frac;
                o[0] += v * g[0];
                o[1] += v * g[1];
            }
        }
        else if (sc == 2 && oc == 2)
        {
            for (unsigned k = 0; k < run; ++k, p += step, o += 2)
            {
                uint64_t idx = uint64_t(p);
                float frac = float(p - double(idx));
                const float* a = d + idx * 2;
                if (frac == 0.f)
                {
                    o[0] += a[0] * g[0];
                    o[1] += a[1] * g[1];
                    continue;
                }
                const float* b = d + (idx < last ? idx + 1 : (loop ? 0 : idx)) * 2;
                o[0] += (a[0] + (b[0] - a[0]) * frac) * g[0];
                o[1] += (a[1] + (b[1] - a[1]) * frac) * g[1];
            }
        }
        else
        {
            for (unsigned k = 0; k < run; ++k, p += step, o += oc)
            {
                uint64_t idx = uint64_t(p);
                float frac = float(p - double(idx));
                // Past the last sample, a looping voice blends towards the first one, and a voice
                // that plays once holds the last.
                uint64_t next = idx < last ? idx + 1 : (loop ? 0 : idx);
                const float* a = d + idx * sc;
                const float* b = d + next * sc;
                for (int c = 0; c < sc; ++c)
                {
                    float v = frac == 0.f ? a[c] : a[c] + (b[c] - a[c]) * frac;
                    // A mono source feeds all outputs. Otherwise source channels wrap around the
                    // outputs: with 6 into 2, channels 0, 2 and 4 add to the left and 1, 3 and 5
                    // to the right.
                    if (sc == 1)
                        for (int q = 0; q < oc && q < 8; ++q)
                            o[q] += v * g[q];
                    else
                    {
                        int q = c % oc;
                        o[q] += v * g[q < 8 ? q : 0];
                    }
                }
            }
        }
        ch->position = p;
        i += run;
    }
    // `end` is short of the block only when an end delay cut it, so the voice ends here even if
    // its sound has more to play.
    if (end < frames)
        EndChannel(sys, ch);
}

// What a channel hands the reverb bus: its room level through the volumes
// of its groups below the master (the master's own applies to the bus too).
float ReverbSend(SystemImpl* sys, const ChannelImpl* ch)
{
    // The channel's own volume is not included, because RenderChannel has already applied it to
    // the samples being sent.
    float send = float(zzaudio::effects::MilliBels(ch->reverb.Room));
    for (GroupImpl* g = ch->group; g != nullptr && g != sys->master && send > 0.f; g = g->parent)
        send *= g->mute ? 0.f : g->volume;
    return send;
}

// The weight of each 3D reverb at the listener's place: full inside its
// inner radius, falling linearly to nothing at its outer one.
void WeighReverbs(SystemImpl* sys)
{
    sys->reverbLive = false;
    const VECTOR& l = sys->listenerPos;
    for (ReverbImpl* r : sys->reverbs)
    {
        r->weight = 0.f;
        // Skipped reverbs keep the weight 0 set above, so AddReverbs passes over them.
        if (!r->active || r->properties.Room <= -10000)
            continue;
        const float dx = r->position.x - l.x, dy = r->position.y - l.y, dz = r->position.z - l.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With radii 10 and 30, a listener 15 away gives (30 - 15) / 20 = 0.75. Equal radii never
        // reach the division, since no distance lies between them.
        if (d <= r->minDistance)
            r->weight = 1.f;
        else if (d < r->maxDistance)
            r->weight = (r->maxDistance - d) / (r->maxDistance - r->minDistance);
        // Lets the mix leave out the bus altogether when no reverb is in reach.
        sys->reverbLive = sys->reverbLive || r->weight > 0.f;
    }
}

// Renders the bus through every reverb in reach into `out`, each by its weight.
void AddReverbs(SystemImpl* sys, float* out, unsigned frames)
{
    const int oc = sys->outChannels;
    const size_t n = size_t(frames) * oc;
    sys->reverbOut.resize(n);
    for (ReverbImpl* r : sys->reverbs)
    {
        if (r->weight <= 0.f)
            continue;
        // Made when the reverb is first in reach and then kept, so the same effect object handles
        // one block after another.
        if (!r->effect)
        {
            char name[32];
            r->effect = zzaudio::effects::CreateBuiltinEffect(DSP_TYPE_SFXREVERB, name, r->params);
        }
        if (r->dirty)
        {
            r->dirty = false;
            const REVERB_PROPERTIES& p = r->properties;
            // Values are matched to the effect's parameters by position, so this order must follow
            // the effect's own table.
            const float values[] = {-10000.f, float(p.Room), float(p.RoomHF), p.DecayTime, p.DecayHFRatio,
                                    float(p.Reflections), p.ReflectionsDelay, float(p.Reverb), p.ReverbDelay,
                                    p.Diffusion, p.Density, p.HFReference, float(p.RoomLF), p.LFReference};
            for (size_t i = 0; i < std::size(values) && i < r->params.size(); ++i)
            {
                // setProperties stores its values unchecked. Here a non-finite one becomes the
                // parameter's default, and the others are clamped to its range.
                const float v = std::isfinite(values[i]) ? values[i] : r->params[i].defaultval;
                r->effect->SetParameter(int(i), std::clamp(v, r->params[i].min, r->params[i].max));
            }
        }
        r->effect->Process(sys->reverbIn.data(), sys->reverbOut.data(), frames, oc, sys->sampleRate);
        for (size_t i = 0; i < n; ++i)
            out[i] += sys->reverbOut[i] * r->weight;
    }
}

// Mixes a group: its children and channels summed (with the 3D reverbs at
// the master), then its units in order, then its volume.
void MixGroup(SystemImpl* sys, GroupImpl* g, float* out, unsigned frames, uint64_t t0, size_t depth = 0)
{
    const int oc = sys->outChannels;
    const size_t n = size_t(frames) * oc;
    // Cleared before the activity test below, so a group that is switched off returns silence and
    // not what the buffer held before.
    std::fill(out, out + n, 0.f);
    if (sys->scratch.size() <= depth)
        sys->scratch.resize(depth + 1);
    // This level's buffer takes each child's mix in turn and later serves as the output of the
    // units. The recursion uses the buffers of deeper levels, so it does not disturb this one.
    std::vector<float>& tmp = sys->scratch[depth];
    tmp.resize(n);
    if (sys->graphScratch.size() <= depth)
        sys->graphScratch.resize(depth + 1);
    SystemImpl::GraphScratch& walk = sys->graphScratch[depth];
    // An inactive unit stops the tree that feeds it: nothing below is mixed.
    for (DspImpl* d : g->units)
        if (!d->active)
            return;
    // Reached only when all units are active. In the other case the channels are not rendered at
    // all, so their positions stand still until the unit is switched on again.
    walk.children.assign(g->children.begin(), g->children.end());
    for (GroupImpl* c : walk.children)
    {
        MixGroup(sys, c, tmp.data(), frames, t0, depth + 1);
        for (size_t i = 0; i < n; ++i)
            out[i] += tmp[i];
    }
    walk.channels.assign(g->channels.begin(), g->channels.end());
    for (ChannelImpl* ch : walk.channels)
    {
        const float send = sys->reverbLive ? ReverbSend(sys, ch) : 0.f;
        if (send <= 0.f)
        {
            RenderChannel(sys, ch, out, frames, t0);
            continue;
        }
        std::vector<float>& own = sys->channelScratch;
        // Rendered on its own first, so the same samples can go to the mix at full level and to
        // the reverb bus at the send level.
        own.assign(n, 0.f);
        RenderChannel(sys, ch, own.data(), frames, t0);
        for (size_t i = 0; i < n; ++i)
        {
            out[i] += own[i];
            sys->reverbIn[i] += own[i] * send;
        }
    }
    // The bus is complete only once everything below the master has been mixed. Adding the reverbs
    // at this point puts them through the master's units and volume as well.
    if (g == sys->master && sys->reverbLive)
        AddReverbs(sys, out, frames);
    walk.units.assign(g->units.begin(), g->units.end());
    bool first = true;
    for (DspImpl* d : walk.units)
    {
        // Applied before the bypass test, so this level holds even when the first unit is skipped.
        if (first && d->inputMix != 1.f)
            for (size_t i = 0; i < n; ++i)
                out[i] *= d->inputMix;
        first = false;
        if (d->bypass || d->passThrough || (!d->description.read && !d->builtin))
            continue;
        // The output starts as the input: a callback that writes nothing passes the block on.
        std::copy(out, out + n, tmp.begin());
        if (d->builtin)
            d->builtin->Process(out, tmp.data(), frames, oc, sys->sampleRate);
        else
            d->description.read(&d->state, out, tmp.data(), frames, oc, oc);
        if (d->wetMix == 1.f && !d->hasDry)
            std::copy(tmp.begin(), tmp.end(), out);
        else
        {
            // With wetMix 0.5 and dryMix 1, a sample becomes half the processed signal plus the
            // whole input. Without a dry path the input is dropped.
            const float dry = d->hasDry ? d->dryMix : 0.f;
            for (size_t i = 0; i < n; ++i)
                out[i] = tmp[i] * d->wetMix + out[i] * dry;
        }
    }
    // Mute and volume come after the units, so the effects work on the group's full level whatever
    // its volume is.
    if (g->mute)
        std::fill(out, out + n, 0.f);
    else if (g->volume != 1.f)
        for (size_t i = 0; i < n; ++i)
            out[i] *= g->volume;
}

void MixBlock(SystemImpl* sys)
{
    const unsigned frames = sys->blockLength;
    const size_t n = size_t(frames) * sys->outChannels;
    sys->mixScratch.resize(n);
    // These two calls set what MixGroup reads: which voices are virtual and how much each reverb
    // weighs. Both must come first, and they run once, so neither result changes partway through a
    // block.
    AssignVoices(sys);
    WeighReverbs(sys);
    if (sys->reverbLive)
        sys->reverbIn.assign(n, 0.f);
    MixGroup(sys, sys->master, sys->mixScratch.data(), frames, sys->clock);
    // With another output the block is dropped, but voices, delays and the clock have still
    // advanced.
    if (sys->activeOutput == OUTPUTTYPE_MEMORY)
        sys->capture.insert(sys->capture.end(), sys->mixScratch.begin(), sys->mixScratch.end());
    else if (sys->activeOutput == OUTPUTTYPE_WAVWRITER && sys->wav)
        sf_writef_float(sys->wav, sys->mixScratch.data(), frames);
    // Moved on only after the mix, so the whole block was rendered against the time of its first
    // frame.
    sys->clock += frames;
    ++sys->blocksMixed;
}

void MixerThread(SystemImpl* sys)
{
    std::unique_lock<std::mutex> hand(sys->handMutex);
    for (;;)
    {
        sys->handCv.wait(hand, [sys] { return sys->quit || sys->blocksDone < sys->blocksRequested; });
        if (sys->quit)
            return;
        uint64_t want = sys->blocksRequested;
        // handMutex is let go before g_Lock is taken. init takes the two in the opposite order,
        // and holding one while waiting for the other could deadlock.
        hand.unlock();
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Both numbers are totals since init, so the loop catches up to `want` however many
            // requests led to it.
            while (sys->blocksMixed < want)
                MixBlock(sys);
        }
        hand.lock();
        // Published only after the mixing is finished, because RunBlocks returns as soon as it
        // sees this.
        sys->blocksDone = want;
        sys->handCv.notify_all();
    }
}

// Hands the mixer thread `blocks` more blocks and waits for them. The caller
// must not hold g_Lock.
void RunBlocks(SystemImpl* sys, uint64_t blocks)
{
    if (!blocks)
        return;
    std::unique_lock<std::mutex> hand(sys->handMutex);
    sys->blocksRequested += blocks;
    sys->handCv.notify_all();
    // The mixer needs g_Lock to render, so a caller holding it would wait here forever. The mixer
    // thread must also be running, as it is what moves blocksDone forward.
    sys->handCv.wait(hand, [sys] { return sys->blocksDone >= sys->blocksRequested; });
}

void DeliverCallbacks(SystemImpl* sys)
{
    if (sys->driversChanged)
    {
        sys->driversChanged = false;
        if (sys->callback)
            sys->callback(AsPtr<System>(sys->handle), SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    }
    // The queue is taken over first, so entries added from inside a callback go to a new list for
    // the next delivery and not into the one being walked.
    auto pending = std::move(sys->pendingCallbacks);
    sys->pendingCallbacks.clear();
    for (auto& [ch, type] : pending)
    {
        if (Lookup(AsPtr<void>(ch->handle), Kind::Channel) != ch)
            continue;
        if (ch->callback)
            ch->callback(AsPtr<Channel>(ch->handle), type, nullptr, nullptr);
        // An ended channel is deleted only after its callback, and from then on its handle no
        // longer resolves.
        if (type == CHANNEL_CALLBACKTYPE_END && Lookup(AsPtr<void>(ch->handle), Kind::Channel) == ch)
            DestroyChannel(ch);
    }
}

// Must be called without g_Lock: the thread may still need that lock to finish its blocks before
// it can see `quit`.
void StopMixer(SystemImpl* sys)
{
    if (!sys->mixer.joinable())
        return;
    {
        std::lock_guard<std::mutex> hand(sys->handMutex);
        sys->quit = true;
        sys->handCv.notify_all();
    }
    sys->mixer.join();
    // Reset so that a later init can start a new thread on the same system.
    sys->quit = false;
}

void DestroyReverb(ReverbImpl* r)
{
    SystemImpl* sys = r->system;
    sys->reverbs.erase(std::remove(sys->reverbs.begin(), sys->reverbs.end(), r), sys->reverbs.end());
    FreeHandle(r->handle);
    delete r;
}

// Tears down in order of dependence: channels before the sounds and units they point to, and the
// master group last, because other groups hand their children to it. No channel end callbacks run.
// The mixer thread must already be stopped. The object and its handle remain, so init can follow.
void CloseSystem(SystemImpl* sys)
{
    // Copies are walked here and below wherever the destroy call erases from the original list.
    for (ReverbImpl* r : std::vector<ReverbImpl*>(sys->reverbs))
        DestroyReverb(r);
    for (ChannelImpl* ch : std::vector<ChannelImpl*>(sys->channels))
        DestroyChannel(ch);
    for (SoundImpl* s : sys->sounds)
    {
        FreeSound(s);
        FreeHandle(s->handle);
        delete s;
    }
    sys->sounds.clear();
    for (DspImpl* d : std::vector<DspImpl*>(sys->dsps))
        DestroyDsp(d);
    for (GroupImpl* g : std::vector<GroupImpl*>(sys->groups))
        if (g != sys->master)
            DestroyGroup(g);
    if (sys->master)
        DestroyGroup(sys->master);
    sys->master = nullptr;
    if (sys->wav)
        sf_close(sys->wav);
    sys->wav = nullptr;
    sys->initialised = false;
}

std::vector<zzaudio::ScriptedDriver> DefaultDrivers()
{
    zzaudio::ScriptedDriver d{"Default", {}, SPEAKERMODE_STEREO};
    // Gives the default driver a fixed GUID made of the bytes 1 to 16.
    for (int i = 0; i < 16; ++i)
        d.guid.bytes[i] = uint8_t(i + 1);
    return {d};
}

SystemImpl* SystemOf(System* s) { return static_cast<SystemImpl*>(Lookup(s, Kind::System)); }
} // namespace

namespace FMOD
{
RESULT Memory_Initialize(MEMORY_ALLOC_CALLBACK alloc, MEMORY_REALLOC_CALLBACK realloc, MEMORY_FREE_CALLBACK free)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    for (const Slot& s : g_Slots)
        if (s.object && s.kind == Kind::System)
            return ERR_UNSUPPORTED; // cannot swap allocators under live memory
    // Both or neither: memory from one allocator must not be released by another.
    if ((alloc == nullptr) != (free == nullptr))
        return ERR_INVALID_PARAM;
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    return OK;
}

namespace
{
uint32_t g_DebugLevel = 0;
}

RESULT Debug_GetLevel(uint32_t* level)
{
    KIT_ENTER("Debug_GetLevel");
    if (!level)
        return ERR_INVALID_PARAM;
    *level = g_DebugLevel;
    return OK;
}

RESULT Debug_SetLevel(uint32_t level)
{
    KIT_ENTER("Debug_SetLevel");
    g_DebugLevel = level;
    return OK;
}

RESULT System_Create(System** system)
{
    KIT_ENTER("System_Create");
    if (!system)
        return ERR_INVALID_PARAM;
    auto* sys = new SystemImpl;
    sys->drivers = g_NextDriversSet ? g_NextDrivers : DefaultDrivers();
    sys->handle = NewHandle(Kind::System, sys);
    *system = AsPtr<System>(sys->handle);
    return OK;
}

RESULT System::release()
{
    SystemImpl* sys;
    {
        // The handle is checked under the lock, which is then let go so that StopMixer can join a
        // thread that may be waiting for it.
        KIT_ENTER("System::release");
        KIT_SELF(SystemImpl, Kind::System);
        sys = self;
    }
    StopMixer(sys);
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    CloseSystem(sys);
    FreeHandle(sys->handle);
    delete sys;
    return OK;
}

RESULT System::init(int maxchannels, uint32_t, void*)
{
    KIT_ENTER("System::init");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    if (maxchannels <= 0 || maxchannels > 4093)
        return ERR_INVALID_PARAM;
    OUTPUTTYPE out = self->output;
    std::string wavPath;
    const char* env = std::getenv("ZZ_AUDIO_OUTPUT");
    std::string e = env ? env : "";
    // The environment counts only when the output is left on autodetect or set to the WAV writer:
    // "wav:out.wav" gives the path "out.wav". Outputs set to silent or memory ignore it.
    if (out == OUTPUTTYPE_AUTODETECT || out == OUTPUTTYPE_WAVWRITER)
    {
        if (e.rfind("wav:", 0) == 0)
        {
            out = OUTPUTTYPE_WAVWRITER;
            wavPath = e.substr(4);
        }
        else if (out == OUTPUTTYPE_WAVWRITER)
            return ERR_OUTPUT_INIT; // a WAV output needs its path
        else if (e == "memory")
            out = OUTPUTTYPE_MEMORY;
        else
            out = OUTPUTTYPE_NOSOUND;
    }
    // The file is opened before the system's other state changes, so a failure leaves it
    // uninitialised and init can be tried again.
    if (out == OUTPUTTYPE_WAVWRITER)
    {
        // A bare "wav:" gets this far with an empty path.
        if (wavPath.empty())
            return ERR_OUTPUT_INIT;
        SF_INFO info{};
        info.samplerate = self->sampleRate;
        info.channels = self->outChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        self->wav = sf_open(wavPath.c_str(), SFM_WRITE, &info);
        if (!self->wav)
            return ERR_OUTPUT_INIT;
        // Keep the header current so the file reads back while running.
        sf_command(self->wav, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    }
    self->activeOutput = out;
    self->maxChannels = maxchannels;
    auto* master = new GroupImpl;
    master->system = self;
    master->name = "master";
    master->handle = NewHandle(Kind::Group, master);
    self->master = master;
    self->groups.push_back(master);
    self->clock = 0;
    self->blocksMixed = 0;
    // Frame 0 of the paced clock: update counts the blocks due from this moment.
    self->startTime = GetPlatformClock().Now();
    self->initialised = true;
    {
        std::lock_guard<std::mutex> hand(self->handMutex);
        // Restarted together with blocksMixed, since the mixer compares these totals with it.
        self->blocksRequested = self->blocksDone = 0;
    }
    if (!self->mixer.joinable())
        self->mixer = std::thread(MixerThread, self);
    return OK;
}
} // namespace FMOD

namespace FMOD
{
RESULT System::close()
{
    SystemImpl* sys;
    {
        KIT_ENTER("System::close");
        KIT_SELF(SystemImpl, Kind::System);
        sys = self;
    }
    // Follows the same steps as release, but the system and its handle live on and may be
    // initialised again.
    StopMixer(sys);
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    CloseSystem(sys);
    return OK;
}

RESULT System::update()
{
    SystemImpl* sys;
    uint64_t due = 0;
    {
        KIT_ENTER("System::update");
        KIT_SELF(SystemImpl, Kind::System);
        sys = self;
        if (!sys->initialised)
            return ERR_UNSUPPORTED;
        // Runs before the mix, so the blocks of this update can already use bytes that have just
        // arrived.
        for (SoundImpl* s : sys->sounds)
        {
            // With updatesLeft at 0 the first update finishes the load, and with 2 the third one
            // does. The stored result of the open decides which state it ends in.
            if (s->openState == OPENSTATE_LOADING && --s->updatesLeft < 0)
                s->openState = s->openError == OK ? OPENSTATE_READY : OPENSTATE_ERROR;
            if (s->stream)
                PumpStream(s);
        }
        double elapsed = GetPlatformClock().Now() - sys->startTime;
        uint64_t framesDue = elapsed > 0 ? uint64_t(elapsed * sys->sampleRate) : 0;
        // Half a second at 48000 Hz is 24000 frames, or 23 whole blocks of 1024. The rest of a
        // block waits for a later update.
        uint64_t blocksDue = framesDue / sys->blockLength;
        // With 23 blocks due and 20 mixed, 3 are asked for. Time missed between updates is made up
        // in one go, and a mix that is ahead of the clock gives 0, not a wrapped unsigned number.
        due = blocksDue > sys->blocksMixed ? blocksDue - sys->blocksMixed : 0;
    }
    RunBlocks(sys, due);
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    // g_Lock was free during the mix, so the handle is looked up again before callbacks run.
    if (SystemOf(this) == sys)
        DeliverCallbacks(sys);
    return OK;
}

RESULT System::getVersion(unsigned* version)
{
    KIT_ENTER("System::getVersion");
    KIT_SELF(SystemImpl, Kind::System);
    if (!version)
        return ERR_INVALID_PARAM;
    *version = 0x00043200;
    return OK;
}

RESULT System::setOutput(OUTPUTTYPE output)
{
    KIT_ENTER("System::setOutput");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    if (output != OUTPUTTYPE_AUTODETECT && output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_WAVWRITER && output != OUTPUTTYPE_MEMORY)
        return ERR_UNSUPPORTED;
    self->output = output;
    return OK;
}

// Before init this gives the requested output, which may still be autodetect; afterwards it gives
// the one in use.
RESULT System::getOutput(OUTPUTTYPE* output)
{
    KIT_ENTER("System::getOutput");
    KIT_SELF(SystemImpl, Kind::System);
    if (!output)
        return ERR_INVALID_PARAM;
    *output = self->initialised ? self->activeOutput : self->output;
    return OK;
}

RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_ENTER("System::getNumDrivers");
    KIT_SELF(SystemImpl, Kind::System);
    if (!numdrivers)
        return ERR_INVALID_PARAM;
    *numdrivers = int(self->drivers.size());
    return OK;
}

RESULT System::getDriver(int* driver)
{
    KIT_ENTER("System::getDriver");
    KIT_SELF(SystemImpl, Kind::System);
    if (!driver)
        return ERR_INVALID_PARAM;
    *driver = self->driver;
    return OK;
}

RESULT System::setDriver(int driver)
{
    KIT_ENTER("System::setDriver");
    KIT_SELF(SystemImpl, Kind::System);
    if (driver < -1 || driver >= int(self->drivers.size()))
        return ERR_INVALID_PARAM;
    // -1 is accepted as the default driver and stored as 0.
    self->driver = driver < 0 ? 0 : driver;
    return OK;
}

RESULT System::getDriverInfo(int id, char* name, int namelen, GUID* guid)
{
    KIT_ENTER("System::getDriverInfo");
    KIT_SELF(SystemImpl, Kind::System);
    if (id < 0 || id >= int(self->drivers.size()))
        return ERR_INVALID_PARAM;
    const auto& d = self->drivers[size_t(id)];
    if (name && namelen > 0)
    {
        // strncpy leaves no terminator when the name is too long, so the last byte is set by hand:
        // a length of 8 keeps 7 characters.
        std::strncpy(name, d.name.c_str(), size_t(namelen - 1));
        name[namelen - 1] = 0;
    }
    if (guid)
        *guid = d.guid;
    return OK;
}

RESULT System::getDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency, SPEAKERMODE* mode)
{
    KIT_ENTER("System::getDriverCaps");
    KIT_SELF(SystemImpl, Kind::System);
    if (id < 0 || id >= int(self->drivers.size()))
        return ERR_INVALID_PARAM;
    // The capabilities and the rate range are the same for all drivers, and the range matches what
    // setSoftwareFormat accepts. Only the speaker mode comes from the driver's entry.
    if (caps)
        *caps = 0;
    if (minfrequency)
        *minfrequency = 8000;
    if (maxfrequency)
        *maxfrequency = 192000;
    if (mode)
        *mode = self->drivers[size_t(id)].speakerMode;
    return OK;
}

RESULT System::setSpeakerMode(SPEAKERMODE mode)
{
    KIT_ENTER("System::setSpeakerMode");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    // Output channels by mode value, so mode 5 gives 6 channels. setSoftwareFormat can write the
    // same count, and the later of the two calls wins.
    static const int kChannels[] = {2, 1, 2, 4, 5, 6, 8, 2};
    if (mode < 0 || mode > SPEAKERMODE_SRS5_1_MATRIX)
        return ERR_INVALID_PARAM;
    self->speakerMode = mode;
    self->outChannels = kChannels[mode];
    return OK;
}

RESULT System::getSpeakerMode(SPEAKERMODE* mode)
{
    KIT_ENTER("System::getSpeakerMode");
    KIT_SELF(SystemImpl, Kind::System);
    if (!mode)
        return ERR_INVALID_PARAM;
    *mode = self->speakerMode;
    return OK;
}

RESULT System::setDSPBufferSize(unsigned bufferlength, int numbuffers)
{
    KIT_ENTER("System::setDSPBufferSize");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    if (bufferlength == 0 || bufferlength > 65536 || numbuffers <= 0)
        return ERR_INVALID_PARAM;
    // The block is the unit of all mixing: voices are ranked and the clock moves once per block,
    // so a longer one means coarser steps.
    self->blockLength = bufferlength;
    self->blockCount = numbuffers;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned* bufferlength, int* numbuffers)
{
    KIT_ENTER("System::getDSPBufferSize");
    KIT_SELF(SystemImpl, Kind::System);
    if (bufferlength)
        *bufferlength = self->blockLength;
    if (numbuffers)
        *numbuffers = self->blockCount;
    return OK;
}

RESULT System::setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels, int resamplemethod)
{
    KIT_ENTER("System::setSoftwareFormat");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 || maxinputchannels < 0)
        return ERR_INVALID_PARAM;
    self->sampleRate = samplerate;
    self->format = format;
    // 0 keeps the channel count set before, for example by setSpeakerMode.
    if (numoutputchannels > 0)
        self->outChannels = numoutputchannels;
    self->maxInputChannels = maxinputchannels;
    self->resampler = resamplemethod;
    return OK;
}

RESULT System::getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels, int* resamplemethod, int* bits)
{
    KIT_ENTER("System::getSoftwareFormat");
    KIT_SELF(SystemImpl, Kind::System);
    if (samplerate)
        *samplerate = self->sampleRate;
    if (format)
        *format = self->format;
    if (numoutputchannels)
        *numoutputchannels = self->outChannels;
    if (maxinputchannels)
        *maxinputchannels = self->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = self->resampler;
    // The mixer works in 32-bit floats, whatever `format` was asked for.
    if (bits)
        *bits = 32;
    return OK;
}

RESULT System::setSoftwareChannels(int n)
{
    KIT_ENTER("System::setSoftwareChannels");
    KIT_SELF(SystemImpl, Kind::System);
    if (self->initialised)
        return ERR_UNSUPPORTED;
    if (n < 0 || n > 4093)
        return ERR_INVALID_PARAM;
    // 0 is allowed and makes all unpaused voices virtual: they advance but are not heard.
    self->softwareChannels = n;
    return OK;
}

RESULT System::getSoftwareChannels(int* n)
{
    KIT_ENTER("System::getSoftwareChannels");
    KIT_SELF(SystemImpl, Kind::System);
    if (!n)
        return ERR_INVALID_PARAM;
    *n = self->softwareChannels;
    return OK;
}

RESULT System::setStreamBufferSize(unsigned size, TIMEUNIT)
{
    KIT_ENTER("System::setStreamBufferSize");
    KIT_SELF(SystemImpl, Kind::System);
    // Sounds are decoded into memory as a whole, so a non-zero size is accepted without being
    // kept.
    return size ? OK : ERR_INVALID_PARAM;
}

RESULT System::setFileSystem(FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close, FILE_READCALLBACK read, FILE_SEEKCALLBACK seek, int)
{
    KIT_ENTER("System::setFileSystem");
    KIT_SELF(SystemImpl, Kind::System);
    // An open callback is of no use without a read one. A missing close is accepted, and a null
    // open goes back to stdio.
    if (open && !read)
        return ERR_INVALID_PARAM;
    self->fileOpen = open;
    self->fileClose = close;
    self->fileRead = read;
    self->fileSeek = seek;
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    KIT_ENTER("System::setCallback");
    KIT_SELF(SystemImpl, Kind::System);
    self->callback = callback;
    return OK;
}

RESULT System::set3DSettings(float a, float b, float c)
{
    KIT_ENTER("System::set3DSettings");
    KIT_SELF(SystemImpl, Kind::System);
    return Finite(a) && Finite(b) && Finite(c) ? OK : ERR_INVALID_FLOAT;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR*, const VECTOR*, const VECTOR*)
{
    KIT_ENTER("System::set3DListenerAttributes");
    KIT_SELF(SystemImpl, Kind::System);
    if (listener != 0)
        return ERR_INVALID_PARAM;
    // Only the position is kept, as the reverb weights depend on distance alone. It is checked
    // before the copy, so a bad value leaves the old place in force.
    if (pos && !(Finite(pos->x) && Finite(pos->y) && Finite(pos->z)))
        return ERR_INVALID_FLOAT;
    if (pos)
        self->listenerPos = *pos;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* pos)
{
    KIT_ENTER("System::get3DListenerAttributes");
    KIT_SELF(SystemImpl, Kind::System);
    if (listener != 0)
        return ERR_INVALID_PARAM;
    if (pos)
        *pos = self->listenerPos;
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    KIT_ENTER("System::getMasterChannelGroup");
    KIT_SELF(SystemImpl, Kind::System);
    if (!group)
        return ERR_INVALID_PARAM;
    // The master group exists only between init and close.
    if (!self->master)
        return ERR_UNSUPPORTED;
    *group = AsPtr<ChannelGroup>(self->master->handle);
    return OK;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KIT_ENTER("System::createChannelGroup");
    KIT_SELF(SystemImpl, Kind::System);
    if (!group)
        return ERR_INVALID_PARAM;
    if (!self->master)
        return ERR_UNSUPPORTED;
    auto* g = new GroupImpl;
    g->system = self;
    g->name = name ? name : "";
    // New groups start under the master, so they are part of the mix without being added anywhere.
    g->parent = self->master;
    self->master->children.push_back(g);
    g->handle = NewHandle(Kind::Group, g);
    self->groups.push_back(g);
    *group = AsPtr<ChannelGroup>(g->handle);
    return OK;
}

RESULT System::createReverb(Reverb** reverb)
{
    KIT_ENTER("System::createReverb");
    KIT_SELF(SystemImpl, Kind::System);
    if (!reverb)
        return ERR_INVALID_PARAM;
    if (!self->initialised)
        return ERR_UNSUPPORTED;
    auto* r = new ReverbImpl;
    r->system = self;
    // Starts as the "off" room until given a character.
    r->properties = {0, -1, 1.f, -10000, -10000, 0, 1.f, 1.f, 1.f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.f, 5000.f, 250.f, 0.f, 0.f, 0x33F};
    r->handle = NewHandle(Kind::Reverb, r);
    self->reverbs.push_back(r);
    *reverb = AsPtr<Reverb>(r->handle);
    return OK;
}

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    KIT_ENTER("System::createDSP");
    KIT_SELF(SystemImpl, Kind::System);
    if (!description || !dsp || description->numparameters < 0 || (description->numparameters > 0 && !description->paramdesc))
        return ERR_INVALID_PARAM;
    auto* d = new DspImpl;
    d->system = self;
    d->description = *description; // copied: the caller's may go away
    d->params.assign(description->paramdesc, description->paramdesc + description->numparameters);
    // The copied description still points at the caller's table, so it is redirected to the unit's
    // own copy.
    d->description.paramdesc = d->params.empty() ? nullptr : d->params.data();
    d->userData = description->userdata;
    // The handle is made before the create callback runs, so the callback can use
    // `state.instance`. If it fails, the unit is not yet in any list, and freeing the handle and
    // the object undoes everything.
    d->handle = NewHandle(Kind::Dsp, d);
    d->state.instance = AsPtr<DSP>(d->handle);
    if (d->description.create)
        if (RESULT created = d->description.create(&d->state); created != OK)
        {
            FreeHandle(d->handle);
            delete d;
            return created;
        }
    self->dsps.push_back(d);
    *dsp = AsPtr<DSP>(d->handle);
    return OK;
}

RESULT System::createDSPByType(DSP_TYPE type, DSP** dsp)
{
    KIT_ENTER("System::createDSPByType");
    KIT_SELF(SystemImpl, Kind::System);
    if (!dsp)
        return ERR_INVALID_PARAM;
    std::vector<DSP_PARAMETERDESC> params;
    char name[32];
    auto effect = zzaudio::effects::CreateBuiltinEffect(int(type), name, params);
    if (!effect)
        return ERR_UNSUPPORTED;
    auto* d = new DspImpl;
    d->system = self;
    std::memcpy(d->description.name, name, sizeof name);
    // MixGroup skips pass-through units, so they leave the signal alone but still hold their place
    // in the chain.
    d->passThrough = effect->IsPassThrough();
    d->params = std::move(params);
    d->description.numparameters = int(d->params.size());
    d->description.paramdesc = d->params.empty() ? nullptr : d->params.data();
    d->builtin = std::move(effect);
    d->handle = NewHandle(Kind::Dsp, d);
    d->state.instance = AsPtr<DSP>(d->handle);
    self->dsps.push_back(d);
    *dsp = AsPtr<DSP>(d->handle);
    return OK;
}

RESULT System::createSound(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    KIT_ENTER("System::createSound");
    KIT_SELF(SystemImpl, Kind::System);
    if (!sound)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!self->initialised)
        return ERR_UNSUPPORTED;
    auto* snd = new SoundImpl;
    snd->system = self;
    snd->mode = mode;
    RESULT r = OpenSound(self, nameOrData, mode, exinfo, snd);
    // A non-blocking open succeeds even when the file failed. The error is kept in the sound and
    // shows once loading ends, through getOpenState or playSound.
    if (r != OK && !(mode & NONBLOCKING))
    {
        FreeSound(snd);
        delete snd;
        return r;
    }
    if (mode & NONBLOCKING)
    {
        // The open is already done; it reports as loading for a few updates
        // so callers see the same states a background open goes through.
        snd->openState = OPENSTATE_LOADING;
        snd->openError = r;
        snd->updatesLeft = g_NonBlockingUpdates;
    }
    snd->handle = NewHandle(Kind::Sound, snd);
    self->sounds.push_back(snd);
    *sound = AsPtr<Sound>(snd->handle);
    return OK;
}

RESULT System::createStream(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    // The lock and any injected result are those of createSound, so a test that wants this call to
    // fail injects under "System::createSound".
    return createSound(nameOrData, mode | CREATESTREAM, exinfo, sound);
}

namespace
{
// Takes ownership of `ch`: it is deleted when no voice can be had, so callers must not touch it
// after a failure.
RESULT StartChannel(SystemImpl* sys, ChannelImpl* ch, int priority, bool paused, Channel** channel)
{
    int live = 0;
    ChannelImpl* worst = nullptr;
    // Ended channels that wait for their callback do not count. The candidate to steal is the
    // voice with the highest priority number, and the oldest among equals.
    for (ChannelImpl* c : sys->channels)
        if (!c->ended)
        {
            ++live;
            if (!worst || c->priority > worst->priority || (c->priority == worst->priority && c->order < worst->order))
                worst = c;
        }
    // With voices at 128 and 200 filling both of two channels, a new voice at 150 replaces the one
    // at 200, while a new one at 200 is refused.
    if (live >= sys->maxChannels)
    {
        // Full: steal the least important voice only for a more important one.
        if (!worst || worst->priority <= priority)
        {
            delete ch;
            return ERR_CHANNEL_ALLOC;
        }
        StopChannel(worst);
    }
    ch->system = sys;
    ch->priority = priority;
    ch->paused = paused;
    ch->order = sys->nextOrder++;
    ch->group = sys->master;
    sys->master->channels.push_back(ch);
    ch->handle = NewHandle(Kind::Channel, ch);
    sys->channels.push_back(ch);
    *channel = AsPtr<Channel>(ch->handle);
    return OK;
}
} // namespace

RESULT System::playSound(CHANNELINDEX, Sound* sound, bool paused, Channel** channel)
{
    KIT_ENTER("System::playSound");
    KIT_SELF(SystemImpl, Kind::System);
    auto* snd = static_cast<SoundImpl*>(Lookup(sound, Kind::Sound));
    if (!snd || snd->system != self)
        return ERR_INVALID_HANDLE;
    if (!channel)
        return ERR_INVALID_PARAM;
    if (snd->openState == OPENSTATE_LOADING)
        return ERR_NOTREADY;
    if (snd->openState == OPENSTATE_ERROR)
        return snd->openError;
    // A stream has one read position, so it plays on one channel at a time.
    if ((snd->mode & CREATESTREAM) && snd->streamChannel)
        StopChannel(snd->streamChannel);
    auto* ch = new ChannelImpl;
    // The sound's defaults are copied into the channel, so changing them later does not affect
    // voices already playing.
    ch->sound = snd;
    ch->frequency = snd->frequency;
    ch->volume = snd->volume;
    ch->pan = snd->pan;
    ch->mode = snd->mode;
    RESULT r = StartChannel(self, ch, snd->priority, paused, channel);
    // StartChannel has deleted `ch` if it failed, so the result is tested before the stream is
    // linked to it.
    if (r == OK && (snd->mode & CREATESTREAM))
        snd->streamChannel = ch;
    return r;
}

RESULT System::playDSP(CHANNELINDEX, DSP* dsp, bool paused, Channel** channel)
{
    KIT_ENTER("System::playDSP");
    KIT_SELF(SystemImpl, Kind::System);
    auto* d = static_cast<DspImpl*>(Lookup(dsp, Kind::Dsp));
    if (!d || d->system != self)
        return ERR_INVALID_HANDLE;
    if (!channel)
        return ERR_INVALID_PARAM;
    auto* ch = new ChannelImpl;
    ch->dsp = d;
    // A unit makes its samples at the mixer's rate, so this is the rate reported; rendering does
    // not resample it.
    ch->frequency = float(self->sampleRate);
    return StartChannel(self, ch, 128, paused, channel);
}

RESULT System::getDSPClock(unsigned* hi, unsigned* lo)
{
    KIT_ENTER("System::getDSPClock");
    KIT_SELF(SystemImpl, Kind::System);
    // The 64-bit frame clock is split into the same halves that Channel::setDelay takes, so a
    // caller can add an offset and schedule a start.
    if (hi)
        *hi = unsigned(self->clock >> 32);
    if (lo)
        *lo = unsigned(self->clock);
    return OK;
}

// Paused and virtual voices count as playing; ended ones that wait for their callback do not.
RESULT System::getChannelsPlaying(int* n)
{
    KIT_ENTER("System::getChannelsPlaying");
    KIT_SELF(SystemImpl, Kind::System);
    if (!n)
        return ERR_INVALID_PARAM;
    *n = int(std::count_if(self->channels.begin(), self->channels.end(), [](ChannelImpl* c) { return !c->ended; }));
    return OK;
}

RESULT System::setUserData(void* u)
{
    KIT_ENTER("System::setUserData");
    KIT_SELF(SystemImpl, Kind::System);
    self->userData = u;
    return OK;
}

RESULT System::getUserData(void** u)
{
    KIT_ENTER("System::getUserData");
    KIT_SELF(SystemImpl, Kind::System);
    if (!u)
        return ERR_INVALID_PARAM;
    *u = self->userData;
    return OK;
}

// ---- channel groups -------------------------------------------------------

RESULT ChannelGroup::release()
{
    KIT_ENTER("ChannelGroup::release");
    KIT_SELF(GroupImpl, Kind::Group);
    // The master belongs to the system and goes only when the system is closed.
    if (self == self->system->master)
        return ERR_INVALID_PARAM;
    DestroyGroup(self);
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_ENTER("ChannelGroup::addGroup");
    KIT_SELF(GroupImpl, Kind::Group);
    auto* child = static_cast<GroupImpl*>(Lookup(group, Kind::Group));
    if (!child || child->system != self->system)
        return ERR_INVALID_HANDLE;
    // The walk starts at this group itself, so adding a group to itself is refused as well.
    for (GroupImpl* p = self; p; p = p->parent)
        if (p == child)
            return ERR_INVALID_PARAM; // would make a cycle
    if (child->parent)
    {
        auto& v = child->parent->children;
        v.erase(std::remove(v.begin(), v.end(), child), v.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    KIT_ENTER("ChannelGroup::setMute");
    KIT_SELF(GroupImpl, Kind::Group);
    self->mute = mute;
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    KIT_ENTER("ChannelGroup::getMute");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!mute)
        return ERR_INVALID_PARAM;
    *mute = self->mute;
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    KIT_ENTER("ChannelGroup::setPitch");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!Finite(pitch))
        return ERR_INVALID_FLOAT;
    // Kept as given, even below 0; RenderChannel treats a negative value as 0.
    self->pitch = pitch;
    return OK;
}

RESULT ChannelGroup::getPitch(float* pitch)
{
    KIT_ENTER("ChannelGroup::getPitch");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!pitch)
        return ERR_INVALID_PARAM;
    *pitch = self->pitch;
    return OK;
}

// Includes ended channels whose callback is still waiting, since they leave the group only when
// they are destroyed.
RESULT ChannelGroup::getNumChannels(int* channels)
{
    KIT_ENTER("ChannelGroup::getNumChannels");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!channels)
        return ERR_INVALID_PARAM;
    *channels = int(self->channels.size());
    return OK;
}

RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    KIT_ENTER("ChannelGroup::getChannel");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!channel || index < 0 || index >= int(self->channels.size()))
        return ERR_INVALID_PARAM;
    *channel = AsPtr<Channel>(self->channels[size_t(index)]->handle);
    return OK;
}

RESULT ChannelGroup::getNumGroups(int* groups)
{
    KIT_ENTER("ChannelGroup::getNumGroups");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!groups)
        return ERR_INVALID_PARAM;
    *groups = int(self->children.size());
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getGroup");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!group || index < 0 || index >= int(self->children.size()))
        return ERR_INVALID_PARAM;
    *group = AsPtr<ChannelGroup>(self->children[size_t(index)]->handle);
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_ENTER("ChannelGroup::getParentGroup");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!group)
        return ERR_INVALID_PARAM;
    *group = self->parent ? AsPtr<ChannelGroup>(self->parent->handle) : nullptr;
    return OK;
}

RESULT ChannelGroup::addDSP(DSP* dsp, void** connection)
{
    KIT_ENTER("ChannelGroup::addDSP");
    KIT_SELF(GroupImpl, Kind::Group);
    auto* d = static_cast<DspImpl*>(Lookup(dsp, Kind::Dsp));
    if (!d || d->system != self->system)
        return ERR_INVALID_HANDLE;
    // A unit runs in one chain at a time, so it leaves its old place first. Adding it again to the
    // same group moves it to the head.
    DetachDsp(d);
    d->group = self;
    self->units.push_back(d); // the new head: it runs after the units already there
    // No connection is handed out here; getInput and getOutput provide them.
    if (connection)
        *connection = nullptr;
    return OK;
}

// The head is the last unit to run, the one nearest the group's output.
RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_ENTER("ChannelGroup::getDSPHead");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!dsp)
        return ERR_INVALID_PARAM;
    *dsp = self->units.empty() ? nullptr : AsPtr<DSP>(self->units.back()->handle);
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    KIT_ENTER("ChannelGroup::setVolume");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!Finite(volume))
        return ERR_INVALID_FLOAT;
    // There is no upper limit, so a group can amplify, whereas a channel's own volume is held
    // between 0 and 1.
    self->volume = std::max(0.f, volume);
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_ENTER("ChannelGroup::getVolume");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!volume)
        return ERR_INVALID_PARAM;
    *volume = self->volume;
    return OK;
}

RESULT ChannelGroup::getAudibilityFactor(float* f)
{
    KIT_ENTER("ChannelGroup::getAudibilityFactor");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!f)
        return ERR_INVALID_PARAM;
    *f = self->audibility;
    return OK;
}

RESULT ChannelGroup::setAudibilityFactor(float f)
{
    KIT_ENTER("ChannelGroup::setAudibilityFactor");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!Finite(f))
        return ERR_INVALID_FLOAT;
    self->audibility = f;
    return OK;
}

RESULT ChannelGroup::getName(char* name, int namelen)
{
    KIT_ENTER("ChannelGroup::getName");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!name || namelen <= 0)
        return ERR_INVALID_PARAM;
    std::strncpy(name, self->name.c_str(), size_t(namelen - 1));
    name[namelen - 1] = 0;
    return OK;
}

RESULT ChannelGroup::setUserData(void* u)
{
    KIT_ENTER("ChannelGroup::setUserData");
    KIT_SELF(GroupImpl, Kind::Group);
    self->userData = u;
    return OK;
}

RESULT ChannelGroup::getUserData(void** u)
{
    KIT_ENTER("ChannelGroup::getUserData");
    KIT_SELF(GroupImpl, Kind::Group);
    if (!u)
        return ERR_INVALID_PARAM;
    *u = self->userData;
    return OK;
}

// ---- DSP units ------------------------------------------------------------

RESULT DSP::release()
{
    KIT_ENTER("DSP::release");
    KIT_SELF(DspImpl, Kind::Dsp);
    // Channels playing the unit are destroyed with it, without an end callback.
    DestroyDsp(self);
    return OK;
}

// Only unlinks: the unit keeps its settings and can be added to a group again.
RESULT DSP::remove()
{
    KIT_ENTER("DSP::remove");
    KIT_SELF(DspImpl, Kind::Dsp);
    DetachDsp(self);
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    KIT_ENTER("DSP::setParameter");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (index < 0 || index >= int(self->params.size()))
        return ERR_INVALID_PARAM;
    if (!Finite(value))
        return ERR_INVALID_FLOAT;
    const auto& p = self->params[size_t(index)];
    // The bounds are put in order first because std::clamp needs the lower one first, while a
    // caller's table may list them the other way round.
    value = std::clamp(value, std::min(p.min, p.max), std::max(p.min, p.max));
    if (self->builtin)
    {
        self->builtin->SetParameter(index, value);
        return OK;
    }
    // A unit without a setter accepts the call, and the value goes nowhere.
    return self->description.setparameter ? self->description.setparameter(&self->state, index, value) : OK;
}

RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_ENTER("DSP::getParameter");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (index < 0 || index >= int(self->params.size()))
        return ERR_INVALID_PARAM;
    if (self->builtin)
    {
        if (value)
            *value = self->builtin->GetParameter(index);
        if (valuestr && valuestrlen > 0)
            std::snprintf(valuestr, size_t(valuestrlen), "%.2f", double(self->builtin->GetParameter(index)));
        return OK;
    }
    // A unit run by callbacks formats its own text; without a getter the call succeeds and leaves
    // the outputs as they were.
    return self->description.getparameter ? self->description.getparameter(&self->state, index, value, valuestr) : OK;
}

RESULT DSP::setBypass(bool b)
{
    KIT_ENTER("DSP::setBypass");
    KIT_SELF(DspImpl, Kind::Dsp);
    self->bypass = b;
    return OK;
}

RESULT DSP::getBypass(bool* b)
{
    KIT_ENTER("DSP::getBypass");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (!b)
        return ERR_INVALID_PARAM;
    *b = self->bypass;
    return OK;
}

RESULT DSP::setActive(bool a)
{
    KIT_ENTER("DSP::setActive");
    KIT_SELF(DspImpl, Kind::Dsp);
    self->active = a;
    return OK;
}

RESULT DSP::getActive(bool* a)
{
    KIT_ENTER("DSP::getActive");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (!a)
        return ERR_INVALID_PARAM;
    *a = self->active;
    return OK;
}

RESULT DSP::setUserData(void* u)
{
    KIT_ENTER("DSP::setUserData");
    KIT_SELF(DspImpl, Kind::Dsp);
    self->userData = u;
    return OK;
}

RESULT DSP::getUserData(void** u)
{
    KIT_ENTER("DSP::getUserData");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (!u)
        return ERR_INVALID_PARAM;
    *u = self->userData;
    return OK;
}

// One input while the unit is in a chain, be it another unit or the group's own mix, and none
// while it is detached.
RESULT DSP::getNumInputs(int* n)
{
    KIT_ENTER("DSP::getNumInputs");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (!n)
        return ERR_INVALID_PARAM;
    *n = self->group ? 1 : 0;
    return OK;
}

namespace
{
// A connection is its unit's handle with a low bit marking the path: 1 the
// dry path, 2 the input of a chain's first unit (handles keep four bits clear).
constexpr uintptr_t kDryPath = 1, kInputPath = 2;
DSPConnection* ConnectionOf(DspImpl* d, uintptr_t path)
{
    return AsPtr<DSPConnection>(d->handle | path);
}
// Returns a reference, so setMix and getMix share one mapping from the tag to the level. A tag of
// 0 means the wet output.
float& MixOf(DspImpl* d, uintptr_t path)
{
    return path == kDryPath ? d->dryMix : path == kInputPath ? d->inputMix : d->wetMix;
}
} // namespace

RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    KIT_ENTER("DSP::getInput");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (index != 0 || !self->group)
        return ERR_INVALID_PARAM;
    auto& units = self->group->units;
    auto it = std::find(units.begin(), units.end(), self);
    // The chain runs front to back, so the input is the unit before this one. The first unit has
    // none: it takes the group's own mix, and the connection is this unit's handle tagged as its
    // input path.
    DspImpl* before = it == units.begin() ? nullptr : *(it - 1);
    if (input)
        *input = before ? AsPtr<DSP>(before->handle) : nullptr;
    if (connection)
        *connection = before ? ConnectionOf(before, 0) : ConnectionOf(self, kInputPath);
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    KIT_ENTER("DSP::getOutput");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (index != 0 || !self->group)
        return ERR_INVALID_PARAM;
    auto& units = self->group->units;
    auto it = std::find(units.begin(), units.end(), self);
    // The last unit has no follower, so `output` is null, yet its connection still sets how loud
    // its result leaves the chain.
    DspImpl* after = it + 1 == units.end() ? nullptr : *(it + 1);
    if (output)
        *output = after ? AsPtr<DSP>(after->handle) : nullptr;
    if (connection)
        *connection = ConnectionOf(self, 0);
    return OK;
}

RESULT DSP::addDryConnection(DSPConnection** connection)
{
    KIT_ENTER("DSP::addDryConnection");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (!self->group)
        return ERR_INVALID_PARAM;
    // Only a newly made dry path starts at full level. Asking again keeps the mix that was set.
    if (!self->hasDry)
        self->dryMix = 1.f;
    self->hasDry = true;
    if (connection)
        *connection = ConnectionOf(self, kDryPath);
    return OK;
}

RESULT DSPConnection::setMix(float volume)
{
    KIT_ENTER("DSPConnection::setMix");
    const uintptr_t h = reinterpret_cast<uintptr_t>(this);
    // The low two bits hold the path and the rest is the unit's handle: 0x10000011 is the dry path
    // of unit 0x10000010. Once that unit is released, the lookup fails and the connection is
    // invalid too.
    auto* d = static_cast<DspImpl*>(Lookup(AsPtr<void>(h & ~uintptr_t(3)), Kind::Dsp));
    if (!d)
        return ERR_INVALID_HANDLE;
    if (!Finite(volume))
        return ERR_INVALID_FLOAT;
    MixOf(d, h & 3) = volume;
    return OK;
}

RESULT DSPConnection::getMix(float* volume)
{
    KIT_ENTER("DSPConnection::getMix");
    const uintptr_t h = reinterpret_cast<uintptr_t>(this);
    auto* d = static_cast<DspImpl*>(Lookup(AsPtr<void>(h & ~uintptr_t(3)), Kind::Dsp));
    if (!d)
        return ERR_INVALID_HANDLE;
    if (!volume)
        return ERR_INVALID_PARAM;
    *volume = MixOf(d, h & 3);
    return OK;
}

RESULT DSP::getInfo(char* name, unsigned* version, int* channels, int* cw, int* ch)
{
    KIT_ENTER("DSP::getInfo");
    KIT_SELF(DspImpl, Kind::Dsp);
    if (name)
    {
        // Copies a fixed 31 bytes and then ends the string, so the caller's buffer must hold at
        // least 32.
        std::memcpy(name, self->description.name, 31);
        name[31] = 0;
    }
    if (version)
        *version = self->description.version;
    if (channels)
        *channels = self->description.channels;
    if (cw)
        *cw = 0;
    if (ch)
        *ch = 0;
    return OK;
}

// ---- sounds ---------------------------------------------------------------

RESULT Sound::release()
{
    KIT_ENTER("Sound::release");
    KIT_SELF(SoundImpl, Kind::Sound);
    SystemImpl* sys = self->system;
    // Channels hold a pointer to the sound, so they are stopped, with their end callbacks, before
    // it is freed.
    for (ChannelImpl* ch : std::vector<ChannelImpl*>(sys->channels))
        if (ch->sound == self)
            StopChannel(ch);
    sys->sounds.erase(std::remove(sys->sounds.begin(), sys->sounds.end(), self), sys->sounds.end());
    FreeSound(self);
    FreeHandle(self->handle);
    delete self;
    return OK;
}

RESULT Sound::getLength(unsigned* length, TIMEUNIT unit)
{
    KIT_ENTER("Sound::getLength");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (!length)
        return ERR_INVALID_PARAM;
    if (self->openState == OPENSTATE_LOADING)
        return ERR_NOTREADY;
    // 22050 frames at 44100 Hz are 500 ms. The byte count uses the reported bit depth, not the
    // floats held in memory. For a stream still arriving, the length covers only what has been
    // decoded.
    switch (unit)
    {
    case TIMEUNIT_MS: *length = unsigned(double(self->pcm.frames) * 1000.0 / self->frequency); return OK;
    case TIMEUNIT_PCM: *length = unsigned(self->pcm.frames); return OK;
    case TIMEUNIT_PCMBYTES: *length = unsigned(self->pcm.frames * unsigned(self->pcm.channels) * unsigned(self->bits / 8)); return OK;
    }
    return ERR_INVALID_PARAM;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_ENTER("Sound::getDefaults");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (frequency)
        *frequency = self->frequency;
    if (volume)
        *volume = self->volume;
    if (pan)
        *pan = self->pan;
    if (priority)
        *priority = self->priority;
    return OK;
}

RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    KIT_ENTER("Sound::setDefaults");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (!Finite(frequency) || !Finite(volume) || !Finite(pan))
        return ERR_INVALID_FLOAT;
    // The frequency must be above 0 because lengths and positions in milliseconds are divided by
    // it.
    if (frequency <= 0 || priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    self->frequency = frequency;
    self->volume = volume;
    self->pan = std::clamp(pan, -1.f, 1.f);
    self->priority = priority;
    return OK;
}

RESULT Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    KIT_ENTER("Sound::getFormat");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (type)
        *type = 0;
    if (format)
        *format = self->format;
    if (channels)
        *channels = self->pcm.channels;
    if (bits)
        *bits = self->bits;
    return OK;
}

RESULT Sound::getNumSubSounds(int* n)
{
    KIT_ENTER("Sound::getNumSubSounds");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (!n)
        return ERR_INVALID_PARAM;
    *n = 0; // one file per resource: no containers
    return OK;
}

RESULT Sound::getSubSound(int, Sound** sub)
{
    KIT_ENTER("Sound::getSubSound");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (sub)
        *sub = nullptr;
    return ERR_INVALID_PARAM; // no containers, so no index is valid
}

namespace
{
// Converts to frames at the sound's current default frequency: 500 ms at 44100 Hz is frame 22050.
// False means the unit is not one of the three handled here.
bool ToSamples(const SoundImpl* s, unsigned value, TIMEUNIT unit, unsigned* out)
{
    switch (unit)
    {
    case TIMEUNIT_PCM: *out = value; return true;
    case TIMEUNIT_MS: *out = unsigned(double(value) * s->frequency / 1000.0); return true;
    // A stream with nothing decoded yet has 0 channels, hence the test before the division.
    case TIMEUNIT_PCMBYTES:
        *out = s->pcm.channels > 0 ? value / unsigned(s->pcm.channels * (s->bits / 8)) : 0;
        return true;
    }
    return false;
}
} // namespace

RESULT Sound::setLoopPoints(unsigned loopstart, TIMEUNIT startunit, unsigned loopend, TIMEUNIT endunit)
{
    KIT_ENTER("Sound::setLoopPoints");
    KIT_SELF(SoundImpl, Kind::Sound);
    unsigned start = 0, end = 0;
    if (!ToSamples(self, loopstart, startunit, &start) || !ToSamples(self, loopend, endunit, &end))
        return ERR_INVALID_PARAM;
    // Compared after the conversion, so the two ends may be given in different units.
    if (start >= end)
        return ERR_INVALID_PARAM;
    self->loopStart = start;
    self->loopEnd = end;
    return OK;
}

RESULT Sound::getLoopPoints(unsigned* loopstart, TIMEUNIT startunit, unsigned* loopend, TIMEUNIT endunit)
{
    KIT_ENTER("Sound::getLoopPoints");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (startunit != TIMEUNIT_PCM || endunit != TIMEUNIT_PCM)
        return ERR_UNSUPPORTED;
    if (loopstart)
        *loopstart = self->loopStart;
    // An end that has not been set reads as the last frame, so a sound of 1000 frames gives 999
    // and an empty one gives 0.
    if (loopend)
        *loopend = self->loopEnd != 0 ? self->loopEnd : unsigned(self->pcm.frames ? self->pcm.frames - 1 : 0);
    return OK;
}

RESULT Sound::getOpenState(OPENSTATE* state, unsigned* percent, bool* starving)
{
    KIT_ENTER("Sound::getOpenState");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (state)
        *state = self->openState;
    const StreamSource* src = self->stream.get();
    // For a stream still arriving, 250,000 of 1,000,000 announced bytes give 25. The product is
    // taken in 64 bits so that it does not wrap.
    if (percent)
        *percent = self->openState != OPENSTATE_READY ? 0
                   : src && src->expected ? unsigned(uint64_t(src->bytes.size()) * 100 / src->expected)
                                          : 100;
    if (starving)
        *starving = self->starving;
    // The outputs are filled in even when the open failed; the failure itself is the return value.
    return self->openState == OPENSTATE_ERROR ? self->openError : OK;
}

RESULT Sound::getMode(MODE* mode)
{
    KIT_ENTER("Sound::getMode");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (!mode)
        return ERR_INVALID_PARAM;
    *mode = self->mode;
    return OK;
}

RESULT Sound::setMode(MODE mode)
{
    KIT_ENTER("Sound::setMode");
    KIT_SELF(SoundImpl, Kind::Sound);
    const MODE loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    // Only the loop bits change. The stream bit has to stay, because playSound uses it to keep a
    // stream on one channel. Channels already playing keep the mode they copied.
    self->mode = (self->mode & ~loopBits) | (mode & loopBits);
    return OK;
}

RESULT Sound::setUserData(void* u)
{
    KIT_ENTER("Sound::setUserData");
    KIT_SELF(SoundImpl, Kind::Sound);
    self->userData = u;
    return OK;
}

RESULT Sound::getUserData(void** u)
{
    KIT_ENTER("Sound::getUserData");
    KIT_SELF(SoundImpl, Kind::Sound);
    if (!u)
        return ERR_INVALID_PARAM;
    *u = self->userData;
    return OK;
}
} // namespace FMOD

// The call is recorded after the injection test and before the handle check, so an injected
// failure is not recorded but a call on a stale handle is.
#define CH_ENTER(name, ...)                                                                                           \
    KIT_ENTER("Channel::" name);                                                                                      \
    Record("Channel::" name, ##__VA_ARGS__);                                                                          \
    KIT_SELF(ChannelImpl, Kind::Channel)

namespace FMOD
{
RESULT Channel::stop()
{
    CH_ENTER("stop");
    // The end callback runs inside this call with g_Lock held. The lock is recursive, so the
    // callback can call the kit from the same thread.
    StopChannel(self);
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    CH_ENTER("setPaused", paused);
    // A paused voice holds its position and gives up its real slot when voices are next ranked.
    self->paused = paused;
    return OK;
}

RESULT Channel::getPaused(bool* paused)
{
    CH_ENTER("getPaused");
    if (!paused)
        return ERR_INVALID_PARAM;
    *paused = self->paused;
    return OK;
}

// False from the moment the voice ends in the mix, although the handle stays valid until the
// callback has been delivered.
RESULT Channel::isPlaying(bool* playing)
{
    CH_ENTER("isPlaying");
    if (!playing)
        return ERR_INVALID_PARAM;
    *playing = !self->ended;
    return OK;
}

RESULT Channel::isVirtual(bool* v)
{
    CH_ENTER("isVirtual");
    if (!v)
        return ERR_INVALID_PARAM;
    *v = self->isVirtual;
    return OK;
}

RESULT Channel::setVolume(float volume)
{
    CH_ENTER("setVolume", volume);
    if (!Finite(volume))
        return ERR_INVALID_FLOAT;
    self->volume = std::clamp(volume, 0.f, 1.f);
    return OK;
}

RESULT Channel::getVolume(float* volume)
{
    CH_ENTER("getVolume");
    if (!volume)
        return ERR_INVALID_PARAM;
    *volume = self->volume;
    return OK;
}

RESULT Channel::setFrequency(float frequency)
{
    CH_ENTER("setFrequency", frequency);
    if (!Finite(frequency))
        return ERR_INVALID_FLOAT;
    // 0 holds the voice at its place. Negative values become 0, so a sound does not play
    // backwards.
    self->frequency = std::max(0.f, frequency);
    return OK;
}

RESULT Channel::getFrequency(float* frequency)
{
    CH_ENTER("getFrequency");
    if (!frequency)
        return ERR_INVALID_PARAM;
    *frequency = self->frequency;
    return OK;
}

RESULT Channel::setPan(float pan)
{
    CH_ENTER("setPan", pan);
    if (!Finite(pan))
        return ERR_INVALID_FLOAT;
    self->pan = std::clamp(pan, -1.f, 1.f);
    return OK;
}

RESULT Channel::setMute(bool mute)
{
    CH_ENTER("setMute", mute);
    self->mute = mute;
    return OK;
}

RESULT Channel::setPriority(int priority)
{
    CH_ENTER("setPriority", priority);
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    // Lower numbers are more important. The new value counts when voices are next ranked or when a
    // full system looks for one to steal.
    self->priority = priority;
    return OK;
}

RESULT Channel::getPriority(int* priority)
{
    CH_ENTER("getPriority");
    if (!priority)
        return ERR_INVALID_PARAM;
    *priority = self->priority;
    return OK;
}

RESULT Channel::setPosition(unsigned position, TIMEUNIT unit)
{
    CH_ENTER("setPosition", position, int(unit));
    if (!self->sound)
        return ERR_UNSUPPORTED;
    // Milliseconds use the sound's frequency, not the channel's, so a position names the same
    // place at any playback speed. An unknown unit becomes -1 and is refused below.
    double frames = unit == TIMEUNIT_MS ? double(position) * self->sound->frequency / 1000.0 : unit == TIMEUNIT_PCM ? double(position) : -1;
    if (frames < 0)
        return ERR_INVALID_PARAM;
    // For a stream still arriving, this also refuses places that have not been decoded yet.
    if (frames >= double(self->sound->pcm.frames))
        return ERR_INVALID_PARAM;
    self->position = frames;
    return OK;
}

RESULT Channel::getPosition(unsigned* position, TIMEUNIT unit)
{
    CH_ENTER("getPosition", int(unit));
    if (!position)
        return ERR_INVALID_PARAM;
    // A channel that plays a unit has no place in a sound, so it reports 0 for any time unit.
    if (!self->sound)
    {
        *position = 0;
        return OK;
    }
    if (unit == TIMEUNIT_MS)
        *position = unsigned(self->position * 1000.0 / self->sound->frequency);
    else if (unit == TIMEUNIT_PCM)
        *position = unsigned(self->position);
    else
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Channel::setDelay(DELAYTYPE type, unsigned hi, unsigned lo)
{
    CH_ENTER("setDelay", int(type), hi, lo);
    // The halves form one frame count, so hi = 1 and lo = 0 mean frame 4294967296. A time of 0
    // switches the limit off.
    uint64_t t = (uint64_t(hi) << 32) | lo;
    if (type == DELAYTYPE_DSPCLOCK_START)
    {
        self->delayStart = t;
        self->hasDelayStart = t != 0;
    }
    else if (type == DELAYTYPE_DSPCLOCK_END)
    {
        self->delayEnd = t;
        self->hasDelayEnd = t != 0;
    }
    else
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Channel::getDelay(DELAYTYPE type, unsigned* hi, unsigned* lo)
{
    CH_ENTER("getDelay", int(type));
    uint64_t t;
    if (type == DELAYTYPE_DSPCLOCK_START)
        t = self->delayStart;
    else if (type == DELAYTYPE_DSPCLOCK_END)
        t = self->delayEnd;
    else
        return ERR_INVALID_PARAM;
    if (hi)
        *hi = unsigned(t >> 32);
    if (lo)
        *lo = unsigned(t);
    return OK;
}

RESULT Channel::setMode(MODE mode)
{
    CH_ENTER("setMode", mode);
    const MODE loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    // Unlike Sound::setMode, a mode without loop bits leaves the current looping as it is.
    if (mode & loopBits)
        self->mode = (self->mode & ~loopBits) | (mode & loopBits);
    return OK;
}

RESULT Channel::setLoopCount(int n)
{
    CH_ENTER("setLoopCount", n);
    if (n < -1)
        return ERR_INVALID_PARAM;
    // The mixer counts this number down at each wrap, so setting it again restarts the count from
    // the new value.
    self->loopCount = n;
    return OK;
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    CH_ENTER("setChannelGroup");
    auto* g = static_cast<GroupImpl*>(Lookup(group, Kind::Group));
    if (!g || g->system != self->system)
        return ERR_INVALID_HANDLE;
    // DetachChannel also drops the stream's link to this channel, so the link is made again below.
    // Without it, playSound could start the same stream on a second channel.
    DetachChannel(self);
    if (self->sound && (self->sound->mode & CREATESTREAM) && !self->sound->streamChannel)
        self->sound->streamChannel = self;
    self->group = g;
    g->channels.push_back(self);
    return OK;
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    CH_ENTER("getChannelGroup");
    if (!group)
        return ERR_INVALID_PARAM;
    *group = self->group ? AsPtr<ChannelGroup>(self->group->handle) : nullptr;
    return OK;
}

RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    CH_ENTER("set3DAttributes");
    if (pos)
    {
        if (!Finite(pos->x) || !Finite(pos->y) || !Finite(pos->z))
            return ERR_INVALID_FLOAT;
        self->pos = *pos;
    }
    if (vel)
    {
        if (!Finite(vel->x) || !Finite(vel->y) || !Finite(vel->z))
            return ERR_INVALID_FLOAT;
        self->vel = *vel;
    }
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CH_ENTER("set3DMinMaxDistance", mindistance, maxdistance);
    if (!Finite(mindistance) || !Finite(maxdistance))
        return ERR_INVALID_FLOAT;
    if (mindistance < 0 || maxdistance < mindistance)
        return ERR_INVALID_PARAM;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return OK;
}

RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CH_ENTER("get3DMinMaxDistance");
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return OK;
}

RESULT Channel::set3DPanLevel(float level)
{
    CH_ENTER("set3DPanLevel", level);
    if (!Finite(level))
        return ERR_INVALID_FLOAT;
    self->panLevel = std::clamp(level, 0.f, 1.f);
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    CH_ENTER("set3DSpread", angle);
    if (!Finite(angle))
        return ERR_INVALID_FLOAT;
    self->spread = std::clamp(angle, 0.f, 360.f);
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    CH_ENTER("set3DDopplerLevel", level);
    if (!Finite(level))
        return ERR_INVALID_FLOAT;
    self->doppler = std::clamp(level, 0.f, 5.f);
    return OK;
}

RESULT Channel::set3DConeOrientation(VECTOR* orientation)
{
    CH_ENTER("set3DConeOrientation");
    if (!orientation)
        return ERR_INVALID_PARAM;
    self->cone = *orientation;
    return OK;
}

RESULT Channel::get3DConeOrientation(VECTOR* orientation)
{
    CH_ENTER("get3DConeOrientation");
    if (!orientation)
        return ERR_INVALID_PARAM;
    *orientation = self->cone;
    return OK;
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* properties)
{
    CH_ENTER("setReverbProperties");
    if (!properties)
        return ERR_INVALID_PARAM;
    // ReverbSend turns `Room` into the channel's share of the reverb bus from the next block on.
    self->reverb = *properties;
    return OK;
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* properties)
{
    CH_ENTER("getReverbProperties");
    if (!properties)
        return ERR_INVALID_PARAM;
    *properties = self->reverb;
    return OK;
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    CH_ENTER("getCurrentSound");
    if (!sound)
        return ERR_INVALID_PARAM;
    *sound = self->sound ? AsPtr<Sound>(self->sound->handle) : nullptr;
    return OK;
}

// One callback serves both the end of a voice and its change between real and virtual, told apart
// by the type argument. Null switches it off.
RESULT Channel::setCallback(CHANNEL_CALLBACK callback)
{
    CH_ENTER("setCallback");
    self->callback = callback;
    return OK;
}

RESULT Channel::setUserData(void* u)
{
    CH_ENTER("setUserData");
    self->userData = u;
    return OK;
}

RESULT Channel::getUserData(void** u)
{
    CH_ENTER("getUserData");
    if (!u)
        return ERR_INVALID_PARAM;
    *u = self->userData;
    return OK;
}
} // namespace FMOD

namespace FMOD
{
RESULT Reverb::release()
{
    KIT_ENTER("Reverb::release");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    DestroyReverb(self);
    return OK;
}

RESULT Reverb::set3DAttributes(const VECTOR* position, float mindistance, float maxdistance)
{
    KIT_ENTER("Reverb::set3DAttributes");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if ((position && !(Finite(position->x) && Finite(position->y) && Finite(position->z))) || !Finite(mindistance) ||
        !Finite(maxdistance))
        return ERR_INVALID_FLOAT;
    // Equal radii are allowed and give a hard edge: full weight inside, nothing outside.
    if (mindistance < 0.f || maxdistance < mindistance)
        return ERR_INVALID_PARAM;
    // A null position keeps the old place while the radii still change.
    if (position)
        self->position = *position;
    self->minDistance = mindistance;
    self->maxDistance = maxdistance;
    return OK;
}

RESULT Reverb::get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance)
{
    KIT_ENTER("Reverb::get3DAttributes");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if (position)
        *position = self->position;
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return OK;
}

RESULT Reverb::setProperties(const REVERB_PROPERTIES* properties)
{
    KIT_ENTER("Reverb::setProperties");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if (!properties)
        return ERR_INVALID_PARAM;
    self->properties = *properties;
    // Nothing reaches the effect yet: AddReverbs passes the values on when the reverb is next in
    // reach.
    self->dirty = true;
    return OK;
}

RESULT Reverb::getProperties(REVERB_PROPERTIES* properties)
{
    KIT_ENTER("Reverb::getProperties");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if (!properties)
        return ERR_INVALID_PARAM;
    *properties = self->properties;
    return OK;
}

RESULT Reverb::setActive(bool active)
{
    KIT_ENTER("Reverb::setActive");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    // Read at the start of the next block, where an inactive reverb gets weight 0 and its effect
    // is not run.
    self->active = active;
    return OK;
}

RESULT Reverb::getActive(bool* active)
{
    KIT_ENTER("Reverb::getActive");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if (!active)
        return ERR_INVALID_PARAM;
    *active = self->active;
    return OK;
}

RESULT Reverb::setUserData(void* userdata)
{
    KIT_ENTER("Reverb::setUserData");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    self->userData = userdata;
    return OK;
}

RESULT Reverb::getUserData(void** userdata)
{
    KIT_ENTER("Reverb::getUserData");
    KIT_SELF(ReverbImpl, Kind::Reverb);
    if (!userdata)
        return ERR_INVALID_PARAM;
    *userdata = self->userData;
    return OK;
}
} // namespace FMOD

namespace zzaudio
{
void SetScriptedDrivers(std::vector<ScriptedDriver> drivers)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_NextDrivers = std::move(drivers);
    // The flag is separate from the list so that an empty list can stand for a machine with no
    // drivers.
    g_NextDriversSet = true;
}

void ChangeScriptedDrivers(FMOD::System* system, std::vector<ScriptedDriver> drivers)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (SystemImpl* sys = SystemOf(system))
    {
        sys->drivers = std::move(drivers);
        // The chosen driver may not exist in the new list, in which case the first one takes its
        // place.
        if (sys->driver >= int(sys->drivers.size()))
            sys->driver = 0;
        // Only flagged here: the system callback runs in the next delivery, on the thread that
        // calls update or MixFrames.
        sys->driversChanged = true;
    }
}

// The name must match the one the call passes to KIT_ENTER, such as "System::playSound" or
// "Channel::stop". A second result for the same name replaces the first.
void InjectResult(const char* call, FMOD::RESULT result)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Injected[call] = result;
}

void SetNonBlockingUpdates(int updates)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_NonBlockingUpdates = std::max(0, updates);
}

// Turning recording off keeps the calls recorded so far until they are taken or reset.
void SetRecording(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_Recording = on;
}

std::vector<std::string> TakeRecordedCalls()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return std::exchange(g_Recorded, {});
}

// Hands over the interleaved samples kept by the memory output and empties the buffer, so a call
// returns what was mixed since the one before. A handle that does not resolve gives an empty list.
std::vector<float> TakeCapture(FMOD::System* system)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    SystemImpl* sys = SystemOf(system);
    return sys ? std::exchange(sys->capture, {}) : std::vector<float>{};
}

uint64_t MixFrames(FMOD::System* system, uint64_t frames)
{
    SystemImpl* sys;
    uint64_t blocks;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        sys = SystemOf(system);
        if (!sys || !sys->initialised)
            return 0;
        // Rounded up to whole blocks: 1500 frames at 1024 per block make 2 blocks, and 2048 is
        // returned.
        blocks = (frames + sys->blockLength - 1) / sys->blockLength;
        // Later updates count from here, so the paced clock stays consistent.
        sys->startTime -= double(blocks * sys->blockLength) / sys->sampleRate;
    }
    // Mixes at once without waiting for the clock. The scope above has ended, so g_Lock is free,
    // as RunBlocks requires.
    RunBlocks(sys, blocks);
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (SystemOf(system) == sys)
        DeliverCallbacks(sys);
    return blocks * sys->blockLength;
}

// Clears only the test hooks. Systems that already exist keep their drivers and their captured
// samples.
void ResetSeams()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_NextDrivers.clear();
    g_NextDriversSet = false;
    g_Injected.clear();
    g_NonBlockingUpdates = 0;
    g_Recording = false;
    g_Recorded.clear();
}
} // namespace zzaudio
