/*
 * Encodes colour and texture records into the bytes of a material file and holds the fixed table
 * of materials that the demo level names. The encoder works in two passes that must agree on the
 * size of each record: the first sums the sizes, the second fills a buffer of that length at a
 * moving offset. Colours are stored as palette indices, so their look depends on the demo palette.
 */
#include "applib/demo/DemoMaterials.h"

#include "applib/demo/DemoPalette.h"

#include <cstring>

namespace {

constexpr std::int32_t kMaterialVersion = 50;
constexpr std::size_t kHeaderBytes = 76;
constexpr std::size_t kRecordBytes = 24;
constexpr std::size_t kTextureHeaderBytes = 16;
// The texture header of a texture record: a small square texture with one mip level.
constexpr std::int32_t kTextureSize = 8;

// Writes the value low byte first on any host. The buffer must already reach at + 4, since nothing
// here grows or checks it.
void PutInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

MaterialRecordDesc Color(DemoRamp ramp, int shade) {
    return {kMaterialRecordColor, DemoPaletteIndex(ramp, shade)};
}

} // namespace

std::vector<std::uint8_t> EncodeMaterialFile(const std::vector<MaterialRecordDesc>& records) {
    std::size_t size = kHeaderBytes;
    for (const MaterialRecordDesc& record : records) {
        size += kRecordBytes;
        if ((record.type & kMaterialRecordTexture) != 0) {
            size += kTextureHeaderBytes;
        }
    }
    // One colour record gives 76 + 24 = 100 bytes; the two texture records of grate.mat give 76 +
    // 2 * (24 + 16) = 156. Header and record fields that are not written below keep the zero from
    // here.
    std::vector<std::uint8_t> out(size, 0);
    std::memcpy(out.data(), "MAT ", 4);
    PutInt32(out, 4, kMaterialVersion);
    PutInt32(out, 12, static_cast<std::int32_t>(records.size()));
    std::size_t at = kHeaderBytes;
    for (const MaterialRecordDesc& record : records) {
        PutInt32(out, at, record.type);
        PutInt32(out, at + 4, record.paletteIndex);
        at += kRecordBytes;
        if ((record.type & kMaterialRecordTexture) != 0) {
            PutInt32(out, at, kTextureSize);
            PutInt32(out, at + 4, kTextureSize);
            PutInt32(out, at + 8, 1);
            at += kTextureHeaderBytes;
        }
    }
    return out;
}

const std::vector<DemoMaterial>& DemoMaterials() {
    static const std::vector<DemoMaterial> materials = {
        {"stone.mat", {Color(DemoRamp::WarmStone, 12)}},
        {"coolstone.mat", {Color(DemoRamp::CoolStone, 12)}},
        {"plaster.mat", {Color(DemoRamp::Grey, 12)}},
        {"wood.mat", {Color(DemoRamp::Wood, 13)}},
        {"tile.mat", {Color(DemoRamp::Teal, 11)}},
        {"grass.mat", {Color(DemoRamp::Grass, 12)}},
        {"brick.mat", {Color(DemoRamp::Brick, 13)}},
        {"marble.mat", {Color(DemoRamp::Grey, 14)}},
        {"carpet.mat", {Color(DemoRamp::Purple, 11)}},
        {"glass.mat", {Color(DemoRamp::Glass, 15)}},
        {"sky.mat", {Color(DemoRamp::Sky, 15)}},
        {"glow.mat", {Color(DemoRamp::Glow, 15)}},
        // A textured material with two cels: its colour is the last cel's index.
        {"grate.mat",
         {{kMaterialRecordTexture, DemoPaletteIndex(DemoRamp::Grey, 7)},
          {kMaterialRecordTexture, DemoPaletteIndex(DemoRamp::Grey, 5)}}},
    };
    return materials;
}
