#pragma once
// For the headless battle build only: the few libvorbisfile names the
// audio kit uses, with no decoder behind them: every Ogg Vorbis sound is a
// format error.
#include <cstddef>
#include <cstdint>

typedef int64_t ogg_int64_t;
struct vorbis_info
{
    int version;
    int channels;
    long rate;
};
struct OggVorbis_File
{
    vorbis_info info;
};
struct ov_callbacks
{
    size_t (*read_func)(void* ptr, size_t size, size_t nmemb, void* datasource);
    int (*seek_func)(void* datasource, ogg_int64_t offset, int whence);
    int (*close_func)(void* datasource);
    long (*tell_func)(void* datasource);
};
enum
{
    OV_HOLE = -3,
    OV_ENOTVORBIS = -132,
};
inline int ov_open_callbacks(void*, OggVorbis_File*, const char*, long, ov_callbacks)
{
    return OV_ENOTVORBIS;
}
inline vorbis_info* ov_info(OggVorbis_File* vf, int)
{
    return &vf->info;
}
inline long ov_read(OggVorbis_File*, char*, int, int, int, int, int*)
{
    return 0;
}
inline int ov_clear(OggVorbis_File*)
{
    return 0;
}
