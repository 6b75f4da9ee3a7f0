// The engine arena: a region reserved once below 4 GB, committed in chunks, carved by a size-class
// allocator (power-of-two classes, one free list each). Never-used memory is zero already, so only reused
// blocks are cleared, and only for callers that want zeroed memory. Under KORVANE_SANITIZE free space, block headers
// and the slack after each block are poisoned so stray accesses are reported.
//
// Each thread keeps a few free blocks of the small classes for itself, so a short string made and freed
// in a loop takes no lock: the thread's cache fills from the shared lists and drains into them in batches,
// under the mutex. Blocks in a cache count as free: the live count is the shared count less every
// thread's cached blocks.
#include "core/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#if defined(KORVANE_SANITIZE)
#include <sanitizer/asan_interface.h>
#define ORVITEX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ORVITEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ORVITEX_POISON(p, n) ((void)(p), (void)(n))
#define ORVITEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace orvitex {

namespace arena_detail {
std::atomic<std::uintptr_t> g_base{0};
std::atomic<std::size_t> g_committed{0};
}  // namespace arena_detail

namespace {

// Pages are made usable in steps of this size, so small scripts touch little memory.
constexpr std::size_t kCommitStep = std::size_t{1} << 20;
// The smallest class holds the header and 16 bytes of data.
constexpr std::size_t kMinClassShift = 5;
constexpr std::size_t kClassCount = 28 - kMinClassShift + 1;  // up to 256 MiB
constexpr std::size_t kPageSize = 4096;

constexpr std::uint32_t kLiveMagic = 0x4F525641;      // "AVRO"
constexpr std::uint32_t kFreeMagic = 0x45455246;      // "FREE": a free block
constexpr std::uint32_t kFreeHeldMagic = 0x444C4548;  // "HELD": a free large block that keeps its pages

// Sits just before every block's data; 16 bytes keep the data 16-aligned.
struct BlockHeader {
    std::uint32_t magic;
    std::uint32_t sizeClass;
    union {
        std::uint64_t requested;  // live: bytes asked for
        BlockHeader* nextFree;    // free: the next block of the class
    };
};
static_assert(sizeof(BlockHeader) == kArenaAlignment);

std::size_t classBytes(std::size_t c) { return std::size_t{1} << (c + kMinClassShift); }

// Classes a thread caches: blocks of up to 512 bytes (strings of up to 240 units). A cache holds up to
// kCacheLimit blocks of a class; it takes or gives back kCacheBatch at a time.
constexpr std::size_t kCachedClasses = 5;
constexpr std::uint32_t kCacheLimit = 64;
constexpr std::uint32_t kCacheBatch = 32;

// A thread's cache: trivially destructible, so reaching it costs no guard; CacheOwner gives it back
// when the thread ends.
struct ThreadCache {
    BlockHeader* head[kCachedClasses];
    std::uint32_t count[kCachedClasses];
    // Blocks held, read by other threads (under the arena mutex) for the live count.
    std::atomic<std::int64_t> held;
    bool registered;
    ThreadCache* next;  // the arena's list of registered caches
};
thread_local ThreadCache t_cache{};

struct CacheOwner {
    bool armed = false;
    ~CacheOwner();
};
thread_local CacheOwner t_owner;

// The smallest class whose blocks hold size bytes of data; kClassCount when none does.
std::size_t classFor(std::size_t size) {
    if (size > classBytes(kClassCount - 1) - sizeof(BlockHeader)) return kClassCount;
    const std::size_t total = size + sizeof(BlockHeader);
    const std::size_t shift = total <= (std::size_t{1} << kMinClassShift)
                                  ? kMinClassShift
                                  : std::size_t(std::bit_width(total - 1));
    return shift - kMinClassShift;
}

class Arena {
public:
    // The common case inline: a block of a cached class from the thread's cache. Anything else (an
    // empty cache, a failure being injected, a larger block) takes the mutex out of line.
    void* allocate(std::size_t size, bool zero) {
        const std::size_t c = classFor(size);
        if (c < kCachedClasses) {
            ThreadCache& t = t_cache;
            BlockHeader* h = t.head[c];
            if (h != nullptr && !m_injecting.load(std::memory_order_relaxed)) {
                ORVITEX_UNPOISON(h, sizeof *h);
                t.head[c] = h->nextFree;
                --t.count[c];
                t.held.store(t.held.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                auto* data = makeLive(h, c, size);
                if (zero) std::memset(data, 0, size);
                return data;
            }
        }
        return allocateSlow(size, zero);
    }

    void* reallocate(void* block, std::size_t newSize) {
        if (!block) return allocate(newSize, true);
        std::lock_guard lock(m_mutex);
        BlockHeader* h = liveHeader(block);
        if (!h) return nullptr;
        if (injectedFailure()) {
            ORVITEX_POISON(h, sizeof *h);
            return nullptr;
        }
        std::size_t oldSize = h->requested;
        std::size_t capacity = classBytes(h->sizeClass) - sizeof(BlockHeader);
        if (newSize <= capacity && newSize >= capacity / 4) {
            auto* data = static_cast<std::uint8_t*>(block);
            h->requested = newSize;
            ORVITEX_POISON(h, sizeof *h);
            ORVITEX_UNPOISON(data, newSize);
            if (newSize > oldSize) std::memset(data + oldSize, 0, newSize - oldSize);
            ORVITEX_POISON(data + newSize, capacity - newSize);
            return block;
        }
        ORVITEX_POISON(h, sizeof *h);
        auto* fresh = static_cast<std::uint8_t*>(allocateLocked(newSize, false));
        if (!fresh) return nullptr;
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        if (newSize > oldSize) std::memset(fresh + oldSize, 0, newSize - oldSize);
        freeLocked(block);
        return fresh;
    }

    // No lock here and in blockSize: the caller owns the block, and only a live block's owner writes
    // its header.
    bool resizeInPlace(void* block, std::size_t newSize, bool tight) {
        if (!block) return false;
        BlockHeader* h = liveHeader(block);
        if (!h) return false;
        const std::size_t capacity = classBytes(h->sizeClass) - sizeof(BlockHeader);
        if (newSize > capacity || (tight && newSize < capacity / 4)) {
            ORVITEX_POISON(h, sizeof *h);
            return false;
        }
        auto* data = static_cast<std::uint8_t*>(block);
        h->requested = newSize;
        ORVITEX_POISON(h, sizeof *h);
        ORVITEX_UNPOISON(data, newSize);
        ORVITEX_POISON(data + newSize, capacity - newSize);
        return true;
    }

    void free(void* block) {
        if (!block) return;
        BlockHeader* h = liveHeader(block);
        if (!h) return;  // not ours, or freed already
        const std::size_t c = h->sizeClass;
        if (c < kCachedClasses) {
            ThreadCache& t = t_cache;
            if (t.registered && t.count[c] < kCacheLimit) {
                cache(t, h, c);
                return;
            }
        }
        freeSlow(h, block);
    }

    // Gives a thread's cached blocks back (its thread is ending) and forgets the cache.
    void release(ThreadCache& t) {
        if (!t.registered) return;
        for (std::size_t c = 0; c < kCachedClasses; ++c) drain(t, c, t.count[c]);
        std::lock_guard lock(m_mutex);
        for (ThreadCache** p = &m_caches; *p != nullptr; p = &(*p)->next) {
            if (*p == &t) {
                *p = t.next;
                break;
            }
        }
        t.registered = false;
    }

    std::size_t blockSize(const void* block, bool capacity) {
        if (!block) return 0;
        BlockHeader* h = liveHeader(block);
        if (!h) return 0;
        std::size_t n = capacity ? classBytes(h->sizeClass) - sizeof(BlockHeader) : h->requested;
        ORVITEX_POISON(h, sizeof *h);
        return n;
    }

    std::int64_t liveBlocks() {
        std::lock_guard lock(m_mutex);
        std::int64_t live = m_liveBlocks;
        for (const ThreadCache* t = m_caches; t != nullptr; t = t->next) live -= t->held.load(std::memory_order_relaxed);
        return live;
    }

    std::size_t retainedFree() {
        std::lock_guard lock(m_mutex);
        return m_retainedFree;
    }

    void injectFailure(int k, bool failAll) {
        std::lock_guard lock(m_mutex);
        m_failCountdown = k;
        m_failAll = failAll && k > 0;
        m_injecting.store(k > 0, std::memory_order_relaxed);
    }

private:
    [[gnu::noinline]] void* allocateSlow(std::size_t size, bool zero) {
        const std::size_t c = classFor(size);
        if (c < kCachedClasses && !m_injecting.load(std::memory_order_relaxed)) {
            ThreadCache& t = t_cache;
            if (t.count[c] == 0 && !refill(t, c)) return nullptr;
            return allocate(size, zero);
        }
        std::lock_guard lock(m_mutex);
        if (injectedFailure()) return nullptr;
        return allocateLocked(size, zero);
    }

    [[gnu::noinline]] void freeSlow(BlockHeader* h, void* block) {
        const std::size_t c = h->sizeClass;
        if (c < kCachedClasses) {
            ThreadCache& t = t_cache;
            if (!t.registered) {
                std::lock_guard lock(m_mutex);
                enroll(t);
            }
            if (t.count[c] >= kCacheLimit) drain(t, c, kCacheBatch);
            cache(t, h, c);
            return;
        }
        ORVITEX_POISON(h, sizeof *h);
        std::lock_guard lock(m_mutex);
        freeLocked(block);
    }

    // A live block of cached class c put in the thread's cache.
    static void cache(ThreadCache& t, BlockHeader* h, std::size_t c) {
        h->magic = kFreeMagic;
        h->nextFree = t.head[c];
        t.head[c] = h;
        ++t.count[c];
        t.held.store(t.held.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        ORVITEX_POISON(h, classBytes(c));
    }

    // The header of a block taken from a free list made live for `size` bytes; returns its data.
    static std::uint8_t* makeLive(BlockHeader* h, std::size_t c, std::size_t size) {
        h->magic = kLiveMagic;
        h->sizeClass = static_cast<std::uint32_t>(c);
        h->requested = size;
        ORVITEX_POISON(h, sizeof *h);
        auto* data = reinterpret_cast<std::uint8_t*>(h + 1);
        ORVITEX_UNPOISON(data, size);
        return data;
    }

    // Puts a thread's cache on the list the live count reads (under the mutex).
    void enroll(ThreadCache& t) {
        if (t.registered) return;
        t_owner.armed = true;  // makes the thread give the cache back when it ends
        t.registered = true;
        t.next = m_caches;
        m_caches = &t;
    }

    // Moves up to kCacheBatch free blocks of class c into an empty cache; false when there are none.
    bool refill(ThreadCache& t, std::size_t c) {
        std::lock_guard lock(m_mutex);
        enroll(t);
        std::uint32_t got = 0;
        for (; got < kCacheBatch; ++got) {
            BlockHeader* h = m_free[c];
            if (h) {
                ORVITEX_UNPOISON(h, sizeof *h);
                m_free[c] = h->nextFree;
            } else {
                h = reinterpret_cast<BlockHeader*>(carve(classBytes(c)));
                if (!h) break;
                ORVITEX_UNPOISON(h, sizeof *h);
                h->magic = kFreeMagic;
            }
            h->nextFree = t.head[c];
            t.head[c] = h;
            ORVITEX_POISON(h, sizeof *h);
        }
        t.count[c] += got;
        m_liveBlocks += got;
        t.held.store(t.held.load(std::memory_order_relaxed) + got, std::memory_order_relaxed);
        return got > 0;
    }

    // Moves n cached blocks of class c back to the shared list.
    void drain(ThreadCache& t, std::size_t c, std::uint32_t n) {
        if (n == 0) return;
        std::lock_guard lock(m_mutex);
        for (std::uint32_t i = 0; i < n; ++i) {
            BlockHeader* h = t.head[c];
            ORVITEX_UNPOISON(h, sizeof *h);
            t.head[c] = h->nextFree;
            h->nextFree = m_free[c];
            m_free[c] = h;
            ORVITEX_POISON(h, sizeof *h);
        }
        t.count[c] -= n;
        m_liveBlocks -= n;
        t.held.store(t.held.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
    }

    bool injectedFailure() {
        if (m_failCountdown <= 0) return false;
        if (--m_failCountdown > 0) return false;
        if (m_failAll) m_failCountdown = 1;
        return true;
    }

    bool reserve() {
        if (arena_detail::g_base.load(std::memory_order_relaxed)) return true;
        if (m_reserveFailed) return false;
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
        void* p = mmap(nullptr, kArenaReservedBytes, PROT_NONE, flags | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) {
            // MAP_32BIT looks only below 2 GB; try a few hints below 4 GB.
            for (std::uintptr_t hint : {std::uintptr_t{0x80000000u}, std::uintptr_t{0x40000000u},
                                        std::uintptr_t{0xB0000000u}, std::uintptr_t{0x10000000u}}) {
                p = mmap(reinterpret_cast<void*>(hint), kArenaReservedBytes, PROT_NONE, flags, -1, 0);
                if (p == MAP_FAILED) continue;
                if (reinterpret_cast<std::uintptr_t>(p) + kArenaReservedBytes <= 0x100000000ull) break;
                munmap(p, kArenaReservedBytes);
                p = MAP_FAILED;
            }
        }
        if (p == MAP_FAILED) {
            m_reserveFailed = true;
            return false;
        }
        arena_detail::g_base.store(reinterpret_cast<std::uintptr_t>(p), std::memory_order_release);
        return true;
    }

    // Carves `bytes` never-used (so zero) bytes from the top of the arena, committing pages as needed.
    std::uint8_t* carve(std::size_t bytes) {
        if (!reserve()) return nullptr;
        auto* base = reinterpret_cast<std::uint8_t*>(arena_detail::g_base.load(std::memory_order_relaxed));
        if (bytes > kArenaReservedBytes - m_top) return nullptr;
        std::size_t committed = arena_detail::g_committed.load(std::memory_order_relaxed);
        if (m_top + bytes > committed) {
            std::size_t want = (m_top + bytes + kCommitStep - 1) / kCommitStep * kCommitStep;
            want = std::min(want, kArenaReservedBytes);
            if (mprotect(base + committed, want - committed, PROT_READ | PROT_WRITE) != 0) return nullptr;
            ORVITEX_POISON(base + committed, want - committed);
            arena_detail::g_committed.store(want, std::memory_order_release);
        }
        std::uint8_t* p = base + m_top;
        m_top += bytes;
        return p;
    }

    void* allocateLocked(std::size_t size, bool zero) {
        const std::size_t c = classFor(size);
        if (c >= kClassCount) return nullptr;
        BlockHeader* h = m_free[c];
        bool fresh = false;
        if (h) {
            ORVITEX_UNPOISON(h, sizeof *h);
            m_free[c] = h->nextFree;
            if (h->magic == kFreeHeldMagic) m_retainedFree -= classBytes(c);
        } else {
            h = reinterpret_cast<BlockHeader*>(carve(classBytes(c)));
            if (!h) return nullptr;
            ORVITEX_UNPOISON(h, sizeof *h);
            fresh = true;
        }
        auto* data = makeLive(h, c, size);
        if (zero && !fresh) std::memset(data, 0, size);
        ++m_liveBlocks;
        return data;
    }

    // The header of a live block, unpoisoned (the caller poisons it again); null for anything else.
    BlockHeader* liveHeader(const void* block) {
        if (reinterpret_cast<std::uintptr_t>(block) % kArenaAlignment != 0) return nullptr;
        auto* h = reinterpret_cast<BlockHeader*>(const_cast<void*>(block)) - 1;
        if (!inArena(h, sizeof *h)) return nullptr;
        ORVITEX_UNPOISON(h, sizeof *h);
        if (h->magic != kLiveMagic || h->sizeClass >= kClassCount) {
            ORVITEX_POISON(h, sizeof *h);
            return nullptr;
        }
        return h;
    }

    void freeLocked(void* block) {
        BlockHeader* h = liveHeader(block);
        if (!h) return;  // not ours, or freed already
        std::size_t c = h->sizeClass;
        std::size_t bytes = classBytes(c);
        const bool large = bytes >= kArenaLargeBlock;
        h->magic = large ? kFreeHeldMagic : kFreeMagic;
        h->nextFree = m_free[c];
        m_free[c] = h;
        ORVITEX_POISON(h, bytes);
        --m_liveBlocks;
        if (large) {
            m_retainedFree += bytes;
            if (m_retainedFree > kArenaRetainedFreeLimit) releasePages();
        }
    }

    // Gives the pages of free large blocks back, largest first, until half the limit remains held.
    void releasePages() {
        for (std::size_t c = kClassCount; c-- > 0 && classBytes(c) >= kArenaLargeBlock;) {
            for (BlockHeader* h = m_free[c]; h != nullptr && m_retainedFree > kArenaRetainedFreeLimit / 2;) {
                ORVITEX_UNPOISON(h, sizeof *h);
                BlockHeader* next = h->nextFree;
                if (h->magic == kFreeHeldMagic) {
                    // Whole pages after the header; they read as zero when the block is taken again.
                    const std::size_t bytes = classBytes(c);
                    auto first = (reinterpret_cast<std::uintptr_t>(h + 1) + kPageSize - 1) / kPageSize * kPageSize;
                    auto last = (reinterpret_cast<std::uintptr_t>(h) + bytes) / kPageSize * kPageSize;
                    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
                    h->magic = kFreeMagic;
                    m_retainedFree -= bytes;
                }
                ORVITEX_POISON(h, sizeof *h);
                h = next;
            }
        }
    }

    std::mutex m_mutex;
    std::size_t m_top = 0;
    bool m_reserveFailed = false;
    std::array<BlockHeader*, kClassCount> m_free{};
    std::size_t m_retainedFree = 0;
    std::int64_t m_liveBlocks = 0;  // handed out by the shared lists, thread caches' blocks included
    ThreadCache* m_caches = nullptr;
    int m_failCountdown = 0;
    bool m_failAll = false;
    // Set while a failure is injected: every allocation then takes the counted path.
    std::atomic<bool> m_injecting{false};
};

// Never destroyed: threads still running at process exit may use engine memory.
Arena& arena() {
    static Arena* instance = new Arena();
    return *instance;
}

CacheOwner::~CacheOwner() { arena().release(t_cache); }

}  // namespace

void* arenaAllocate(std::size_t size) { return arena().allocate(size, true); }
void* arenaAllocateUninitialised(std::size_t size) { return arena().allocate(size, false); }
void* arenaReallocate(void* block, std::size_t newSize) { return arena().reallocate(block, newSize); }
void arenaFree(void* block) { arena().free(block); }
std::size_t arenaBlockSize(const void* block) { return arena().blockSize(block, false); }
std::size_t arenaBlockCapacity(const void* block) { return arena().blockSize(block, true); }
bool arenaResizeInPlace(void* block, std::size_t newSize, bool tight) {
    return arena().resizeInPlace(block, newSize, tight);
}
std::int64_t arenaLiveBlocks() { return arena().liveBlocks(); }
std::size_t arenaRetainedFreeBytes() { return arena().retainedFree(); }
void arenaInjectFailure(int k, bool failAll) { arena().injectFailure(k, failAll); }

}  // namespace orvitex
