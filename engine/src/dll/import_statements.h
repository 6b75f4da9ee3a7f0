// The statements of DLL import blocks and import files, over a line that the statement compiler has
// already lexed into its token table. Each returns 0 or an Err code. The statement dispatch calls them:
// "DyLibImport" / "DyLibImportC", every line inside such a block, "EndDyLibImport", "CreateImportFile"
// (and again, with write set, when a compilation ends without error and without an open block), "Import".
#pragma once

#include <cstdint>

#include "dll/import_binding.h"

namespace orvitex::dll {

// "DyLibImport text" (convention 0, stdcall) and "DyLibImportC text" (1, cdecl): opens the block. The
// block keeps the library name as written; it is opened by that name.
std::int32_t compileDyLibImport(StatementCompiler& compiler, std::int32_t convention);

// "Name(p As type, ...) [As empty|integer] [Alias "exported"]" inside the block: assembles the function's
// "!declarefunction" line and makes the new entry a DLL function of the block's library. Takes every line
// of the block: its "EndDyLibImport", whose case the lexer kept, goes on to compileEndDyLibImport.
std::int32_t compileDllDeclaration(StatementCompiler& compiler, LabelMap& labels);

// "EndDyLibImport": closes the innermost block, which must be a DyLibImport block.
std::int32_t compileEndDyLibImport(StatementCompiler& compiler);

// Without write, "CreateImportFile text" records the path (a later one replaces it). With write, the
// file is written from the whole compilation; nothing happens when no path was recorded.
std::int32_t compileCreateImportFile(StatementCompiler& compiler, const LabelMap& labels, bool write);

// "Import text": the file's constants and functions become known to the lines after it.
std::int32_t compileImport(StatementCompiler& compiler, LabelMap& labels);

}  // namespace orvitex::dll
