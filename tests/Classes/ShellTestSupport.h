#pragma once

// A sandbox holding the sample data in its bundle's "Data", and a boot of
// the shell driven tick by tick in the calling process (each boot in a child
// of its own: the engine starts once per process).

#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"

class ZazavAppController;

// <scratch>/Zazav.app/Data with the sample data; false when not written.
bool MakeSampleSandbox(const ScratchFolder& folder);

// In a child: the process entry's steps, the launch and the first
// activation, then `ticks` vsyncs. The notices the engine's iOS layer sent
// since are in ShellNotices().
ZazavAppController& BootShellInChild(const std::string& sandbox, int ticks);
void Ticks(int count);
std::vector<std::pair<std::string, bool>>& ShellNotices();
int CountNotices(const char* message, bool value);
