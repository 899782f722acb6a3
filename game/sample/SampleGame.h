#pragma once

// "SampleGame.dll": the sample data's one script class, a script component
// with fields of several kinds that level0 stores and the run prints after
// loading. Its callbacks print one line each ("SampleHero.Awake", ...): Start
// is a coroutine of three steps a frame apart, and the first updates print
// their frame. The program that runs the sample data adds the image's registrar
// before the script runtime starts.

#include <cstdint>

constexpr const char* kSampleGameImage = "SampleGame.dll";
constexpr const char* kSampleScriptClass = "SampleHero";
// The hero's 2D box (level0's "Box2D"): reports its landing and its touch in
// the hero's name ("SampleHero: OnCollisionEnter2D Ground2D").
constexpr const char* kSampleBox2DClass = "SampleBox2D";

void AddSampleGameImageRegistrar();
