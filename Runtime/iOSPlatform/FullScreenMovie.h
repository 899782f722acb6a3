#pragma once

// The engine's side of full-screen movies. The shell installs its movie
// player (AVKit or MediaPlayer playback) at process entry; each request is
// also recorded with its resolved location. Without an installed player a
// request counts as playing until StopFullScreenMovie. Main thread only.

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

// The shell's movie player.
struct FullScreenMoviePlayer
{
    void (*play)(const char* path, const float color[4], int controlMode, int scalingMode) = nullptr;
    bool (*isPlaying)() = nullptr;
    // Ends the current movie (views removed, engine resumed).
    void (*finish)() = nullptr;
};
void InstallFullScreenMoviePlayer(const FullScreenMoviePlayer& player);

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
