#pragma once

// SampleHero's immediate-mode GUI over level0, in PNG pixels of the 750 x
// 1334 present: the button "Go" (690, 770, 50, 70), a text field (690, 860,
// 50, 50) starting with "abc", and a laid-out area (670, 930, 70, 65) with
// a label and a toggle, at the right edge between the blue fighter (whom
// the battle overview's check counts) and the caption "ZAZAV", right of the
// sample humanoid (whose hand the animation frames follow). A press of
// the button prints "SampleHero: the GUI button was pressed at frame N"; the
// field's keyboard closing prints "SampleHero: the field reads TEXT".

// The hero's OnGUI: one call per GUI event.
void SampleHeroOnGUI();
// Lets go of the field's text (the hero is destroyed).
void SampleHeroReleaseGUI();

// The rectangles, x, y, width, height.
constexpr float kSampleHeroButtonRect[4] = {690, 770, 50, 70};
constexpr float kSampleHeroFieldRect[4] = {690, 860, 50, 50};
constexpr float kSampleHeroAreaRect[4] = {670, 930, 70, 65};
constexpr const char* kSampleHeroFieldStart = "abc";
