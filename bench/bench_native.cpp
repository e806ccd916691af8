// A game's native library as LWJGL's are: its exports are JNI_OnLoad and functions of LWJGL's own
// package, nothing else, so that the scan reads its export table and knows it for LWJGL's. The
// wait benchmark's stand-in game loads 150 copies of it.
#define NATIVE_EXPORT extern "C" __attribute__((visibility("default")))

NATIVE_EXPORT int JNI_OnLoad(void*, void*) { return 0x00010008; }  // JNI_VERSION_1_8
NATIVE_EXPORT long Java_org_lwjgl_system_JNI_invokeP(void*, void*, long function) { return function; }
