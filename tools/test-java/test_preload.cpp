// A library with one export, for tests that preload it (LD_PRELOAD) from a folder of their choosing.
extern "C" __attribute__((visibility("default"))) int velmoraTestPreloadValue() { return 7; }
