#pragma once
// For the headless battle build only: the few libsndfile names the audio
// kit uses, with no decoder behind them. Nothing opens: every sound file
// is a format error and the WAV writer output cannot start.
#include <cstdint>

typedef int64_t sf_count_t;
struct SNDFILE;
struct SF_INFO
{
    sf_count_t frames;
    int samplerate;
    int channels;
    int format;
    int sections;
    int seekable;
};
typedef sf_count_t (*sf_vio_get_filelen)(void*);
typedef sf_count_t (*sf_vio_seek)(sf_count_t, int, void*);
typedef sf_count_t (*sf_vio_read)(void*, sf_count_t, void*);
typedef sf_count_t (*sf_vio_write)(const void*, sf_count_t, void*);
typedef sf_count_t (*sf_vio_tell)(void*);
struct SF_VIRTUAL_IO
{
    sf_vio_get_filelen get_filelen;
    sf_vio_seek seek;
    sf_vio_read read;
    sf_vio_write write;
    sf_vio_tell tell;
};
enum
{
    SFM_READ = 0x10,
    SFM_WRITE = 0x20,
    SF_FALSE = 0,
    SF_TRUE = 1,
    SF_FORMAT_WAV = 0x010000,
    SF_FORMAT_PCM_S8 = 0x0001,
    SF_FORMAT_PCM_16 = 0x0002,
    SF_FORMAT_PCM_24 = 0x0003,
    SF_FORMAT_PCM_32 = 0x0004,
    SF_FORMAT_PCM_U8 = 0x0005,
    SF_FORMAT_FLOAT = 0x0006,
    SF_FORMAT_SUBMASK = 0x0000FFFF,
    SFC_SET_NORM_FLOAT = 0x1002,
    SFC_SET_UPDATE_HEADER_AUTO = 0x1061,
};
inline SNDFILE* sf_open(const char*, int, SF_INFO*)
{
    return nullptr;
}
inline SNDFILE* sf_open_virtual(SF_VIRTUAL_IO*, int, SF_INFO*, void*)
{
    return nullptr;
}
inline int sf_command(SNDFILE*, int, void*, int)
{
    return 0;
}
inline sf_count_t sf_readf_float(SNDFILE*, float*, sf_count_t)
{
    return 0;
}
inline sf_count_t sf_writef_float(SNDFILE*, const float*, sf_count_t)
{
    return 0;
}
inline int sf_close(SNDFILE*)
{
    return 0;
}
