/*
 * Runs the INI step in order: the search sets IniFileName, the redirection may replace it, and the
 * name printed is the file finally in use.
 */
#include "app/ini_settings.h"

#include <iostream>

#include "app/app_state.h"
#include "app/connection_settings.h"
#include "app/ini_location.h"

namespace tunox {

void ReadIniSettings(const CommandLine& commandLine) {
    IniFileName = FindIniFile(commandLine.GetOptionValue('i', "ini"));
    // Called with the default, so a file that vanished since the search reads as empty.
    const IniFile ini = ReadIniFileWithRedirection();
    std::cout << "Use INI file: " << IniFileName << std::endl;
    ApplyConnectionSettings(ini);
}

}  // namespace tunox
