#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The directory that holds everything the platform keeps for this user: env VELMORO_DATA_ROOT,
// else $XDG_DATA_HOME/velmoro, else ~/.local/share/velmoro.
std::filesystem::path dataRoot();

// Creates the directory and its missing parents, private to the user (0700).
bool makePrivateDirectories(const std::filesystem::path& dir);

// Replaces the file as a whole or not at all: a temporary file in the same directory, written,
// flushed to disk and renamed over the old one; the file is private to the user (0600) and its
// missing directories are made private too. Failures are logged.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& contents);

// The whole file, or nothing when it does not exist or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace platform
