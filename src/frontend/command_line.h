// The command line of tavrel: the option table, defaults, validation, the
// usage text and the normalisation of option values ("-r" override, fax
// codes of "-compress"). A valid command line fills gProcessOptions and hands
// every option value with the two file names to the conversion runner; any
// other command line prints the usage text and yields exit code 99 without
// touching a file.
#pragma once

#include <cstdio>
#include <functional>

#include "frontend/conversion_run.h"

// Exit code for a rejected command line or a help request.
inline constexpr int kUsageExitCode = 99;

using ConversionRunner = std::function<int(const ConversionOptions&)>;

// Parses argv (argv itself is not changed) and returns the runner's exit
// code, or kUsageExitCode after printing the usage text to out (banner and
// examples) and err (option listing).
int runCommandLine(int argc, char* argv[], const ConversionRunner& runner, FILE* out = stdout,
                   FILE* err = stderr);

// The usage text; the examples name the file part of executablePath.
void printUsageText(const char* executablePath, FILE* out = stdout, FILE* err = stderr);
