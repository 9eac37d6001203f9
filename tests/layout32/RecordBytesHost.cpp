/*
 * Translates between the plug-in's record pointers and the reference host's typed records, one
 * field at a time. A read checks that the caller's bytes are zero, lets the inner host fill a
 * local record, then copies its fields out to fixed offsets. A write goes the other way: fields
 * are picked from their offsets into a local record, which is handed to the inner host with the
 * caller's mask. Both directions count the call, and breaches are added to a list instead of
 * stopping the call.
 */
#include "tests/layout32/RecordBytesHost.h"

#include <array>
#include <cstdint>
#include <cstring>

// The string pointers fill four bytes: a surface's material lies at 20 and its geometry mode at
// 24. An eight-byte pointer would run over the next field.
static_assert(sizeof(void*) == 4, "the host's record tables are laid out for 32-bit pointers");

namespace {

// Sizes of the records in the host's tables.
constexpr unsigned kHeaderBytes = 160;
constexpr unsigned kSectorBytes = 52;
constexpr unsigned kSurfaceBytes = 52;
constexpr unsigned kLightBytes = 72;

// The type of the value decides how many bytes are written, so it must match the field's width in
// the table. The copy goes through memcpy because offsets such as 36 for a double are not
// multiples of eight.
template <class T>
void Put(void* record, unsigned offset, const T& value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// The counterpart of Put. The caller must name T, since nothing in the arguments tells the field's
// width.
template <class T>
T Take(const void* record, unsigned offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

bool AllZero(const void* record, unsigned offset, unsigned bytes) {
    const auto* p = static_cast<const unsigned char*>(record) + offset;
    for (unsigned i = 0; i < bytes; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// Covers the whole record, including gaps that are not filled later, such as bytes 4 to 7 of a
// sector. It must run before the first Put, which would overwrite the evidence.
void RecordBytesHost::ExpectZeroed(const void* record, unsigned bytes, const char* call) {
    if (!AllZero(record, 0, bytes)) {
        faults_.push_back(std::string(call) + ": the record was not zeroed before the read");
    }
}

// --- records, at the offsets of the tables -------------------------------------------------

int RecordBytesHost::GetLevelHeader(HostLevelHeader* header, std::uint32_t mask) {
    ExpectZeroed(header, kHeaderBytes, "GetLevelHeader");
    ++counts_.headerReads;
    // Starts at zero, so a field the inner host leaves alone reaches the caller as zero.
    HostLevelHeader filled{};
    const int result = inner_.GetLevelHeader(&filled, mask);
    // The colormap is the one header field passed on. The other 156 bytes stay as the caller left
    // them.
    Put(header, 156, filled.masterColormap);
    return result;
}

int RecordBytesHost::GetSector(int sector, HostSectorRecord* record, std::uint32_t mask) {
    ExpectZeroed(record, kSectorBytes, "GetSector");
    ++counts_.sectorReads;
    HostSectorRecord filled{};
    const int result = inner_.GetSector(sector, &filled, mask);
    // The four fields are written whatever the mask says, and also when the inner read returns a
    // failure. The layer takes bytes 48 to 51, the end of the 52-byte record.
    Put(record, 0, filled.flags);
    Put(record, 8, filled.light);
    Put(record, 20, filled.colormap);
    Put(record, 48, filled.layer);
    return result;
}

// Reads the four fields regardless of the mask and leaves it to the inner host to apply the mask.
// The offsets must stay the same as in GetSector.
void RecordBytesHost::SetSector(int sector, const HostSectorRecord* record, std::uint32_t mask) {
    ++counts_.sectorWrites;
    HostSectorRecord taken{};
    taken.flags = Take<std::uint32_t>(record, 0);
    taken.light = Take<double>(record, 8);
    taken.colormap = Take<const char16_t*>(record, 20);
    taken.layer = Take<std::int32_t>(record, 48);
    inner_.SetSector(sector, &taken, mask);
}

int RecordBytesHost::GetSurface(int sector, int surface, HostSurfaceRecord* record,
                                std::uint32_t mask) {
    ExpectZeroed(record, kSurfaceBytes, "GetSurface");
    ++counts_.surfaceReads;
    HostSurfaceRecord filled{};
    const int result = inner_.GetSurface(sector, surface, &filled, mask);
    Put(record, 0, filled.adjoinSector);
    Put(record, 4, filled.adjoinSurface);
    Put(record, 8, filled.adjoinFlags);
    Put(record, 12, filled.surfaceFlags);
    Put(record, 16, filled.faceFlags);
    Put(record, 20, filled.material);
    Put(record, 24, filled.geometryMode);
    Put(record, 28, filled.lightingMode);
    // A double over bytes 36 to 43. Bytes 32 to 35, after the lighting mode, are not written.
    Put(record, 36, filled.extraLight);
    return result;
}

void RecordBytesHost::SetSurface(int sector, int surface, const HostSurfaceRecord* record,
                                 std::uint32_t mask) {
    ++counts_.surfaceWrites;
    HostSurfaceRecord taken{};
    taken.adjoinSector = Take<std::int32_t>(record, 0);
    taken.adjoinSurface = Take<std::int32_t>(record, 4);
    taken.adjoinFlags = Take<std::uint32_t>(record, 8);
    taken.surfaceFlags = Take<std::uint32_t>(record, 12);
    taken.faceFlags = Take<std::uint32_t>(record, 16);
    taken.material = Take<const char16_t*>(record, 20);
    taken.geometryMode = Take<std::int32_t>(record, 24);
    taken.lightingMode = Take<std::int32_t>(record, 28);
    taken.extraLight = Take<double>(record, 36);
    inner_.SetSurface(sector, surface, &taken, mask);
}

int RecordBytesHost::GetLight(int light, HostLightRecord* record, std::uint32_t mask) {
    ExpectZeroed(record, kLightBytes, "GetLight");
    ++counts_.lightReads;
    HostLightRecord filled{};
    const int result = inner_.GetLight(light, &filled, mask);
    // Positions are doubles eight bytes apart and colours are floats four bytes apart: for i = 2
    // they land at 16 and 48.
    for (unsigned i = 0; i < 3; ++i) {
        Put(record, 8 * i, filled.position[i]);
        Put(record, 40 + 4 * i, filled.color[i]);
    }
    Put(record, 24, filled.intensity);
    Put(record, 32, filled.range);
    Put(record, 52, filled.colorScale);
    std::memcpy(static_cast<unsigned char*>(static_cast<void*>(record)) + 56, filled.reserved, 8);
    Put(record, 64, filled.flags);
    Put(record, 68, filled.layer);
    return result;
}

void RecordBytesHost::SetLight(int light, const HostLightRecord* record, std::uint32_t mask) {
    ++counts_.lightWrites;
    // The bytes are checked just when the mask includes them. A breach is noted and the write
    // still goes ahead, so the session runs to its end.
    if ((mask & HostMask::kLightReserved) != 0 && !AllZero(record, 56, 8)) {
        faults_.push_back("SetLight: the unused bytes 56 to 63 are not zero");
    }
    HostLightRecord taken{};
    for (unsigned i = 0; i < 3; ++i) {
        taken.position[i] = Take<double>(record, 8 * i);
        taken.color[i] = Take<float>(record, 40 + 4 * i);
    }
    taken.intensity = Take<double>(record, 24);
    taken.range = Take<double>(record, 32);
    taken.colorScale = Take<float>(record, 52);
    std::memcpy(taken.reserved,
                static_cast<const unsigned char*>(static_cast<const void*>(record)) + 56, 8);
    taken.flags = Take<std::uint32_t>(record, 64);
    taken.layer = Take<std::int32_t>(record, 68);
    inner_.SetLight(light, &taken, mask);
}
