// Level file reading on arbitrary bytes: never a crash, a refusal always names its fault and
// keeps nothing, and whatever is accepted writes back to a text that reads the same.
#include "fuzz/FuzzCheck.h"
#include "refhost/levelfile/LevelFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LevelLoadResult loaded = ParseLevel(text);
    if (!loaded.ok) {
        FUZZ_CHECK(!loaded.error.empty());
        FUZZ_CHECK(!loaded.errors.empty() && loaded.errors.front() == loaded.error);
        FUZZ_CHECK(loaded.level.sectors.empty() && loaded.level.lights.empty() &&
                   loaded.level.cogs.empty());
        return 0;
    }
    FUZZ_CHECK(loaded.error.empty());
    const std::string written = WriteLevel(loaded.level);
    const LevelLoadResult again = ParseLevel(written);
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.level.sectors.size() == loaded.level.sectors.size());
    FUZZ_CHECK(WriteLevel(again.level) == written);
    return 0;
}
