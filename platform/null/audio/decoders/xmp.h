#pragma once
// For the headless battle build only: the few libxmp names the audio kit's
// tracker renderer uses, with no renderer behind them. No module loads.

#define XMP_MIN_SRATE 4000
#define XMP_MAX_SRATE 49170
#define XMP_PLAYER_MIX 1
#define XMP_PLAYER_INTERP 2
#define XMP_INTERP_LINEAR 1

typedef char* xmp_context;
struct xmp_frame_info
{
    void* buffer;
    int buffer_size;
    int loop_count;
};

inline xmp_context xmp_create_context() { return nullptr; }
inline int xmp_load_module_from_memory(xmp_context, const void*, long) { return -3; }
inline int xmp_start_player(xmp_context, int, int) { return -8; }
inline int xmp_set_player(xmp_context, int, int) { return -8; }
inline int xmp_play_frame(xmp_context) { return -8; }
inline void xmp_get_frame_info(xmp_context, xmp_frame_info*) {}
inline void xmp_end_player(xmp_context) {}
inline void xmp_release_module(xmp_context) {}
inline void xmp_free_context(xmp_context) {}
