#include "app/ini_settings.h"

#include <iostream>

#include "app/app_state.h"
#include "app/connection_settings.h"
#include "app/ini_location.h"

namespace tunox {

void ReadIniSettings(const CommandLine& commandLine) {
    bool found = false;
    IniFileName = FindIniFile(commandLine.GetOptionValue('i', "ini"), "/etc/", &found);
    const IniFile ini = ReadIniFileWithRedirection(found);
    std::cout << "Use INI file: " << IniFileName << std::endl;
    ApplyConnectionSettings(ini);
}

}  // namespace tunox
