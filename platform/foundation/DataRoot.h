#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The directory that holds everything the platform keeps for this user: env VELMORO_DATA_ROOT,
// else $XDG_DATA_HOME/velmoro, else ~/.local/share/velmoro.
std::filesystem::path dataRoot();

// Under the data root, the functions below go through PrivateDirectory: no link below the data
// root is followed, and every folder and file they pass must be the user's own and is made
// private. Elsewhere (resources of the program) they take the path as it stands.

// Creates the directory and its missing parents, private to the user (0700). Failures are logged.
bool makePrivateDirectories(const std::filesystem::path& dir);

// Replaces the file as a whole or not at all: a temporary file in the same directory, written,
// flushed to disk and renamed over the old one; the file is private to the user (0600) and its
// missing directories are made private too. Failures are logged.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& contents);

// The whole file, or nothing when it does not exist or cannot be read (logged, unless missing).
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace platform
