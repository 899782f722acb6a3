#pragma once

// The sample sandbox of the boot suites, written once per test process (the
// writer sets up and takes down an object model in a child of its own, the
// dearest step of a case after the boot) and copied into each case's own
// folder, so every case still boots from a sandbox no boot has touched.

#include "tests/support/scratch/ScratchFolder.h"

// <folder>/Zazav.app/Data with the sample data; false when not written.
bool MakeBootSandbox(const ScratchFolder& folder);
