// The libraries one execution context has loaded for DLL calls. The context holds a pointer to its cache
// (null until its first DLL call); its Destroy closes the cache through the "__DestroyingEC" function.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace orvitex::dll {

class LibraryCache {
public:
    LibraryCache() = default;
    LibraryCache(const LibraryCache&) = delete;
    LibraryCache& operator=(const LibraryCache&) = delete;
    ~LibraryCache() { closeAll(); }

    // The library of that name, loaded (dlopen, RTLD_NOW) at its first use. The name is compared with case
    // and opened as written. 0, ErrDllNotFound (nothing cached) or ErrOutOfMemory (the library is closed again).
    std::int32_t open(std::u16string_view name, void*& handle);
    // Closes every library and empties the cache.
    void closeAll();
    std::size_t size() const { return m_libraries.size(); }

private:
    std::map<std::u16string, void*, std::less<>> m_libraries;
};

// Closes the libraries of a cache, frees it and leaves the pointer null; a null cache is nothing to close.
void closeLibraryCache(LibraryCache*& cache);

}  // namespace orvitex::dll
