// Per-context library cache over dlopen / dlclose.
#include "dll/dll_cache.h"

#include <dlfcn.h>

#include <new>

#include "core/engine_string.h"
#include "orvitex.h"

namespace orvitex::dll {

std::int32_t LibraryCache::open(std::u16string_view name, void*& handle) {
    if (auto it = m_libraries.find(name); it != m_libraries.end()) {
        handle = it->second;
        return 0;
    }
    // An empty name would open the program itself, and a zero unit would cut the name short.
    if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return ErrDllNotFound;
    void* library = nullptr;
    try {
        library = dlopen(utf16ToUtf8(name).c_str(), RTLD_NOW);
        if (library == nullptr) return ErrDllNotFound;
        m_libraries.emplace(std::u16string(name), library);
    } catch (const std::bad_alloc&) {
        if (library != nullptr) dlclose(library);
        return ErrOutOfMemory;
    }
    handle = library;
    return 0;
}

void LibraryCache::closeAll() {
    for (auto& [name, library] : m_libraries) dlclose(library);
    m_libraries.clear();
}

void closeLibraryCache(LibraryCache*& cache) {
    delete cache;
    cache = nullptr;
}

}  // namespace orvitex::dll
