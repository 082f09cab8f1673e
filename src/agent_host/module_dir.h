// The running executable's directory, the base of the configuration and log paths.
#pragma once

#include <string>

// The directory with its trailing separator; the empty text when the
// executable's path cannot be read.
std::string getModuleDir();
