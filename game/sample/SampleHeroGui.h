#pragma once

// SampleHero's immediate-mode GUI over level0, in PNG pixels of the 750 x
// 1334 present: the button "Go" (530, 770, 190, 70), a text field (530, 860,
// 190, 50) starting with "abc", and a laid-out area (530, 930, 190, 65) with
// a label and a toggle, in the right column between the blue fighter (whom
// the battle overview's check counts) and the caption "ZAZAV". A press of
// the button prints "SampleHero: the GUI button was pressed at frame N"; the
// field's keyboard closing prints "SampleHero: the field reads TEXT".

// The hero's OnGUI: one call per GUI event.
void SampleHeroOnGUI();
// Lets go of the field's text (the hero is destroyed).
void SampleHeroReleaseGUI();

// The rectangles, x, y, width, height.
constexpr float kSampleHeroButtonRect[4] = {530, 770, 190, 70};
constexpr float kSampleHeroFieldRect[4] = {530, 860, 190, 50};
constexpr float kSampleHeroAreaRect[4] = {530, 930, 190, 65};
constexpr const char* kSampleHeroFieldStart = "abc";
