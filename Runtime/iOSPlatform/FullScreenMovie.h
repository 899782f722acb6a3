#pragma once

// The full-screen movie as the shell's player would be asked for it: a
// stand-in until the video player lands. It resolves the path as the player
// does, records each request and counts as playing from the start of a
// request until StopFullScreenMovie. Main thread only.

#include <string>
#include <vector>

struct FullScreenMovieRequest
{
    // The resolved location: a URL as given (it holds "://"), an absolute
    // path as given, any other path under the bundle's "Data/Raw/".
    std::string location;
    bool isURL = false;
    float color[4] = {0, 0, 0, 0};
    int controlMode = 0;
    int scalingMode = 0;
};

bool IsFullScreenMoviePlaying();
void PlayFullScreenMovieIPhone(const char* path, const float color[4], int controlMode, int scalingMode);
// The movie ended (or was dismissed).
void StopFullScreenMovie();
const std::vector<FullScreenMovieRequest>& GetFullScreenMovieRequests();
// No requests, nothing playing (tests).
void ResetFullScreenMovie();

// Process entry: the movie and the vibration become the handheld services
// scripts reach.
void InstallHandheldServicesIPhone();
