#pragma once

// The process-wide map from texture id to the device's texture record,
// shared by the devices. Created at graphics start-up and destroyed with the
// device; the owning thread of the device uses it.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace TextureIdMap
{
void Initialize();
void Uninitialize();
bool IsInitialized();
// 0 when the id is not registered.
intptr_t Find(TextureID texture);
void Insert(TextureID texture, intptr_t record);
void Remove(TextureID texture);
size_t Size();
} // namespace TextureIdMap
