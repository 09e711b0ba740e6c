#pragma once
#include <ostream>

namespace tunox {

// Writes the help: banner, attribution, the schema version that can be
// backed up (third part hidden) and the option list.
void WriteHelp(std::ostream& out);

}  // namespace tunox
