// The descriptors of the standard run time, in registration order.
#include "runtime/standard_functions.h"

#include <array>

namespace orvitex::runtime {
namespace {

// Each descriptor below uses the type whose count matches its parameter count: one, two or three.
ORVITEX_DESCRIPTOR_TYPE(OneArgument, 1);
ORVITEX_DESCRIPTOR_TYPE(TwoArguments, 2);
ORVITEX_DESCRIPTOR_TYPE(ThreeArguments, 3);

// Asc, Len and Val share runtimeAscLenVal, and Lcase, Trim and Ucase share runtimeCaseTrim. The
// shared handler chooses its function by the id in the descriptor.
const OneArgument kAsc = {IdAsc, runtimeAscLenVal, VtInteger, 1, {VtString}};
const OneArgument kChr = {IdChr, runtimeChr, VtString, 1, {VtInteger}};
const OneArgument kInt = {IdInt, runtimeInt, VtInteger, 1, {VtDouble}};
const OneArgument kLcase = {IdLcase, runtimeCaseTrim, VtString, 1, {VtString}};
const TwoArguments kLeft = {IdLeft, runtimeLeftRight, VtString, 2, {VtString, VtInteger}};
const OneArgument kLen = {IdLen, runtimeAscLenVal, VtInteger, 1, {VtString}};
const ThreeArguments kMid = {IdMid, runtimeMid, VtString, 3, {VtString, VtInteger, VtInteger}};
const TwoArguments kRight = {IdRight, runtimeLeftRight, VtString, 2, {VtString, VtInteger}};
// SizeOf takes an integer because its argument is a type code.
const OneArgument kSizeOf = {IdSizeOf, runtimeSizeOf, VtInteger, 1, {VtInteger}};
const OneArgument kSpace = {IdSpace, runtimeSpace, VtString, 1, {VtInteger}};
const OneArgument kStr = {IdStr, runtimeStr, VtString, 1, {VtInteger}};
const TwoArguments kStrD = {IdStrD, runtimeStrD, VtString, 2, {VtDouble, VtInteger}};
const OneArgument kTrim = {IdTrim, runtimeCaseTrim, VtString, 1, {VtString}};
const OneArgument kUcase = {IdUcase, runtimeCaseTrim, VtString, 1, {VtString}};
const OneArgument kVal = {IdVal, runtimeAscLenVal, VtInteger, 1, {VtString}};
const OneArgument kValC = {IdValC, runtimeValC, VtCurrency, 1, {VtString}};
const OneArgument kValD = {IdValD, runtimeValD, VtDouble, 1, {VtString}};
const OneArgument kValF = {IdValF, runtimeValF, VtFloat, 1, {VtString}};

// The table keeps every descriptor through the common RuntimeFunctionDescriptor pointer type,
// whatever size its parameter array has.
template <typename Descriptor>
const RuntimeFunctionDescriptor* asDescriptor(const Descriptor& d) {
    return reinterpret_cast<const RuntimeFunctionDescriptor*>(&d);
}

}  // namespace

std::span<const StandardRuntimeEntry> standardFunctions() {
    // Built on first use: registration at library load may run before other static data is set up.
    static const std::array<StandardRuntimeEntry, 18> table = {{
        {u"Asc", asDescriptor(kAsc)},       {u"Chr", asDescriptor(kChr)},     {u"Int", asDescriptor(kInt)},
        {u"Lcase", asDescriptor(kLcase)},   {u"Left", asDescriptor(kLeft)},   {u"Len", asDescriptor(kLen)},
        {u"Mid", asDescriptor(kMid)},       {u"Right", asDescriptor(kRight)}, {u"SizeOf", asDescriptor(kSizeOf)},
        {u"Space", asDescriptor(kSpace)},   {u"Str", asDescriptor(kStr)},     {u"StrD", asDescriptor(kStrD)},
        {u"Trim", asDescriptor(kTrim)},     {u"Ucase", asDescriptor(kUcase)}, {u"Val", asDescriptor(kVal)},
        {u"ValC", asDescriptor(kValC)},     {u"ValD", asDescriptor(kValD)},   {u"ValF", asDescriptor(kValF)},
    }};
    // The span views the function-local static table. The names are in the same order as the
    // StandardId values.
    return table;
}

}  // namespace orvitex::runtime
