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
    std::shared_ptr<const GlobalConstantTable> table = std::make_shared<const GlobalConstantTable>();
};

// Never destroyed: a thread may still compile while the process exits.
ConstantStore& store() {
    static auto* s = new ConstantStore();
    return *s;
}

}  // namespace

std::int32_t setGlobalConstant(std::u16string_view name, const GlobalConstant& constant) {
    return setGlobalConstant(name, constant.type, constant.value, constant.text);
}

std::int32_t setGlobalConstant(std::u16string_view name, std::int16_t type, std::int64_t value, std::u16string_view text) {
    const std::u16string_view trimmed = trimBlanks(name);
    if (trimmed.empty()) return ErrInvalidArgument;
    // Names are short: the lower-case form goes into a buffer on the stack.
    char16_t buffer[64];
    std::u16string longer;
    std::u16string_view key;
    if (trimmed.size() <= std::size(buffer)) {
        for (std::size_t i = 0; i < trimmed.size(); ++i) {
            const char16_t c = trimmed[i];
            buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
        key = std::u16string_view(buffer, trimmed.size());
    } else {
        longer = toLowerAscii(trimmed);
        key = longer;
    }
    if (key.front() != u'#' || checkIdentifier(key.substr(1)) != 0) return ErrConstantName;
    try {
        ConstantStore& s = store();
        std::lock_guard lock(s.mutex);
        // A host that sets the same value again, as for each script it runs, changes nothing.
        if (auto it = s.table->find(key); it != s.table->end()) {
            const GlobalConstant& held = it->second;
            if (held.type == type && held.value == value && held.text == text) return 0;
        }
        auto changed = std::make_shared<GlobalConstantTable>(*s.table);
        changed->insert_or_assign(std::u16string(key), GlobalConstant{value, type, std::u16string(text)});
        s.table = std::move(changed);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    return 0;
}

std::int32_t removeGlobalConstant(std::u16string_view name) {
    if (name.empty()) return ErrInvalidArgument;
    std::u16string key = toLowerAscii(name);
    try {
        ConstantStore& s = store();
        std::lock_guard lock(s.mutex);
        if (s.table->find(key) == s.table->end()) return 0;
        auto changed = std::make_shared<GlobalConstantTable>(*s.table);
        changed->erase(key);
        s.table = std::move(changed);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    return 0;
}

std::shared_ptr<const GlobalConstantTable> snapshotGlobalConstants() {
    ConstantStore& s = store();
    std::lock_guard lock(s.mutex);
    return s.table;
}

void clearGlobalConstants() {
    ConstantStore& s = store();
    auto empty = std::make_shared<const GlobalConstantTable>();
    std::lock_guard lock(s.mutex);
    s.table = std::move(empty);
}

}  // namespace orvitex
