// The guard every export runs in: nothing thrown crosses the C interface.
#pragma once

#include <cstdint>
#include <new>

#include "orvitex.h"

namespace orvitex {

// Runs body; std::bad_alloc becomes ErrOutOfMemory and any other exception `onOther`.
template <typename Body>
std::int32_t guardedCall(Body&& body, std::int32_t onOther = ErrOutOfMemory) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    } catch (...) {
        return onOther;
    }
}

// For exports whose result is not a code: `fallback` on any exception.
template <typename T, typename Body>
T guardedValue(T fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace orvitex
