#pragma once
// What the per-light cleave needs: the host, the open level, the bake flags of this run and
// where it reports the sectors its beams start from.

#include "cleave/CleaveProgress.h"
#include "host/HostEditor.h"

#include <cstdint>
#include <vector>

struct CleaveContext {
    IHostEditor* host = nullptr;
    IHostLevel* level = nullptr;
    std::uint32_t nBakeFlags = 0;       // ELightBakeFlags
    CleaveProgress* progress = nullptr; // null: the cleave reports nothing and never stops early
};

// Sector scope bits: bit (s % 32) of word (s / 32). A sector beyond the words is not selected.
inline bool IsSectorInMask(const std::vector<std::uint32_t>& mask, int sector) {
    if (sector < 0 || std::size_t(sector) / 32 >= mask.size()) {
        return false;
    }
    return (mask[std::size_t(sector) / 32] >> (sector % 32)) & 1u;
}
