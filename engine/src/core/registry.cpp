// The run-time function registry and the live-context counter. Registrations and context creation take
// the same lock, so no registration can overlap the first context; lookups share it.
#include "core/registry.h"

#include <atomic>
#include <limits>
#include <mutex>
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

struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::u16string, NameEntry, NameHash, std::equal_to<>> byName;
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
        it->second.descriptor = descriptor;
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
        return ErrOutOfMemory;
    }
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
