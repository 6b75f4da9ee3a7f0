// Result codes that the assembler, linker and compile driver return.
#pragma once

#include <cstdint>

#include "orvitex.h"

namespace orvitex::assembler {

// Zero is the only success value, so callers can write `if (int32_t r = step()) return r;` and
// pass any nonzero code straight up.
inline constexpr int32_t kOk = 0;
// Each code has the same value as the engine-wide code of the same name in orvitex.h, so an
// assembler result needs no conversion before it reaches a caller of the engine.
inline constexpr int32_t kErrOutOfMemory = ErrOutOfMemory;
inline constexpr int32_t kErrInvalidArgument = ErrInvalidArgument;
inline constexpr int32_t kErrUnknownFunction = ErrUnknownFunction;
inline constexpr int32_t kErrFileNotFound = ErrFileNotFound;
inline constexpr int32_t kErrBadMagic = ErrBadMagic;
inline constexpr int32_t kErrUnsupportedEncoding = ErrUnsupportedEncoding;
inline constexpr int32_t kErrOpenFile = ErrOpenFile;
inline constexpr int32_t kErrShortRead = ErrShortRead;
// This is also the default result of assembleDeclaration and the answer to a wrong operand count,
// such as a var line with a single operand.
inline constexpr int32_t kErrSyntax = ErrSyntax;
// Returned when a resolved include path already appears in the list of files included so far in
// this compile.
inline constexpr int32_t kErrAlreadyIncluded = ErrAlreadyIncluded;
inline constexpr int32_t kErrVarWithoutNames = ErrVarWithoutNames;
inline constexpr int32_t kErrUnknownType = ErrUnknownType;
inline constexpr int32_t kErrWrongKind = ErrWrongKind;
inline constexpr int32_t kErrTypeRedeclared = ErrTypeRedeclared;
inline constexpr int32_t kErrUnknownVariable = ErrUnknownVariable;
inline constexpr int32_t kErrInvalidIdentifier = ErrInvalidIdentifier;
inline constexpr int32_t kErrAlreadyDefined = ErrAlreadyDefined;
inline constexpr int32_t kErrKeywordAsName = ErrKeywordAsName;
inline constexpr int32_t kErrUndefinedLabel = ErrUndefinedLabel;
inline constexpr int32_t kErrInvalidValue = ErrInvalidValue;
inline constexpr int32_t kErrBadFunctionDeclaration = ErrBadFunctionDeclaration;
inline constexpr int32_t kErrEndFunctionOutside = ErrEndFunctionOutside;
inline constexpr int32_t kErrFunctionOpenAtEnd = ErrFunctionOpenAtEnd;
inline constexpr int32_t kErrNestedFunction = ErrNestedFunction;
inline constexpr int32_t kErrStringExpected = ErrStringExpected;
inline constexpr int32_t kErrLinkAfterCode = ErrLinkAfterCode;
// assembleEquate returns this when an unquoted equate value does not parse as a number.
inline constexpr int32_t kErrConstantName = ErrConstantName;
inline constexpr int32_t kErrUnknownConstant = ErrUnknownConstant;
inline constexpr int32_t kErrLabelTwice = ErrLabelTwice;
// A definition disagrees with an earlier declareFunction in its result type, argument count or one
// parameter type.
inline constexpr int32_t kErrDeclarationMismatch = ErrDeclarationMismatch;
inline constexpr int32_t kErrNotPointer = ErrNotPointer;
inline constexpr int32_t kErrLinkIncompatible = ErrLinkIncompatible;
inline constexpr int32_t kErrJumpTarget = ErrJumpTarget;

}  // namespace orvitex::assembler
