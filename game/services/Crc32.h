#pragma once

// The stream form of the game's CRC-32 (defined in Crc32.cpp); the class is
// the shared one.

#include "game/shared/Crc.h"
