#include <windows.h>

#include <cstdio>

#include "sys/sys.h"

void endProcess(int code) {
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(code));
}
