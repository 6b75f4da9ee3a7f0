// Helpers of the VM tests: contexts that clean up, readable values, and both interpreters.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "image_builder.h"
#include "vm/context.h"
#include "vm/context_factory.h"

namespace orvitex::vm::testing {

// A readable value: type and 8 value bytes, or a text for strings.
struct V {
    int16_t type = VtEmpty;
    uint64_t bits = 0;
    std::u16string text;

    // Integer kinds and floats use bytes 0-3 only; what bytes 4-7 hold is not part of the value.
    bool operator==(const V& o) const {
        if (type != o.type) return false;
        if (type == VtString) return text == o.text;
        if ((type >= VtByte && type <= VtInteger) || type == VtFloat) return uint32_t(bits) == uint32_t(o.bits);
        return bits == o.bits;
    }
};
inline V I(int32_t v, int16_t type = VtInteger) { return {type, uint64_t(uint32_t(v)), {}}; }
inline V Cur(int64_t scaled) { return {VtCurrency, uint64_t(scaled), {}}; }
inline V D(double d) {
    V v{VtDouble, 0, {}};
    std::memcpy(&v.bits, &d, 8);
    return v;
}
inline V F(float f) {
    V v{VtFloat, 0, {}};
    std::memcpy(&v.bits, &f, 4);
    return v;
}
inline V S(std::u16string text) { return {VtString, 0, std::move(text)}; }
inline V E() { return {}; }

inline void PrintTo(const V& v, std::ostream* os) {
    *os << "{type " << v.type << ", ";
    if (v.type == VtString) *os << '"' << utf16ToUtf8(v.text) << '"';
    else *os << "bits " << v.bits;
    *os << '}';
}

inline V fromRecord(const ValueRecord& r) {
    V v;
    v.type = recordType(&r);
    if (v.type == VtString) v.text = std::u16string(sysStringView(recordString(&r)));
    else std::memcpy(&v.bits, r.value, 8);
    return v;
}

// A record the caller must release (strings are engine strings).
inline ValueRecord toRecord(const V& v) {
    ValueRecord r{};
    if (v.type == VtString) {
        if (!v.text.empty()) setRecordString(&r, allocSysStringCopy(v.text.data(), int32_t(v.text.size())));
    } else {
        std::memcpy(r.value, &v.bits, 8);
    }
    setRecordType(&r, v.type);
    return r;
}

inline std::vector<V> stackOf(const Context& c) {
    std::vector<V> out;
    for (const ValueRecord* r = c.valueTop - c.valueCount; r < c.valueTop; ++r) out.push_back(fromRecord(*r));
    return out;
}

// A context destroyed at the end of the scope.
class ContextHandle {
public:
    explicit ContextHandle(Interpreter interpreter = Interpreter::Fast) : m_context(createContext()) {
        asContext(m_context)->interpreter = interpreter;
    }
    ~ContextHandle() {
        if (m_context != nullptr) {
            EXPECT_EQ(destroyContext(*asContext(m_context)), 0);
        }
    }
    ContextHandle(const ContextHandle&) = delete;
    ContextHandle& operator=(const ContextHandle&) = delete;

    Context& operator*() const { return *asContext(m_context); }
    Context* operator->() const { return asContext(m_context); }
    ExecutionContext* raw() const { return m_context; }
    const ExecutionContextMethods& m() const { return *m_context->methods; }

    int32_t load(const std::vector<uint8_t>& image) const {
        return m_context->methods->LoadObjectFromMemory(m_context, image.data(), int32_t(image.size()));
    }
    // Runs from the code start with the values pushed first.
    int32_t run(const std::vector<V>& arguments = {}) const {
        std::vector<ValueRecord> records;
        for (const V& v : arguments) records.push_back(toRecord(v));
        const int32_t rc = m_context->methods->Execute(m_context, 0, records.empty() ? nullptr : records.data(),
                                                        int32_t(records.size()), nullptr);
        for (ValueRecord& r : records) releaseValue(&r);
        return rc;
    }

private:
    ExecutionContext* m_context;
};

inline const char* interpreterName(const ::testing::TestParamInfo<Interpreter>& info) {
    return info.param == Interpreter::Fast ? "Fast" : "Reference";
}

}  // namespace orvitex::vm::testing
