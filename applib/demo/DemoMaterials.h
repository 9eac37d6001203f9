#pragma once
// Material files of the demo project: a 76-byte header ("MAT ", version 50, record count) and
// one 24-byte header per record (type, palette index), a texture record's header followed by
// a 16-byte texture header.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::int32_t kMaterialRecordColor = 0;
inline constexpr std::int32_t kMaterialRecordTexture = 0x8;

struct MaterialRecordDesc {
    std::int32_t type = kMaterialRecordColor;
    std::int32_t paletteIndex = 0;
};

std::vector<std::uint8_t> EncodeMaterialFile(const std::vector<MaterialRecordDesc>& records);

struct DemoMaterial {
    std::string name; // file name in mat/
    std::vector<MaterialRecordDesc> records;
};

// Every material the demo level names. A material's colour is its last record's index.
const std::vector<DemoMaterial>& DemoMaterials();
