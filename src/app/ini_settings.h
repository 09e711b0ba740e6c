#pragma once
#include "app/options.h"

namespace tunox {

// The INI step of the run: finds and reads the INI file, prints
// "Use INI file: ", sets up the protocol and fills SourceConnection.
void ReadIniSettings(const CommandLine& commandLine);

}  // namespace tunox
