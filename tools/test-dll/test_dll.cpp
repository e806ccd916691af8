// A library with one export, so that a test can load it from a folder of its choosing.
extern "C" __declspec(dllexport) int velmoraTestValue() { return 7; }
