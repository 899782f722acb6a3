#pragma once

// The noise module's jobs: one per started 500 particles, chunks of a
// multiple of four, scheduled as one group and waited for.

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/JobQueue.h"

class NoiseModule;
struct ParticleArrays;

size_t NoiseJobCount(size_t particleCount);
size_t NoiseJobChunk(size_t particleCount);
void ScheduleNoiseJobs(const NoiseModule& module, ParticleArrays& particles, uint32_t randomSeed, size_t begin,
                       size_t end, JobFunc job);
// dimensions 1, 2 or 3.
void DispatchNoiseJobs(const NoiseModule& module, ParticleArrays& particles, uint32_t randomSeed, size_t begin,
                       size_t end, int dimensions);
