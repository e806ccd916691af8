#include <cstdlib>

#include "sys/sys.h"

std::string envValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}
