#pragma once

// SampleHero's immediate-mode GUI over level0, in PNG pixels of the 750 x
// 1334 present: the button "Go" (530, 690, 190, 70), a text field (530, 780,
// 190, 50) starting with "abc", and a laid-out area (530, 850, 190, 130) with
// a label and a toggle. A press of the button prints "SampleHero: the GUI
// button was pressed at frame N"; the field's keyboard closing prints
// "SampleHero: the field reads TEXT".

// The hero's OnGUI: one call per GUI event.
void SampleHeroOnGUI();
// Lets go of the field's text (the hero is destroyed).
void SampleHeroReleaseGUI();

// The rectangles, x, y, width, height.
constexpr float kSampleHeroButtonRect[4] = {530, 690, 190, 70};
constexpr float kSampleHeroFieldRect[4] = {530, 780, 190, 50};
constexpr float kSampleHeroAreaRect[4] = {530, 850, 190, 130};
constexpr const char* kSampleHeroFieldStart = "abc";
