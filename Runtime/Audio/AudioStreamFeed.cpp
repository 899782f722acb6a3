/*
 * Lets FMOD read a sound from the bytes an AudioClipStream has received so far, through file
 * callbacks instead of a real file. CreateSoundFromStream passes the stream pointer in place of a
 * file name, and the open callback casts it back and makes a read position that the later
 * callbacks get as user data. Open positions are also kept in a global list, through which
 * DetachStreamReaders cuts them off a stream that goes away. The remaining functions map file
 * extensions to audio types.
 */
#include "Runtime/Audio/AudioStreamFeed.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Audio/AudioClip.h"

namespace
{
struct ReadPosition
{
    AudioClipStream* stream; // null once the stream's owner has destroyed it
    uint32_t position;
    // Expected size taken once at open; seeks are checked against it.
    uint32_t size;
};

// The open read positions, so a clip destroying its stream can cut the kit
// off it (the kit may hold its sound a while longer).
std::mutex g_ReadersMutex;
std::vector<ReadPosition*> g_Readers;

// The lookup lowers its input before comparing, so entries here must be lower case and have no
// dot.
const struct
{
    const char* extension;
    int32_t type;
} kExtensionTypes[] = {
    {"ogg", kAudioTypeOGG}, {"mp2", kAudioTypeMPEG}, {"mp3", kAudioTypeMPEG}, {"wav", kAudioTypeWAV},
    {"it", kAudioTypeIT},   {"xm", kAudioTypeXM},    {"s3m", kAudioTypeS3M},  {"mod", kAudioTypeMOD},
};

// Unlocks on every way out of a callback.
struct StreamLock
{
    explicit StreamLock(AudioClipStream* s) : stream(s) { stream->Lock(); }
    ~StreamLock() { stream->Unlock(); }
    AudioClipStream* stream;
};
} // namespace

int32_t GetAudioTypeFromExtension(const char* text)
{
    if (text == nullptr)
        return kAudioTypeNone;
    std::string lower(text);
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : kExtensionTypes)
        if (lower == e.extension)
            return e.type;
    return kAudioTypeNone;
}

const char* GetURLExtension(const char* url)
{
    if (url == nullptr)
        return "";
    // A slash after the last dot means the dot belongs to a directory or host: "dir.v2/clip" gives
    // "", "dir/clip.ogg" gives "ogg". The result points into url and lives only as long as it
    // does.
    const char* dot = std::strrchr(url, '.');
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return "";
    return dot + 1;
}

bool IsAudioTypeNameSupported(const char* text)
{
    const int32_t type = GetAudioTypeFromExtension(text);
    // MPEG is a known type but is answered with false, so "mp3" fails here while "wav" passes.
    return type != kAudioTypeNone && type != kAudioTypeMPEG;
}

bool IsTrackerAudioType(int32_t type)
{
    return type == kAudioTypeIT || type == kAudioTypeMOD || type == kAudioTypeS3M || type == kAudioTypeXM;
}

FMOD::RESULT StreamFileOpen(const char* name, int, unsigned* filesize, void** handle, void** userdata)
{
    auto* stream = reinterpret_cast<AudioClipStream*>(const_cast<char*>(name));
    if (stream == nullptr || handle == nullptr || userdata == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    StreamLock lock(stream);
    // Before the first byte arrives the open fails as not ready, and no read position is made.
    if (stream->GetReceivedSize() == 0)
        return FMOD::ERR_NOTREADY;
    const uint32_t size = stream->GetExpectedSize();
    if (filesize != nullptr)
        *filesize = size;
    auto* at = AudioNew<ReadPosition>(ReadPosition{stream, 0, size});
    {
        std::lock_guard<std::mutex> readers(g_ReadersMutex);
        g_Readers.push_back(at);
    }
    *userdata = at;
    *handle = stream;
    return FMOD::OK;
}

FMOD::RESULT StreamFileClose(void* handle, void* userdata)
{
    // The handle is only tested for null and never dereferenced, since the stream may already be
    // destroyed.
    if (handle == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    auto* at = static_cast<ReadPosition*>(userdata);
    {
        std::lock_guard<std::mutex> readers(g_ReadersMutex);
        // Unlisted before it is freed, so DetachStreamReaders cannot write to a deleted position.
        g_Readers.erase(std::remove(g_Readers.begin(), g_Readers.end(), at), g_Readers.end());
    }
    AudioDelete(at);
    return FMOD::OK;
}

FMOD::RESULT StreamFileRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void* userdata)
{
    auto* at = static_cast<ReadPosition*>(userdata);
    if (handle == nullptr || at == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> readers(g_ReadersMutex);
    AudioClipStream* stream = at->stream;
    if (stream == nullptr)
        return FMOD::ERR_FILE_BAD;
    // The stream is locked while the list mutex is still held, so a detach cannot slip in between
    // the null test and the lock. The mutex is then released so the copy does not hold up other
    // readers.
    StreamLock lock(stream);
    readers.unlock();
    const uint32_t received = stream->GetReceivedSize();
    if (received < at->position)
        return FMOD::ERR_NOTREADY;
    // With position 4096, 6000 bytes received and 4096 requested, n is 1904, position becomes 6000
    // and the short read returns ERR_FILE_EOF.
    const uint32_t n = std::min<uint32_t>(received - at->position, sizebytes);
    if (n != 0)
        std::memcpy(buffer, stream->GetReceivedData() + at->position, n);
    at->position += n;
    if (bytesread != nullptr)
        *bytesread = n;
    return n < sizebytes ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT StreamFileSeek(void* handle, unsigned pos, void* userdata)
{
    auto* at = static_cast<ReadPosition*>(userdata);
    if (handle == nullptr || at == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    std::unique_lock<std::mutex> readers(g_ReadersMutex);
    AudioClipStream* stream = at->stream;
    if (stream == nullptr)
        return FMOD::ERR_FILE_COULDNOTSEEK;
    StreamLock lock(stream);
    readers.unlock();
    // Only received bytes can be reached; a position exactly at their end is accepted, and a
    // refused seek leaves the old position.
    if (pos > stream->GetReceivedSize() || pos > at->size)
        return FMOD::ERR_FILE_COULDNOTSEEK;
    at->position = pos;
    return FMOD::OK;
}

SoundHandle::Instance* CreateSoundFromStream(AudioClipStream* stream, int32_t audioType, bool playWhileDownloading,
                                             bool compressed, SampleClip* clip)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || stream == nullptr)
        return nullptr;
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = int(sizeof ex);
    ex.decodebuffersize = 16384;
    ex.suggestedsoundtype = audioType;
    ex.numchannels = clip != nullptr ? clip->m_Channels : 0;
    ex.defaultfrequency = clip != nullptr ? clip->m_Frequency : 0;
    ex.format = 0;
    ex.useropen = &StreamFileOpen;
    ex.userclose = &StreamFileClose;
    ex.userread = &StreamFileRead;
    ex.userseek = &StreamFileSeek;
    // Software, 3D, loop off; MPEG searches for its frames, the rest skips tags.
    uint32_t mode = audioType == kAudioTypeMPEG ? 0x8051u : 0x2000000u | 0x51u;
    // Streaming takes precedence: compressed is looked at only when playWhileDownloading is false.
    if (playWhileDownloading)
        mode |= FMOD::CREATESTREAM;
    else
        mode |= compressed ? FMOD::CREATECOMPRESSEDSAMPLE : FMOD::CREATESAMPLE;
    if (audioType == kAudioTypeRaw)
        mode |= 0x1000u;
    SoundHandle::Instance* instance = nullptr;
    const FMOD::RESULT r =
        CreateSoundInstance(&instance, reinterpret_cast<const char*>(stream), mode, clip, 0, 0, &ex);
    if (r != FMOD::OK)
    {
        // Only a failed creation is recorded in the manager; the early null return above leaves
        // its last error alone.
        manager->SetLastError(r);
        return nullptr;
    }
    return instance;
}

void DetachStreamReaders(AudioClipStream* stream)
{
    std::lock_guard<std::mutex> readers(g_ReadersMutex);
    // One stream can have several open positions, so the whole list is walked. Entries stay listed
    // because FMOD still holds them until the close callback; until then reads return ERR_FILE_BAD
    // and seeks fail.
    for (ReadPosition* at : g_Readers)
        if (at->stream == stream)
            at->stream = nullptr;
}
