#pragma once

// The player's stages run once per process, so suites that boot it run each
// boot in a forked child and read back its output and exit status.

#include <cstdio>
#include <functional>
#include <string>

struct SampleDataOptions;

struct ChildResult
{
    int status = -1; // exit status, or -1 when killed
    std::string output;
};

// Runs body in a forked child with stdout and stderr captured; the child
// exits with body's result.
ChildResult RunInChild(const std::function<int()>& body);

// Inside a child's body: on failure, names the line and ends the body with
// status 100.
#define CHILD_CHECK(cond)                                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            std::fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #cond);                              \
            return 100;                                                                                                \
        }                                                                                                              \
    } while (0)

// A leak check that reports instead of ending the child: 23 when
// LeakSanitizer finds leaks, else 0 (always 0 without it).
int ChildLeakCheck();

// The sample writer sets up and takes down an object model of its own, so
// it runs in a child too. Status 0 when the folder was written.
ChildResult WriteSampleInChild(const std::string& folder);
ChildResult WriteSampleInChild(const std::string& folder, const SampleDataOptions& options);

// How many times `part` stands in `text`, overlaps counted.
size_t CountOccurrences(const std::string& text, const std::string& part);
