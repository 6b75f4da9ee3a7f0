// Statement lines before the statement compiler exists: each is a syntax error, so only listing
// lines compile.
#include "asm/asm_errors.h"
#include "asm/statement_handler.h"

namespace orvitex::assembler {

namespace {

class ListingOnly final : public StatementHandler {
public:
    int32_t compileStatement(std::u16string_view) override { return kErrSyntax; }
    int32_t finish(int32_t result) override { return result; }
};

}  // namespace

std::unique_ptr<StatementHandler> newStatementHandler(ScriptAssembler&) { return std::make_unique<ListingOnly>(); }

}  // namespace orvitex::assembler
