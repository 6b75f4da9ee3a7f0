// The global constants table, locked because hosts change it from their main and network threads.
#include "core/global_constants.h"

#include <mutex>

#include "core/engine_string.h"
#include "core/value.h"
#include "orvitex.h"

namespace orvitex {
namespace {

struct ConstantStore {
    std::mutex mutex;
    GlobalConstantTable table;
};

// Never destroyed: a thread may still compile while the process exits.
ConstantStore& store() {
    static auto* s = new ConstantStore();
    return *s;
}

}  // namespace

std::int32_t setGlobalConstant(std::u16string_view name, const GlobalConstant& constant) {
    std::u16string key = toLowerAscii(trimBlanks(name));
    if (key.empty()) return ErrInvalidArgument;
    if (key.front() != u'#' || checkIdentifier(std::u16string_view(key).substr(1)) != 0) return ErrConstantName;
    try {
        ConstantStore& s = store();
        std::lock_guard lock(s.mutex);
        s.table.insert_or_assign(std::move(key), constant);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    return 0;
}

std::int32_t removeGlobalConstant(std::u16string_view name) {
    if (name.empty()) return ErrInvalidArgument;
    std::u16string key = toLowerAscii(name);
    ConstantStore& s = store();
    std::lock_guard lock(s.mutex);
    s.table.erase(key);
    return 0;
}

GlobalConstantTable snapshotGlobalConstants() {
    ConstantStore& s = store();
    std::lock_guard lock(s.mutex);
    return s.table;
}

void clearGlobalConstants() {
    ConstantStore& s = store();
    std::lock_guard lock(s.mutex);
    s.table.clear();
}

}  // namespace orvitex
