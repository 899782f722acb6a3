#pragma once

// The hit record sits beneath the modules that cast rays.
#include "Runtime/Player/RaycastHit.h"
