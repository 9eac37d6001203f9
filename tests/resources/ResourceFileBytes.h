#pragma once
// Colormap and material files as bytes, built field by field for the tests.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline void PutInt32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

// Palette entry p of the test colormaps; every entry differs from every other.
inline std::uint8_t TestPaletteByte(int entry, int channel) {
    switch (channel) {
    case 0:
        return static_cast<std::uint8_t>(entry);
    case 1:
        return static_cast<std::uint8_t>((entry * 7 + 3) & 0xff);
    default:
        return static_cast<std::uint8_t>(255 - entry);
    }
}

// Light-level row n shows palette index i as i + n (mod 256): each row picks another entry.
inline std::uint8_t TestLightLevelIndex(int row, int index) {
    return static_cast<std::uint8_t>((index + row) & 0xff);
}

// A whole colormap file with the test palette and tables, followed by a few bytes that the
// reader must not need.
inline std::vector<std::uint8_t> MakeColormapFile(std::int32_t version = 30) {
    std::vector<std::uint8_t> bytes(64 + 768 + 16384 + 32, 0xee);
    std::memcpy(bytes.data(), "CMP ", 4);
    PutInt32(bytes, 4, version);
    for (int p = 0; p < 256; ++p) {
        for (int c = 0; c < 3; ++c) {
            bytes[64 + 3 * p + c] = TestPaletteByte(p, c);
        }
    }
    for (int n = 0; n < 64; ++n) {
        for (int i = 0; i < 256; ++i) {
            bytes[832 + 256 * n + i] = TestLightLevelIndex(n, i);
        }
    }
    return bytes;
}

struct MaterialRecordDesc {
    std::int32_t type; // bit 0x8: a texture record, followed by a 16-byte texture header
    std::int32_t colorIndex;
};

// A material file holding exactly what its records need, nothing more.
inline std::vector<std::uint8_t> MakeMaterialFile(const std::vector<MaterialRecordDesc>& records,
                                                  std::int32_t version = 50) {
    std::vector<std::uint8_t> bytes(76, 0xcd);
    std::memcpy(bytes.data(), "MAT ", 4);
    PutInt32(bytes, 4, version);
    PutInt32(bytes, 12, static_cast<std::int32_t>(records.size()));
    for (const MaterialRecordDesc& record : records) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 24, 0xab);
        PutInt32(bytes, at, record.type);
        PutInt32(bytes, at + 4, record.colorIndex);
        if (record.type & 0x8) {
            bytes.resize(bytes.size() + 16, 0x5a);
        }
    }
    return bytes;
}
