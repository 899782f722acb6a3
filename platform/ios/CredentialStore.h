#pragma once

// The secure credential store (the keychain's generic passwords) by key:
// add, copy, update, delete. Kept in <sandbox root>/Library/Keychain/
// credentials.txt, a file apart from the preferences, created with mode 0600
// and written through at once (temporary file, then rename). Keys and values
// are held hex-encoded, one entry per line. Thread-safe.

#include <optional>
#include <string>
#include <vector>

enum class CredentialStatus
{
    Success = 0,
    DuplicateItem = -25299, // add of a key that exists
    ItemNotFound = -25300,  // copy, update or delete of a missing key
    IoError = -36,          // the file could not be written
};

CredentialStatus CredentialAdd(const std::string& key, const std::string& value);
CredentialStatus CredentialCopy(const std::string& key, std::string& out);
CredentialStatus CredentialUpdate(const std::string& key, const std::string& value);
CredentialStatus CredentialDelete(const std::string& key);
// Add, or update when the key exists.
CredentialStatus CredentialStore(const std::string& key, const std::string& value);
// The stored keys in key order (for tests and diagnostics; never the values).
std::vector<std::string> CredentialKeys();
// The file's path under the current sandbox root.
std::string CredentialStorePath();
