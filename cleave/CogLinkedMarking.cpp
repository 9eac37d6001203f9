/*
 * Turns script symbol values into surface flags. MarkCogLinkedSurfaces walks the symbols of every
 * script, ParseSymbolInteger reads the number from a surface symbol's text, and LocateSurface
 * turns that level-wide number into a sector and local index. A symbol that names no readable
 * surface is passed over and the walk goes on.
 */
#include "cleave/CogLinkedMarking.h"

#include "host/HostMessage.h"

#include <limits>

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Finds the sector and local index of a level-wide surface number: sectors in order, surfaces in
// order within each. False when the number lies beyond the last surface.
bool LocateSurface(IHostLevel& level, std::int64_t number, int& sector, int& surface) {
    // The number must not be negative. With 4, 0 and 6 surfaces in three sectors, number 5 passes
    // the first four and becomes surface 1 of the third sector. On false the outputs are left
    // untouched.
    const int sectorCount = level.GetSectorCount();
    std::int64_t first = 0;
    for (int s = 0; s < sectorCount; ++s) {
        const int count = level.GetSurfaceCount(s);
        if (count > 0 && number < first + count) {
            sector = s;
            surface = int(number - first);
            return true;
        }
        first += count > 0 ? count : 0;
    }
    return false;
}

} // namespace

std::int64_t ParseSymbolInteger(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    const char16_t* p = text;
    while (IsBlank(*p)) {
        ++p;
    }
    bool bNegative = false;
    if (*p == u'+' || *p == u'-') {
        bNegative = *p == u'-';
        ++p;
    }
    // Saturates well beyond any surface count, so an overlong number matches nothing.
    constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 16;
    std::int64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        // Below the cap, value * 10 + 9 stays under 10/16 of the largest 64-bit value, so neither
        // this step nor the negation can overflow. Further digits are read but no longer change
        // the value.
        if (value < kCap) {
            value = value * 10 + (*p - u'0');
        }
    }
    return bNegative ? -value : value;
}

void MarkCogLinkedSurfaces(IHostEditor& host) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    int marked = 0;
    const int cogCount = level->GetCogCount();
    for (int g = 0; g < cogCount; ++g) {
        const int symbolCount = level->GetCogSymbolCount(g);
        for (int k = 0; k < symbolCount; ++k) {
            if (level->GetCogSymbolType(g, k) != kHostCogSymbol_Surface) {
                continue;
            }
            const char16_t* value = level->GetCogSymbolValue(g, k);
            // A null text would parse as 0, which is the number of the level's first surface, so
            // it must be dropped here.
            if (value == nullptr) {
                continue;
            }
            const std::int64_t number = ParseSymbolInteger(value);
            int sector = -1;
            int surface = -1;
            if (number < 0 || !LocateSurface(*level, number, sector, surface)) {
                continue;
            }
            HostSurfaceRecord record{};
            if (level->GetSurface(sector, surface, &record, HostMask::kSurfaceFlags) < 0) {
                continue;
            }
            record.surfaceFlags |= kHostSurface_CogLinked;
            level->SetSurface(sector, surface, &record, HostMask::kSurfaceFlags);
            ++marked;
        }
    }
    if (marked > 0) {
        PostHostMessage(host, kHostMessage_Info, "Set CogLinked flag on %d surfaces.", marked);
    }
}
