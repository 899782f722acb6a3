#pragma once

// Stand-ins for services that are being added beneath this module (the
// sandbox folders, SHA-1 text, GUID text, path joining). Replace each with
// the shared one once it is there; the results are the same.

#include <string>

namespace pending
{
// <sandbox root>/Library; the root comes from SetSandboxRoot, else the
// environment variable ZZ_SANDBOX_ROOT, else "<current folder>/Sandbox".
// An empty Library folder name means the platform reports none.
std::string GetLibraryFolder();
void SetSandboxRoot(const char* root);
// Test hook: make the platform report no Library folder.
void SetLibraryFolderReported(bool reported);

// 40 lower-case hexadecimal digits.
std::string ComputeSHA1HashString(const std::string& bytes);
// A fresh GUID as 32 lower-case hexadecimal digits: four 32-bit words
// (little-endian from the UUID bytes), each written lowest nibble first.
std::string GenerateGUIDString();
// a and b with exactly one '/' between them; either may be empty.
std::string AppendPathName(const std::string& a, const std::string& b);
} // namespace pending
