#include <unistd.h>

#include <cstdio>

#include "sys/sys.h"

void endProcess(int code) {
    std::fflush(stdout);
    _exit(code);  // never std::exit: other threads are still running
}
