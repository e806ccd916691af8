#!/usr/bin/env bash
# Checks the release executable from outside: Windows GUI subsystem, no DLL beside the Windows
# system ones (everything else is linked in), resources present, and its SHA-256 file matches.
# Usage: check-exe.sh dist/velmora-tarsk.exe
set -euo pipefail
exe=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem[[:space:]]*00000002[[:space:]]*(Windows GUI)' <<<"$headers" || fail "not a Windows GUI program"
system='^(KERNEL32|USER32|ADVAPI32|SHELL32|WS2_32|MSWSOCK|WINHTTP|msvcrt|VERSION|GDI32|OLE32|CRYPT32|bcrypt|ntdll)\.dll$'
while read -r dll; do
  grep -Eiq "$system" <<<"$dll" || fail "imports $dll, which is not a Windows system library"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.rsrc' || fail "no resources"
(cd "$(dirname "$exe")" && sha256sum -c --quiet "$(basename "$exe").sha256") || fail "SHA-256 file does not match"
echo "release exe: $(stat -c %s "$exe") bytes; imports: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"
echo "exe check: 1 passed, 0 failed"
