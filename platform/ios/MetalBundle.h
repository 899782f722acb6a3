#pragma once

// The Metal framework bundle the shell loaded when it chose Metal; null here,
// where no Metal framework exists.
extern void* g_MetalBundle;
