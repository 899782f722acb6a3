#pragma once

// The audio kit stand-in: our own software mixer behind the kit's object
// model (system, channel groups, channels, sounds, DSP units). Every object
// pointer handed out is an encoded handle checked against a generation, so a
// released or finished object answers ERR_INVALID_HANDLE instead of touching
// freed memory. Blocks are mixed on the kit's mixer thread, paced by the
// platform clock: update() hands it the blocks due and waits, so a run is
// deterministic and needs no sound device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FMOD
{
enum RESULT : int
{
    OK = 0,
    ERR_CHANNEL_ALLOC = 10,
    ERR_FILE_BAD = 19,
    ERR_FILE_COULDNOTSEEK = 20,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOTFOUND = 23,
    ERR_FORMAT = 25,
    ERR_INTERNAL = 33,
    ERR_INVALID_FLOAT = 35,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_MEMORY = 43,
    ERR_NOTREADY = 54,
    ERR_OUTPUT_INIT = 60,
    ERR_UNSUPPORTED = 80,
};

// The kit's own text for a result; codes outside 0..95 read "Unknown error.".
const char* ErrorString(int result);
constexpr int kResultTextCount = 96;

using MODE = uint32_t;
constexpr MODE LOOP_OFF = 0x1, LOOP_NORMAL = 0x2, LOOP_BIDI = 0x4, MODE_2D = 0x8, MODE_3D = 0x10,
               HARDWARE = 0x20, SOFTWARE = 0x40, CREATESTREAM = 0x80, CREATESAMPLE = 0x100,
               CREATECOMPRESSEDSAMPLE = 0x200, OPENUSER = 0x400, OPENMEMORY = 0x800,
               ACCURATETIME = 0x4000, NONBLOCKING = 0x10000;

enum TIMEUNIT : uint32_t { TIMEUNIT_MS = 1, TIMEUNIT_PCM = 2, TIMEUNIT_PCMBYTES = 4 };
enum DELAYTYPE : int { DELAYTYPE_DSPCLOCK_START = 1, DELAYTYPE_DSPCLOCK_END = 2 };
enum OUTPUTTYPE : int { OUTPUTTYPE_AUTODETECT = 0, OUTPUTTYPE_NOSOUND = 2, OUTPUTTYPE_WAVWRITER = 3, OUTPUTTYPE_MEMORY = 100 };
enum OPENSTATE : int { OPENSTATE_READY = 0, OPENSTATE_LOADING = 1, OPENSTATE_ERROR = 2 };
enum CHANNELINDEX : int { CHANNEL_FREE = -1, CHANNEL_REUSE = -2 };
enum SPEAKERMODE : int { SPEAKERMODE_RAW = 0, SPEAKERMODE_MONO = 1, SPEAKERMODE_STEREO = 2, SPEAKERMODE_QUAD = 3,
                         SPEAKERMODE_SURROUND = 4, SPEAKERMODE_5POINT1 = 5, SPEAKERMODE_7POINT1 = 6, SPEAKERMODE_SRS5_1_MATRIX = 7 };
enum CHANNEL_CALLBACKTYPE : int { CHANNEL_CALLBACKTYPE_END = 0, CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1 };
enum SYSTEM_CALLBACKTYPE : int { SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0, SYSTEM_CALLBACKTYPE_DEVICELOST = 1 };
// The built-in effects; any other type from 1 to 999 is refused.
enum DSP_TYPE : int
{
    DSP_TYPE_MIXER = 1,
    DSP_TYPE_LOWPASS = 3,
    DSP_TYPE_HIGHPASS = 5,
    DSP_TYPE_ECHO = 6,
    DSP_TYPE_DISTORTION = 8,
    DSP_TYPE_CHORUS = 12,
    DSP_TYPE_SFXREVERB = 17,
};
// The environmental reverb's published presets, environments -1 (off) to 25;
// levels in millibels.
struct REVERB_PRESET
{
    int Environment;
    int Room, RoomHF, RoomLF;
    float DecayTime, DecayHFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float HFReference, LFReference, Diffusion, Density;
};
constexpr int kReverbPresetCount = 27;
// Null outside 0 .. kReverbPresetCount - 1.
const REVERB_PRESET* GetReverbPreset(int index);

// Kit memory types handed to the replaced allocator.
constexpr uint32_t MEMORY_NORMAL = 0, MEMORY_STREAM_FILE = 1, MEMORY_STREAM_DECODE = 2, MEMORY_SAMPLEDATA = 4;

struct GUID
{
    uint8_t bytes[16];
};
struct VECTOR
{
    float x, y, z;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

using MEMORY_ALLOC_CALLBACK = void* (*)(unsigned size, uint32_t type);
using MEMORY_REALLOC_CALLBACK = void* (*)(void* ptr, unsigned size, uint32_t type);
using MEMORY_FREE_CALLBACK = void (*)(void* ptr, uint32_t type);
// Memory routine replacement; must come before the first System_Create.
RESULT Memory_Initialize(MEMORY_ALLOC_CALLBACK alloc, MEMORY_REALLOC_CALLBACK realloc, MEMORY_FREE_CALLBACK free);

// The kit's debug-output flags; this kit keeps the word and prints nothing.
RESULT Debug_GetLevel(uint32_t* level);
RESULT Debug_SetLevel(uint32_t level);

using FILE_OPENCALLBACK = RESULT (*)(const char* name, int unicode, unsigned* filesize, void** handle, void** userdata);
using FILE_CLOSECALLBACK = RESULT (*)(void* handle, void* userdata);
using FILE_READCALLBACK = RESULT (*)(void* handle, void* buffer, unsigned sizebytes, unsigned* bytesread, void* userdata);
using FILE_SEEKCALLBACK = RESULT (*)(void* handle, unsigned pos, void* userdata);

using SYSTEM_CALLBACK = RESULT (*)(System* system, SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
using CHANNEL_CALLBACK = RESULT (*)(Channel* channel, CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

struct DSP_STATE
{
    DSP* instance;
    void* plugindata;
};
struct DSP_PARAMETERDESC
{
    float min, max, defaultval;
    char name[16];
    char label[16];
    const char* description;
};
using DSP_CREATECALLBACK = RESULT (*)(DSP_STATE*);
using DSP_RELEASECALLBACK = RESULT (*)(DSP_STATE*);
using DSP_RESETCALLBACK = RESULT (*)(DSP_STATE*);
using DSP_READCALLBACK = RESULT (*)(DSP_STATE*, float* in, float* out, unsigned length, int inchannels, int outchannels);
using DSP_SETPOSITIONCALLBACK = RESULT (*)(DSP_STATE*, unsigned pos);
using DSP_SETPARAMCALLBACK = RESULT (*)(DSP_STATE*, int index, float value);
using DSP_GETPARAMCALLBACK = RESULT (*)(DSP_STATE*, int index, float* value, char* valuestr);
struct DSP_DESCRIPTION
{
    char name[32];
    unsigned version;
    int channels;
    DSP_CREATECALLBACK create;
    DSP_RELEASECALLBACK release;
    DSP_RESETCALLBACK reset;
    DSP_READCALLBACK read;
    DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    DSP_PARAMETERDESC* paramdesc;
    DSP_SETPARAMCALLBACK setparameter;
    DSP_GETPARAMCALLBACK getparameter;
    void* config;
    void* userdata;
};

// A channel's send to the kit's global reverb.
struct REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned Flags;
    DSP* ConnectionPoint;
};

// A 3D reverb's character: levels in millibels, times in seconds.
struct REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room, RoomHF, RoomLF;
    float DecayTime, DecayHFRatio, DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay, ModulationTime, ModulationDepth, HFReference, LFReference, Diffusion, Density;
    unsigned Flags;
};

struct CREATESOUNDEXINFO
{
    int cbsize;
    unsigned length;             // bytes of memory data (OPENMEMORY)
    unsigned fileoffset;
    int numchannels;             // OPENUSER
    int defaultfrequency;        // OPENUSER
    unsigned decodebuffersize;
    void* userdata;
    int suggestedsoundtype; // a hint only: this kit finds the format from the data
    int format;             // sample format (OPENUSER); 0 lets the data decide
    // This sound's own file routines: the name is handed to useropen as is
    // (it need not be a text) and they take the place of the system's.
    FILE_OPENCALLBACK useropen;
    FILE_CLOSECALLBACK userclose;
    FILE_READCALLBACK userread;
    FILE_SEEKCALLBACK userseek;
};

RESULT System_Create(System** system);

// Objects are opaque: the pointers are handles, never dereferenced.
class System
{
public:
    RESULT release();
    RESULT init(int maxchannels, uint32_t flags, void* extradriverdata);
    RESULT close();
    RESULT update();
    RESULT getVersion(unsigned* version);
    RESULT setOutput(OUTPUTTYPE output);
    RESULT getOutput(OUTPUTTYPE* output);
    RESULT getNumDrivers(int* numdrivers);
    RESULT getDriver(int* driver);
    RESULT setDriver(int driver);
    RESULT getDriverInfo(int id, char* name, int namelen, GUID* guid);
    RESULT getDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency, SPEAKERMODE* controlpanelspeakermode);
    RESULT setSpeakerMode(SPEAKERMODE mode);
    RESULT getSpeakerMode(SPEAKERMODE* mode);
    RESULT setDSPBufferSize(unsigned bufferlength, int numbuffers);
    RESULT getDSPBufferSize(unsigned* bufferlength, int* numbuffers);
    RESULT setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels, int resamplemethod);
    RESULT getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels, int* resamplemethod, int* bits);
    RESULT setSoftwareChannels(int numsoftwarechannels);
    RESULT getSoftwareChannels(int* numsoftwarechannels);
    RESULT setStreamBufferSize(unsigned filebuffersize, TIMEUNIT unit);
    RESULT setFileSystem(FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close, FILE_READCALLBACK read, FILE_SEEKCALLBACK seek, int blockalign);
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward, const VECTOR* up);
    // This stand-in keeps the position only (it weighs the 3D reverbs).
    RESULT get3DListenerAttributes(int listener, VECTOR* pos);
    RESULT getMasterChannelGroup(ChannelGroup** group);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    RESULT createDSP(const DSP_DESCRIPTION* description, DSP** dsp);
    RESULT createDSPByType(DSP_TYPE type, DSP** dsp);
    // A 3D reverb: inactive until activated; closing the system releases it.
    RESULT createReverb(Reverb** reverb);
    RESULT createSound(const char* name_or_data, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT createStream(const char* name_or_data, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT playSound(CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    RESULT playDSP(CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    RESULT getDSPClock(unsigned* hi, unsigned* lo);
    RESULT getChannelsPlaying(int* channels);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
};

class ChannelGroup
{
public:
    RESULT release();
    RESULT addGroup(ChannelGroup* group);
    RESULT getParentGroup(ChannelGroup** group);
    RESULT addDSP(DSP* dsp, void** connection);
    RESULT getDSPHead(DSP** dsp);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT getAudibilityFactor(float* factor);
    RESULT setAudibilityFactor(float factor);
    RESULT getName(char* name, int namelen);
    // A muted group mixes as usual and hands its parent silence.
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    // Scales the playback rate of every channel below; values below 0 act as 0.
    RESULT setPitch(float pitch);
    RESULT getPitch(float* pitch);
    RESULT getNumChannels(int* channels);
    RESULT getChannel(int index, Channel** channel);
    RESULT getNumGroups(int* groups);
    RESULT getGroup(int index, ChannelGroup** group);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
};

// The link from a unit to what it feeds, with a mix level.
class DSPConnection
{
public:
    RESULT setMix(float volume);
    RESULT getMix(float* volume);
};

class DSP
{
public:
    RESULT release();
    RESULT remove();
    RESULT setParameter(int index, float value);
    RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT getNumInputs(int* inputs);
    // Index 0: the unit before this one in its group's chain (null for the
    // first) and the connection between them.
    RESULT getInput(int index, DSP** input, DSPConnection** connection);
    // Index 0: the unit this one feeds (null for the group's output) and
    // this unit's output (wet) connection.
    RESULT getOutput(int index, DSP** output, DSPConnection** connection);
    // This stand-in's form of connecting a unit's input straight to its
    // output's target: a dry path around the unit, mix 1 at first. The unit
    // then hands on wet mix x its output + dry mix x its input.
    RESULT addDryConnection(DSPConnection** connection);
    RESULT getInfo(char* name, unsigned* version, int* channels, int* configwidth, int* configheight);
};

// A reverb placed in the scene: full inside its inner radius, fading out
// linearly to nothing at its outer one, by the listener's place. Channels
// send to it by their reverb properties' room level.
class Reverb
{
public:
    RESULT release();
    RESULT set3DAttributes(const VECTOR* position, float mindistance, float maxdistance);
    RESULT get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance);
    RESULT setProperties(const REVERB_PROPERTIES* properties);
    RESULT getProperties(REVERB_PROPERTIES* properties);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
};

class Sound
{
public:
    RESULT release();
    RESULT getLength(unsigned* length, TIMEUNIT unit);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT setDefaults(float frequency, float volume, float pan, int priority);
    RESULT getFormat(int* type, int* format, int* channels, int* bits);
    RESULT getNumSubSounds(int* numsubsounds);
    RESULT getSubSound(int index, Sound** subsound);
    RESULT setLoopPoints(unsigned loopstart, TIMEUNIT startunit, unsigned loopend, TIMEUNIT endunit);
    RESULT getLoopPoints(unsigned* loopstart, TIMEUNIT startunit, unsigned* loopend, TIMEUNIT endunit);
    RESULT getOpenState(OPENSTATE* state, unsigned* percentbuffered, bool* starving);
    RESULT getMode(MODE* mode);
    RESULT setMode(MODE mode);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
};

class Channel
{
public:
    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT isPlaying(bool* playing);
    RESULT isVirtual(bool* isvirtual);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setPan(float pan);
    RESULT setMute(bool mute);
    RESULT setPriority(int priority);
    RESULT getPriority(int* priority);
    RESULT setPosition(unsigned position, TIMEUNIT unit);
    RESULT getPosition(unsigned* position, TIMEUNIT unit);
    RESULT setDelay(DELAYTYPE type, unsigned hi, unsigned lo);
    RESULT getDelay(DELAYTYPE type, unsigned* hi, unsigned* lo);
    RESULT setMode(MODE mode);
    RESULT setLoopCount(int loopcount);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    RESULT set3DAttributes(const VECTOR* pos, const VECTOR* vel);
    RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    RESULT set3DPanLevel(float level);
    RESULT set3DSpread(float angle);
    RESULT set3DDopplerLevel(float level);
    RESULT set3DConeOrientation(VECTOR* orientation);
    RESULT get3DConeOrientation(VECTOR* orientation);
    RESULT setReverbProperties(const REVERB_CHANNELPROPERTIES* properties);
    RESULT getReverbProperties(REVERB_CHANNELPROPERTIES* properties);
    RESULT getCurrentSound(Sound** sound);
    RESULT setCallback(CHANNEL_CALLBACK callback);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
};
} // namespace FMOD

using FMOD_REVERB_PROPERTIES = FMOD::REVERB_PROPERTIES;

// Test seams and host hooks of our stand-in (not part of the kit's model).
namespace zzaudio
{
struct ScriptedDriver
{
    std::string name;
    FMOD::GUID guid;
    FMOD::SPEAKERMODE speakerMode;
};
// The drivers the next System_Create sees (default: one stereo "Default").
void SetScriptedDrivers(std::vector<ScriptedDriver> drivers);
// Replaces the live list and raises the device-list callback on the next update.
void ChangeScriptedDrivers(FMOD::System* system, std::vector<ScriptedDriver> drivers);
// The next call whose name is `call` (e.g. "System::init") returns `result`.
void InjectResult(const char* call, FMOD::RESULT result);
// Non-blocking opens complete after this many updates (default 0: next update).
void SetNonBlockingUpdates(int updates);
// Records "Class::method(args)" of channel calls while on.
void SetRecording(bool on);
std::vector<std::string> TakeRecordedCalls();
// The frames the memory output captured since the last take (interleaved).
std::vector<float> TakeCapture(FMOD::System* system);
// Mixes `frames` frames now (rounded up to whole blocks), as update() would
// when that much time passed; returns the frames mixed.
uint64_t MixFrames(FMOD::System* system, uint64_t frames);
// Restores every seam to its default.
void ResetSeams();
} // namespace zzaudio
