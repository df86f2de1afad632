// Where the program lives and where temporary files go. This is the Linux
// stand-in for the Windows module-path and temp-folder services.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable (/proc/self/exe), or "" if unknown.
std::string modulePath();
// Folder of modulePath(), without a trailing '/'; "." if unknown.
std::string moduleDirectory();
// $TMPDIR when set and not empty, else "/tmp"; without a trailing '/'.
std::string tempDirectory();
// Absolute, lexically normalised form of path ("." and ".." resolved,
// relative paths taken from the current directory). Never touches the disk
// beyond asking for the current directory.
std::string fullPath(const std::string& path);
// True when path names an existing regular file.
bool fileExists(const std::string& path);

}  // namespace platform
