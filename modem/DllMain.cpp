// The library's entry point on Windows. There is nothing to register or set up: the
// message catalogue is compiled in.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
