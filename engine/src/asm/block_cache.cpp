// The per-thread cache of a compile's large table blocks.
#include "asm/block_cache.h"

#include <new>

namespace orvitex::assembler {
namespace {

// Enough for the tables of one compile of a large script; the rest goes back to malloc.
constexpr std::size_t kMaxBlocks = 32;
constexpr std::size_t kMaxBytes = std::size_t(512) << 10;

struct BlockCache {
    struct Kept {
        void* block;
        std::size_t bytes;
    };
    Kept kept[kMaxBlocks];
    std::size_t count = 0;
    std::size_t bytes = 0;

    ~BlockCache() {
        for (std::size_t k = 0; k < count; ++k) ::operator delete(kept[k].block);
    }
};

BlockCache& cache() {
    thread_local BlockCache c;
    return c;
}

}  // namespace

void* takeBlock(std::size_t bytes) {
    BlockCache& c = cache();
    for (std::size_t k = c.count; k-- > 0;) {
        if (c.kept[k].bytes != bytes) continue;
        void* block = c.kept[k].block;
        c.kept[k] = c.kept[--c.count];
        c.bytes -= bytes;
        return block;
    }
    return ::operator new(bytes);
}

void giveBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    BlockCache& c = cache();
    if (c.count == kMaxBlocks || c.bytes + bytes > kMaxBytes) {
        ::operator delete(block);
        return;
    }
    c.kept[c.count++] = {block, bytes};
    c.bytes += bytes;
}

}  // namespace orvitex::assembler
