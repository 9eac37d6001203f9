// The check before the write-back: light that would not be finite once stored is refused with
// the place named, whether it comes from a light's own numbers, from light adding up at one
// surface, or from a sector's mean over its vertices.
#include "bake/BakedLightCheck.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// One box sector with its 24 surface corners as the gathering would number them: surface f's
// corner k is vertex 4 f + k, and every surface is visible.
struct OneBox {
    OneBox() {
        LevelBuilder builder;
        builder.AddBox({0, 0, 0}, {4, 4, 3});
        builder.AddLight({.position = {2, 2, 2}, .range = 8});
        host = std::make_unique<RefHost>(builder.Take());
        sectors.push_back(SSector{0, 6, 0, 0, {}});
        for (std::uint32_t f = 0; f < 6; ++f) {
            SSurface surface{};
            surface.nFlags = EGpuSurface_IsVisible;
            surfaces.push_back(surface);
            for (std::uint32_t k = 0; k < 4; ++k) {
                vertices.push_back(SVertex{0, f, {f, k}, {}});
            }
        }
        accumulation.assign(vertices.size(), float4{0.5f, 0.5f, 0.5f, 0.5f});
        light.color = {1, 1, 1, 1};
        light.position = {2, 2, 2, 1};
        light.range = 8;
    }

    WriteBackInputs Inputs(std::int32_t vertexCount) const {
        return {accumulation.data(),
                vertices.data(),
                sectors.data(),
                surfaces.data(),
                &sectorMask,
                &layerMask,
                1,
                1,
                vertexCount,
                0};
    }

    std::string Check(std::int32_t vertexCount = 24) {
        return FindNonFiniteBakedLight(*host, Inputs(vertexCount), &light, 1);
    }

    std::unique_ptr<RefHost> host;
    std::vector<SSector> sectors;
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<float4> accumulation;
    SLight light{};
    std::uint32_t sectorMask = 1;
    std::uint32_t layerMask = 1;
};

TEST(BakedLightCheck, FiniteLightPasses) {
    OneBox box;
    EXPECT_EQ(box.Check(), "");
}

TEST(BakedLightCheck, ALightWhoseNumbersOverflowIsNamed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& spoil : std::vector<void (*)(SLight&, float)>{
             [](SLight&l, float v) { l.color.x = v; }, [](SLight&l, float v) { l.color.w = v; },
             [](SLight&l, float v) { l.position.z = v; }, [](SLight&l, float v) { l.range = v; }}) {
        for (const float bad : {inf, -inf, nan}) {
            OneBox box;
            spoil(box.light, bad);
            EXPECT_EQ(box.Check().rfind("Light 0 cannot be baked", 0), 0u) << bad;
        }
    }
}

TEST(BakedLightCheck, LightAddingUpAtASurfaceIsNamedBySectorAndSurface) {
    OneBox box;
    box.accumulation[13] = {1.0f, std::numeric_limits<float>::infinity(), 1.0f, 1.0f};
    EXPECT_EQ(box.Check(), "The light baked at sector 0, surface 3 is not finite: the lights that "
                           "reach it add up beyond single precision. No light was written.");
    // A vertex the write-back skips (its surface not visible) is not judged.
    box.surfaces[3].nFlags = 0;
    EXPECT_EQ(box.Check(), "");
}

TEST(BakedLightCheck, ASectorMeanThatOverflowsIsNamed) {
    // Each corner is finite, their sum in single precision is not.
    OneBox box;
    for (float4& c : box.accumulation) {
        c = {1.0f, 1.0f, 1.0f, 3e38f};
    }
    const std::string message = box.Check();
    EXPECT_EQ(message.rfind("The light value of sector 0", 0), 0u) << message;
    // The values the write-back keeps count too: here no vertex is written, and the stored
    // corner intensities alone overflow the mean.
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            box.host->GetLevel()->SetVertexLight(0, f, k, 3e38f, 0, 0, 0);
        }
    }
    EXPECT_EQ(box.Check(0).rfind("The light value of sector 0", 0), 0u);
    // A sector that keeps its light value is not averaged.
    box.host->Level().sectors[0].flags = 0x20000000;
    EXPECT_EQ(box.Check(0), "");
}

} // namespace
