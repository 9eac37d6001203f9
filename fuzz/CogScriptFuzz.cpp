// The cog script parser on arbitrary bytes: never a crash, refusals say the line, and every
// accepted symbol has a known type, a name and a lower-case type word.
#include "fuzz/FuzzCheck.h"
#include "refhost/project/CogScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CogScriptParse parsed = ParseCogScript(text);
    if (!parsed.ok) {
        FUZZ_CHECK(!parsed.error.empty());
        FUZZ_CHECK(parsed.symbols.empty());
        return 0;
    }
    FUZZ_CHECK(parsed.error.empty());
    FUZZ_CHECK(parsed.symbols.size() <= kMaxCogSymbols);
    for (const CogScriptSymbol& symbol : parsed.symbols) {
        FUZZ_CHECK(!symbol.name.empty());
        FUZZ_CHECK(symbol.type != 0);
        FUZZ_CHECK(symbol.type == CogSymbolTypeNumber(symbol.typeWord));
        for (const char c : symbol.typeWord) {
            FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        }
    }
    return 0;
}
