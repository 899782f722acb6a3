#pragma once

// The sample's 2D joints and effectors group (level0's "HangingBox"): the
// script says "SampleHero: OnJointBreak2D" when the falling box breaks the
// hanging box's joint, and every 60 fixed steps (to step 600) where the
// group's moving bodies are, so two runs can be compared line by line.

constexpr const char* kSampleJoints2DClass = "SampleJoints2D";

// Adds the class to "SampleGame.dll" (with the image's own registrar).
void AddSampleJoints2DRegistrar();
