#include "sys/process_windows.h"

void hideWindow(STARTUPINFOW& startup) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
}
