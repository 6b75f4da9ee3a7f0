// The run-time function registry and the live-context counter. Registrations and context creation take
// the same lock, so no registration can overlap the first context; lookups share it.
#include "core/registry.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/engine_string.h"
#include "core/keywords.h"
#include "core/value.h"

namespace orvitex {
namespace {

struct NameEntry {
    const RuntimeFunctionDescriptor* descriptor;
    std::u16string spelled;  // as first registered; kept when the descriptor is replaced
};

// Names are looked up by a view, without making a string of them.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const noexcept {
        std::size_t h = text.size();
        for (char16_t c : text) h = h * 131 + c;
        return h;
    }
};

using NameMap = std::unordered_map<std::u16string, NameEntry, NameHash, std::equal_to<>>;

// The names once more in an open-addressing table for compiles, which read it without the lock (see
// findRuntimeFunctionWhileFrozen). The map's nodes never move, so the slots point into them.
struct IndexSlot {
    std::size_t hash = 0;
    const NameMap::value_type* entry = nullptr;
};

struct Registry {
    std::shared_mutex mutex;
    NameMap byName;
    std::vector<IndexSlot> index;  // a power of two in size, at most half full; empty when out of date
    std::unordered_map<std::int32_t, const RuntimeFunctionDescriptor*> byId;
    std::vector<std::u16string> order;  // lower-case names in registration order
    std::atomic<std::int32_t> liveContexts{0};
};

// Never destroyed: threads still running at process exit may look functions up.
Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

std::int32_t idOf(const RuntimeFunctionDescriptor* d) { return static_cast<std::int32_t>(d->id); }

// Rebuilds the index under the writer's lock; left empty (lookups then take the map) when memory fails.
void rebuildIndex(Registry& r) noexcept {
    r.index.clear();
    std::size_t size = 16;
    while (size < 2 * r.byName.size()) size *= 2;
    try {
        r.index.resize(size);
    } catch (const std::bad_alloc&) {
        r.index = {};
        return;
    }
    for (const NameMap::value_type& entry : r.byName) {
        const std::size_t hash = NameHash{}(entry.first);
        std::size_t at = hash & (size - 1);
        while (r.index[at].entry != nullptr) at = (at + 1) & (size - 1);
        r.index[at] = IndexSlot{hash, &entry};
    }
}

}  // namespace

std::int32_t addRuntimeFunction(std::u16string_view name, const RuntimeFunctionDescriptor* descriptor) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (r.liveContexts.load() != 0) return ErrBusy;
    if (name.empty() || !descriptor) return ErrInvalidArgument;
    const std::int32_t resultType = descriptor->resultType;
    if (resultType < VtEmpty || resultType > VtString) return ErrResultType;
    std::u16string lower = toLowerAscii(name);
    if (isKeyword(lower)) return ErrKeywordAsName;
    const std::int32_t id = idOf(descriptor);
    if (auto it = r.byName.find(lower); it != r.byName.end()) {
        if (idOf(it->second.descriptor) != id) return ErrNameTaken;
        it->second.descriptor = descriptor;  // the index points at the entry, so it stays current
        r.byId[id] = descriptor;
        return 0;
    }
    if (checkIdentifier(lower) != 0) return ErrInvalidIdentifier;
    if (r.byId.count(id)) return ErrIdTaken;
    try {
        r.order.push_back(lower);
        try {
            r.byName.emplace(lower, NameEntry{descriptor, std::u16string(name)});
            r.byId.emplace(id, descriptor);
        } catch (...) {
            r.byName.erase(lower);
            r.order.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        rebuildIndex(r);
        return ErrOutOfMemory;
    }
    rebuildIndex(r);
    return 0;
}

void removeStandardRuntimeFunctions() {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (r.liveContexts.load() != 0) return;
    // Allocation-free, so the order list and both maps can never get out of step.
    std::erase_if(r.order, [&r](const std::u16string& lower) {
        auto it = r.byName.find(lower);
        const RuntimeFunctionDescriptor* d = it->second.descriptor;
        if (!(d->id & ORVITEX_STANDARD_RUNTIME_BIT)) return false;
        r.byId.erase(idOf(d));
        r.byName.erase(it);
        return true;
    });
    rebuildIndex(r);
}

const RuntimeFunctionDescriptor* findRuntimeFunction(std::int32_t id) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.byId.find(id);
    return it == r.byId.end() ? nullptr : it->second;
}

const RuntimeFunctionDescriptor* findRuntimeFunction(std::u16string_view name) {
    // Names are short: the lower-case form goes into a buffer on the stack.
    char16_t buffer[64];
    std::u16string longer;
    std::u16string_view lower;
    if (name.size() <= std::size(buffer)) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char16_t c = name[i];
            buffer[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
        lower = std::u16string_view(buffer, name.size());
    } else {
        longer = toLowerAscii(name);
        lower = longer;
    }
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.byName.find(lower);
    return it == r.byName.end() ? nullptr : it->second.descriptor;
}

const RuntimeFunctionDescriptor* findRuntimeFunctionWhileFrozen(std::u16string_view name) {
    Registry& r = registry();
    if (r.liveContexts.load(std::memory_order_relaxed) == 0 || r.index.empty() || name.size() > 64)
        return findRuntimeFunction(name);
    // Lower case and hash in one pass, as NameHash does.
    char16_t lower[64];
    std::size_t hash = name.size();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        hash = hash * 131 + lower[i];
    }
    const std::u16string_view wanted(lower, name.size());
    const std::size_t mask = r.index.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const IndexSlot& slot = r.index[at];
        if (slot.entry == nullptr) return nullptr;
        if (slot.hash == hash && slot.entry->first == wanted) return slot.entry->second.descriptor;
    }
}

const RuntimeFunctionDescriptor* findRuntimeFunctionWhileFrozen(std::int32_t id) {
    Registry& r = registry();
    if (r.liveContexts.load(std::memory_order_relaxed) == 0) return findRuntimeFunction(id);
    auto it = r.byId.find(id);
    return it == r.byId.end() ? nullptr : it->second;
}

std::int32_t runtimeFunctionCount() {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return static_cast<std::int32_t>(r.byId.size());
}

std::string runtimeFunctionList() {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    std::string out;
    for (const std::u16string& lower : r.order) {
        out += utf16ToUtf8(r.byName.at(lower).spelled);
        out += '\t';
    }
    return out;
}

bool tryEnterContext() {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (r.liveContexts.load() == std::numeric_limits<std::int32_t>::max()) return false;
    r.liveContexts.fetch_add(1);
    return true;
}

void leaveContext() { registry().liveContexts.fetch_sub(1); }

std::int32_t liveContextCount() { return registry().liveContexts.load(); }

}  // namespace orvitex
