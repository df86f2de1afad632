// Where the program lives and where temporary files go. This is the Linux
// stand-in for the Windows module-path and temp-folder services.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable (/proc/self/exe), or "" if unknown.
std::string modulePath();
// Folder of modulePath(), without a trailing '/'; "." if unknown.
std::string moduleDirectory();
// Folder that holds the program's data (the "Resource" folder and the files
// the file-open layer looks for beside the program): moduleDirectory() when
// a "Resource" folder is there (a build folder), else the installed data
// folder moduleDirectory()/../share/tavrel when it exists (an installed copy
// in any prefix), else moduleDirectory(). Without a trailing '/'.
std::string dataDirectory();
// Picks the data folder for a program in programDir (see dataDirectory).
std::string dataDirectoryFor(const std::string& programDir);
// $TMPDIR when set and not empty, else "/tmp"; without a trailing '/'.
std::string tempDirectory();
// Absolute, lexically normalised form of path ("." and ".." resolved,
// relative paths taken from the current directory). Never touches the disk
// beyond asking for the current directory.
std::string fullPath(const std::string& path);
// True when path names an existing regular file.
bool fileExists(const std::string& path);

}  // namespace platform
