#pragma once

// Clips fed by a download in progress: the caller hands over a stream object
// that keeps receiving bytes, and the kit reads them through four file
// routines that serve them out of it, so a clip can start before the
// download ends. The file routines run on whatever thread the kit reads
// from; they touch the stream only between its Lock and Unlock.

#include <cstdint>

#include "Runtime/Audio/sound/SoundHandle.h"
#include "platform/audio/AudioKit.h"

class SampleClip;

// The downloading side (owned by the clip once handed over, freed under
// label Audio).
class AudioClipStream
{
public:
    virtual ~AudioClipStream() = default;
    virtual bool IsDownloadComplete() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetExpectedSize() = 0;
    virtual const uint8_t* GetReceivedData() = 0;
    virtual uint32_t GetReceivedSize() = 0;
};

enum AudioStreamType : int32_t
{
    kAudioTypeNone = 0,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOGG = 14,
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
};

// One per stream-fed clip.
struct StreamFedRecord
{
    int32_t audioType = kAudioTypeNone;
    AudioClipStream* stream = nullptr;
    bool streamFed = false;
    bool playWhileDownloading = false;
    bool compressed = false;
};

// The whole text, lower-cased, against the known extensions; 0 when none.
int32_t GetAudioTypeFromExtension(const char* text);
// The text after the URL's last dot, when no slash follows that dot; else "".
const char* GetURLExtension(const char* url);
// A known type other than MPEG; the caller passes the extension alone.
bool IsAudioTypeNameSupported(const char* text);
bool IsTrackerAudioType(int32_t type);

// The kit's file routines over a stream object (passed as the file name).
FMOD::RESULT StreamFileOpen(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
FMOD::RESULT StreamFileClose(void* handle, void* userdata);
FMOD::RESULT StreamFileRead(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void* userdata);
FMOD::RESULT StreamFileSeek(void* handle, unsigned pos, void* userdata);
// Before a stream object is destroyed: reads through it then fail.
void DetachStreamReaders(AudioClipStream* stream);

// The kit sound of a stream-fed clip, or null (the kit's failure is then the
// audio manager's last error).
SoundHandle::Instance* CreateSoundFromStream(AudioClipStream* stream, int32_t audioType, bool playWhileDownloading,
                                             bool compressed, SampleClip* clip);
