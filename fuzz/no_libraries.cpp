// Linked into the fuzz targets that run scripts, with -Wl,--wrap=dlopen: every library load the
// engine asks for fails, so fuzzed code cannot call into the system through a DLL call.
extern "C" void* __wrap_dlopen(const char*, int) { return nullptr; }
