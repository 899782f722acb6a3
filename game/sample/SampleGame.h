#pragma once

// "SampleGame.dll": the sample data's one script class, a script component
// with fields of several kinds that level0 stores and the run prints after
// loading. The program that runs the sample data adds the image's registrar
// before the script runtime starts.

#include <cstdint>

constexpr const char* kSampleGameImage = "SampleGame.dll";
constexpr const char* kSampleScriptClass = "SampleHero";

void AddSampleGameImageRegistrar();
