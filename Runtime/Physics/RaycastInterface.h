#pragma once

// Declared beneath the modules that cast rays; physics implements it.
#include "Runtime/Player/RaycastInterface.h"
