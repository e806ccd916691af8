#include <windows.h>

#include "core/unicode.h"
#include "sys/sys.h"

std::string envValue(const std::string& name) {
    const std::u16string wide = utf8ToUtf16(name);
    const auto* wname = reinterpret_cast<const wchar_t*>(wide.c_str());
    std::u16string value(256, u'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(wname, reinterpret_cast<wchar_t*>(value.data()),
                                                static_cast<DWORD>(value.size()));
        if (n == 0) return "";  // unset (or empty)
        if (n < value.size()) return utf16ToUtf8(value.data(), n);
        value.resize(n);  // n counts the closing NUL when the buffer was too small
    }
}
