// Colormap and material files of arbitrary bytes, read through the reference host's file
// operations. The first input byte picks the kind (even: colormap, odd: material); the rest is
// the file. Never a crash, no file left open, a malformed file reported at error level every
// time it is looked up, and a well-formed one giving exactly what the layout says.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzProject.h"
#include "refhost/host/RefHost.h"
#include "scene/ResourceCaches.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

std::int32_t Int32At(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return static_cast<std::int32_t>(v);
}

// The palette index a well-formed material gives, or nothing for a malformed one.
std::optional<std::int32_t> ExpectedMaterialIndex(const std::uint8_t* file, std::size_t size) {
    if (size < 76 || std::memcmp(file, "MAT ", 4) != 0 || Int32At(file + 4) != 50) {
        return std::nullopt;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(Int32At(file + 12));
    std::size_t at = 76;
    std::int32_t index = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (size - at < 24) {
            return std::nullopt;
        }
        const std::int32_t type = Int32At(file + at);
        index = Int32At(file + at + 4);
        at += 24;
        if ((type & 0x8) != 0) {
            if (size - at < 16) {
                return std::nullopt;
            }
            at += 16;
        }
    }
    return index;
}

bool WellFormedColormap(const std::uint8_t* file, std::size_t size) {
    return size >= 64 + kColormapDataBytes && std::memcmp(file, "CMP ", 4) == 0 &&
           Int32At(file + 4) >= 30;
}

std::size_t ErrorCount(const RefHost& host) {
    std::size_t n = 0;
    for (const HostMessageEntry& m : host.Messages()) {
        n += m.level == kHostMessage_Error ? 1 : 0;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool colormap = (data[0] & 1) == 0;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;
    Project().Write(colormap ? "cmp/fuzz.cmp" : "mat/fuzz.mat", file, fileSize);

    RefHost host(RefLevel{}, Project().Root());
    CResourceCaches caches;
    if (colormap) {
        const bool good = WellFormedColormap(file, fileSize);
        for (int lookup = 1; lookup <= 2; ++lookup) {
            const std::uint8_t* block = caches.LoadColormap(host, u"fuzz.cmp");
            FUZZ_CHECK(host.OpenFileCount() == 0);
            FUZZ_CHECK((block != nullptr) == good);
            FUZZ_CHECK(ErrorCount(host) == (good ? 0u : static_cast<std::size_t>(lookup)));
            if (good) {
                FUZZ_CHECK(std::memcmp(block, file + 64, kColormapDataBytes) == 0);
            }
        }
        FUZZ_CHECK(caches.ColormapEntryCount() == (good ? 1u : 0u));
    } else {
        const std::optional<std::int32_t> expected = ExpectedMaterialIndex(file, fileSize);
        for (int lookup = 1; lookup <= 2; ++lookup) {
            const std::int32_t index = caches.GetMaterialColorIndex(host, u"fuzz.mat");
            FUZZ_CHECK(host.OpenFileCount() == 0);
            FUZZ_CHECK(index == expected.value_or(0));
            FUZZ_CHECK(ErrorCount(host) == (expected ? 0u : static_cast<std::size_t>(lookup)));
        }
        FUZZ_CHECK(caches.MaterialEntryCount() == (expected ? 1u : 0u));
    }
    return 0;
}
