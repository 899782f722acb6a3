#pragma once

// Moved beneath the object model, which keeps including it here.
#include "Runtime/Memory/LabelAllocator.h"
