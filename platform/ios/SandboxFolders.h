#pragma once

// The application sandbox. Every folder the shell reports lives under one
// root folder:
//   <root>/Zazav.app           the application bundle (GetBundlePath)
//   <root>/Documents           the documents folder
//   <root>/Library             the library folder (parent of "ZazavCache")
//   <root>/Library/Caches      the caches folder
// The root comes from SetSandboxRoot, else the environment variable
// ZZ_SANDBOX_ROOT, else "<current directory>/Sandbox". Folders are reported,
// not created: the engine creates what it needs.

#include <string>

// Replaces the root (tests point it at a temporary folder); an empty or null
// root returns to the environment's choice. Drops every cached path.
void SetSandboxRoot(const char* root);
std::string GetSandboxRoot();

// The bundle's path (cached after the first call until the root changes).
std::string GetBundlePath();

// The documents and caches folders; false when the platform reports none
// (then `out` is cleared).
bool GetDocumentsFolder(std::string& out);
bool GetCachesFolder(std::string& out);
std::string GetLibraryFolder();

// Test hook: make the platform report no documents or caches folder.
void SetSandboxFoldersReported(bool documents, bool caches);
