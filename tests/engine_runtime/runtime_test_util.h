// Value records for the run-time tests: builders, readers and an owner that frees strings.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/engine_string.h"
#include "core/value.h"
#include "orvitex.h"

namespace orvitex::test {

inline ValueRecord typed(std::int32_t type) {
    ValueRecord r;
    std::memset(&r, 0, sizeof r);
    setRecordType(&r, type);
    return r;
}
inline ValueRecord intOf(std::int32_t v, std::int32_t type = VtInteger) {
    ValueRecord r = typed(type);
    setRecordInt(&r, v);
    return r;
}
inline ValueRecord currencyOf(std::int64_t scaled) {
    ValueRecord r = typed(VtCurrency);
    setRecordInt64(&r, scaled);
    return r;
}
inline ValueRecord floatOf(float v) {
    ValueRecord r = typed(VtFloat);
    setRecordFloat(&r, v);
    return r;
}
inline ValueRecord doubleOf(double v) {
    ValueRecord r = typed(VtDouble);
    setRecordDouble(&r, v);
    return r;
}
// A string record owning a new engine string; the empty text gives the null string.
inline ValueRecord stringOf(std::u16string_view text) {
    ValueRecord r = typed(VtString);
    if (!text.empty()) setRecordString(&r, allocSysStringCopy(text.data(), std::int32_t(text.size())));
    return r;
}
inline std::u16string textOf(const ValueRecord& r) { return std::u16string(sysStringView(recordString(&r))); }

// Consecutive records of one call; frees their strings at the end.
class RecordList {
public:
    RecordList(std::initializer_list<ValueRecord> records) : m_records(records) {}
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() {
        for (ValueRecord& r : m_records) releaseValue(&r);
    }
    ValueRecord* data() { return m_records.data(); }
    std::int32_t size() const { return std::int32_t(m_records.size()); }
    ValueRecord& operator[](std::size_t i) { return m_records[i]; }

private:
    std::vector<ValueRecord> m_records;
};

}  // namespace orvitex::test
