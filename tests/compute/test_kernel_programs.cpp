// The bake kernels run through the device: resources, shader creation, slot layout, and the same
// bits for any number of worker threads.

#include "ComputeTestSupport.h"
#include "DeviceLevel.h"
#include "bake/KernelPrograms.h"
#include "kernels/BakeAmbient.h"
#include "kernels/Indirect.h"
#include "kernels/PointLight.h"
#include "kernels/SkyEmissive.h"
#include "kernels/Sun.h"
#include "kernels/VertexNormals.h"
#include "platform/module/ModuleResources.h"
#include "scene/NormalAdjacency.h"

#include <cstring>

namespace {

using namespace fixture;

// A 4 x 4 grid of rooms with open, glass and solid walls between them, sky over some, and every
// kind of light; 400 vertices, so one-thread-per-vertex kernels span two groups.
BuiltLevel MixedLevel() {
    // Every value below follows from the room, face or light index, so each call builds an
    // identical level. The tests rely on that when they compare passes run on separately built
    // copies.
    RecordLevelBuilder b;
    constexpr int kSide = 4;
    // Rooms are added row by row, and the joins below take room - 1 as the neighbour at lower x
    // and room - kSide as the one at lower y. Swapping the two loops would join the wrong rooms.
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            const int room = b.AddRoom({4.0f * i, 4.0f * j, 0}, {4.0f * i + 4, 4.0f * j + 4, 3});
            FaceSetup& ceiling = b.FaceOf(room, Ceiling);
            // Six rooms get a sky ceiling, those where i + j is 0, 3 or 6. Odd i picks the ceiling
            // kind and even i the horizon kind, which makes three of each.
            if ((i + j) % 3 == 0) {
                ceiling.flags = (i % 2) ? EGpuSurface_IsCeilingSky : EGpuSurface_IsHorizonSky;
            }
            ceiling.emissive = {0.2f * float(i), 0.1f, 0.3f * float(j), 0.2f};
            for (int f = 0; f < kFaceCount; ++f) {
                // k runs from 0 to 1 in steps of 0.1, so neighbouring faces differ: room 3, face 2
                // gives (21 + 6) % 11 = 5 and k = 0.5.
                const float k = float((room * 7 + f * 3) % 11) / 10.0f;
                b.FaceOf(room, Face(f)).albedo = {k, 1 - k, 0.5f, 0.5f};
                b.FaceOf(room, Face(f)).cornerLight = {k, 0.5f * k, 1 - k, k};
            }
            // Of the twelve walls between neighbours in x, the three where i + j is 1 or 5 stay
            // solid. The three with i + j = 3 become glass, and the other six are open.
            if (i > 0 && (i + j) % 4 != 1) {
                const std::uint32_t glass =
                    (i + j) % 2 ? EGpuSurface_IsVisible | EGpuSurface_IsTranslucent : 0;
                b.Join(room - 1, WallX1, room, glass);
            }
            // Only (1, 2) and (2, 1) have a product that leaves 2, so two of the twelve walls in y
            // stay solid and the rest are open.
            if (j > 0 && (i * j) % 3 != 2) {
                b.Join(room - kSide, WallY1, room, 0);
            }
        }
    }
    // The order of the first three lights matters: the sun, sky and anchor indices set after Build
    // are their positions in this sequence.
    b.AddLight(MakeLight({10, 30, 40}, 0, {1, 0.9f, 0.7f, 1}, ELight_Sun, -1));
    b.AddLight(MakeLight({0, 0, 0}, 0, {0.3f, 0.4f, 0.9f, 1}, ELight_Sky, -1));
    b.AddLight(MakeLight({9, 6, 1}, 0, {1, 1, 1, 1}, ELight_Anchor, 6));
    for (int l = 0; l < 10; ++l) {
        // Stepping by 5 modulo 16 puts the ten lights in ten different rooms: 0, 5, 10, 15, 4, 9,
        // 14, 3, 8, 13. The 0.2 * l shift moves x by at most 1.8, so each light stays inside its
        // 4-unit room.
        const int room = (l * 5) % 16;
        const float x = 4.0f * float(room % 4) + 1.0f + 0.2f * float(l);
        const float y = 4.0f * float(room / 4) + 2.5f;
        // Lights 3 and 7 ignore blockers, so both the shadowed and the unshadowed path are
        // exercised.
        const std::uint32_t flags = l % 4 == 3 ? std::uint32_t(ELight_NotBlocked) : 0u;
        b.AddLight(MakeLight({x, y, 1.5f}, 9.0f, {1.0f, 0.8f, 0.6f, 1.0f}, flags, room));
    }
    b.AddLight(MakeLight({6, 6, 1}, 7.0f, {1.5f, 1.2f, 1.0f, 1.0f}, ELight_Ambient, 5));
    b.AddLight(MakeLight({13, 13, 2}, 5.0f, {0.5f, 0.7f, 0.9f, 1.0f},
                         ELight_Ambient | ELight_NotBlocked, 15));
    BuiltLevel level = b.Build();
    level.info.nSunLightIndex = 0;
    level.info.nSkyLightIndex = 1;
    level.info.nAnchorLightIndex = 2;
    level.info.nBakeFlags = ELightBake_Sky | ELightBake_Emissive | ELightBake_PhysicalFalloff;
    level.info.nSkyEmissiveRays = 300; // not a multiple of the group size
    level.info.nIndirectRays = 256;
    level.info.normalSmoothCos = 0.5f;
    return level;
}

// Neighbour lists of the level's vertices (rooms that share corners and are joined).
void NeighbourLists(const BuiltLevel& level, std::vector<std::uint32_t>& offsets,
                    std::vector<std::uint32_t>& indices) {
    // Results come back through reference parameters because a fatal gtest assertion may only
    // stand in a function returning void. If it fails, only this helper returns and the caller
    // carries on.
    std::vector<AdjacencyVertex> vertices;
    for (const SVertex& v : level.vertices) {
        vertices.push_back(
            {v.position.x, v.position.y, v.position.z, std::int32_t(v.nSectorIndex), -1});
    }
    std::vector<AdjoinPair> adjoins;
    for (std::size_t s = 0; s < level.sectors.size(); ++s) {
        const SSector& sector = level.sectors[s];
        for (std::uint32_t i = 0; i < sector.nNumSurfaces; ++i) {
            const SSurface& surface = level.surfaces[sector.nFirstSurface + i];
            // A negative sector index means the surface borders no other sector.
            if (surface.nAdjoinSector >= 0) {
                adjoins.push_back({surface.nAdjoinSector, std::int32_t(s)});
            }
        }
    }
    ASSERT_TRUE(BuildNormalAdjacency(vertices, adjoins, offsets, indices));
}

class KernelPrograms : public DeviceTest {
protected:
    // Registration is repeated for each test, so a test that empties the module's registry cannot
    // leave the next one without kernels.
    void SetUp() override {
        DeviceTest::SetUp();
        RegisterBakeKernelPrograms();
    }

    // A missing resource is recorded as a failure and gives back an empty reference, so a caller
    // that cannot go on without the shader has to check it.
    vc::Ref<vc::ComputeShader> Kernel(std::uint32_t resourceId) {
        const auto blob =
            vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, resourceId);
        vc::Ref<vc::ComputeShader> shader;
        if (!blob) {
            ADD_FAILURE() << "no resource " << resourceId;
            return shader;
        }
        EXPECT_EQ(
            device->CreateComputeShader(blob->data, blob->size, nullptr, shader.GetAddressOf()),
            vc::kOk);
        return shader;
    }
};

TEST_F(KernelPrograms, EveryKernelResourceNamesItsProgram) {
    // The ids are written out as numbers, so renumbering a resource fails here even if a constant
    // was changed along with it.
    const std::pair<std::uint32_t, const char*> expected[] = {
        {1009, kKernelProgram_Sun},      {4, kKernelProgram_PointLight},
        {1012, kKernelProgram_Ambient},  {1008, kKernelProgram_SkyEmissive},
        {1006, kKernelProgram_Indirect}, {1010, kKernelProgram_VertexNormals}};
    for (const auto& [id, name] : expected) {
        SCOPED_TRACE(id);
        auto shader = Kernel(id);
        // Stops before a null shader is dereferenced; the remaining ids then go unchecked.
        ASSERT_TRUE(shader);
        EXPECT_EQ(shader->ProgramName(), name);
    }
}

// Registration must do its work again after a removal, so a run-once guard inside
// RegisterBakeKernelPrograms would fail here.
TEST_F(KernelPrograms, RegisteringAgainRestoresARemovedResource) {
    vmod::UnregisterModuleResources(kVeltraneModuleName);
    EXPECT_FALSE(vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, 1008));
    RegisterBakeKernelPrograms();
    EXPECT_TRUE(vmod::FindResource(kVeltraneModuleName, vmod::ResourceType::RcData, 1008));
}

// Holds all three output buffers whichever pass ran, so a stray write to a buffer the pass should
// leave alone also shows up as a difference.
struct PassOutput {
    std::vector<float4> accumulation, colorsWrite;
    std::vector<int4> normals;
};

// Compares bytes, not float values: 0.0 and -0.0 differ here, while NaNs with identical bits
// match. The size check comes first because memcmp reads x.size() elements from both sides.
bool SameBits(const PassOutput& a, const PassOutput& b) {
    auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() &&
               std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
    };
    return same(a.accumulation, b.accumulation) && same(a.colorsWrite, b.colorsWrite) &&
           same(a.normals, b.normals);
}

// Selects both how OnDevice dispatches the kernel and which group function Direct calls, so a new
// pass has to be handled in both.
enum class Pass { Normals, Sun, PointLight, SkyEmissive, Indirect, Ambient };

// The what text also becomes the suffix of the test name, so it must be unique and use only
// letters, digits and underscores.
struct PassCase {
    const char* what;
    Pass pass;
    std::uint32_t resourceId;
};

// gtest finds this by argument-dependent lookup; without it, a failing case would be printed as
// raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.what;
}

class EveryKernel : public KernelPrograms, public ::testing::WithParamInterface<PassCase> {
protected:
    // One pass on a fresh copy of the level, with accumulation pre-filled with light (so the
    // ambient pass has something to scale).
    static BuiltLevel Prepared() {
        BuiltLevel level = MixedLevel();
        // The fill repeats only every 35 vertices, so mixed-up vertices are likely to show: vertex
        // 8 gets x = 0.1 and z = 0.15.
        for (std::size_t v = 0; v < level.accumulation.size(); ++v) {
            level.accumulation[v] = {0.1f * float(v % 7), 0.2f, 0.05f * float(v % 5), 0.3f};
        }
        return level;
    }

    // One worker gives the serial run and 0 asks for all cores. The count is set before anything
    // is dispatched.
    PassOutput OnDevice(int workers) {
        vc::SetWorkerThreads(workers);
        BuiltLevel level = Prepared();
        std::vector<std::uint32_t> offsets, indices;
        NeighbourLists(level, offsets, indices);
        DeviceLevel gpu(device.Get(), context.Get(), level, offsets, indices);
        EXPECT_TRUE(gpu.Ok());
        auto kernel = Kernel(GetParam().resourceId);
        const auto v = static_cast<std::uint32_t>(level.vertices.size());
        switch (GetParam().pass) {
        case Pass::Normals:
            gpu.RunNormals(kernel.Get(), v);
            break;
        case Pass::Sun:
            // The sun kernel handles 256 vertices per group, so the count is rounded up: 256
            // vertices need one group, 257 need two, and 400 also need two.
            gpu.RunLighting(kernel.Get(), (v + 255) / 256);
            break;
        default:
            // The remaining kernels take one group per vertex.
            gpu.RunLighting(kernel.Get(), v);
            break;
        }
        return {ReadBack<float4>(gpu.Accumulation()), ReadBack<float4>(gpu.ColorsWrite()),
                ReadBack<int4>(gpu.Normals())};
    }

    // Runs the group functions in rising order on the level's own arrays, with no device involved.
    // The resources are views into level and the kernels write through them, so level must stay
    // alive and its vectors must not be resized until the results are copied out.
    static PassOutput Direct(Pass pass) {
        BuiltLevel level = Prepared();
        std::vector<std::uint32_t> offsets, indices;
        NeighbourLists(level, offsets, indices);
        const auto v = static_cast<std::uint32_t>(level.vertices.size());
        const LightingResources r = level.Resources();
        switch (pass) {
        case Pass::Normals: {
            const NormalsResources n{ArrayView(level.surfaces), ArrayView(level.vertices),
                                     ArrayView(offsets),        ArrayView(indices),
                                     ArrayView(level.normals),  &level.info};
            // The group count is rounded up as for the sun, so the last, partly filled group is
            // included.
            for (std::uint32_t g = 0; g < (v + 255) / 256; ++g) {
                VertexNormalsGroup(n, g);
            }
            break;
        }
        case Pass::Sun:
            for (std::uint32_t g = 0; g < (v + 255) / 256; ++g) {
                SunGroup(r, g);
            }
            break;
        case Pass::PointLight:
            for (std::uint32_t g = 0; g < v; ++g) {
                PointLightGroup(r, g);
            }
            break;
        case Pass::SkyEmissive:
            for (std::uint32_t g = 0; g < v; ++g) {
                SkyEmissiveGroup(r, g);
            }
            break;
        case Pass::Indirect:
            for (std::uint32_t g = 0; g < v; ++g) {
                IndirectGroup(r, g);
            }
            break;
        case Pass::Ambient:
            for (std::uint32_t g = 0; g < v; ++g) {
                BakeAmbientGroup(r, g);
            }
            break;
        }
        return {level.accumulation, level.colorsWrite, level.normals};
    }
};

// The serial device run is the reference for both comparisons. Exact equality means no result may
// depend on the order in which groups finish, as a float sum shared between groups would.
TEST_P(EveryKernel, GivesTheSameBitsSeriallyOnAllCoresAndCalledDirectly) {
    const PassOutput serial = OnDevice(1);
    const PassOutput parallel = OnDevice(0);
    const PassOutput direct = Direct(GetParam().pass);
    EXPECT_TRUE(SameBits(serial, parallel));
    EXPECT_TRUE(SameBits(serial, direct));

    // The pass must have changed something, or the comparison proves nothing.
    const PassOutput untouched = {Prepared().accumulation, Prepared().colorsWrite,
                                  Prepared().normals};
    EXPECT_FALSE(SameBits(serial, untouched));
}

INSTANTIATE_TEST_SUITE_P(
    Passes, EveryKernel,
    ::testing::Values(PassCase{"normals", Pass::Normals, kKernelResource_VertexNormals},
                      PassCase{"sun", Pass::Sun, kKernelResource_Sun},
                      PassCase{"point_light", Pass::PointLight, kKernelResource_PointLight},
                      PassCase{"sky_emissive", Pass::SkyEmissive, kKernelResource_SkyEmissive},
                      PassCase{"indirect", Pass::Indirect, kKernelResource_Indirect},
                      PassCase{"ambient", Pass::Ambient, kKernelResource_Ambient}),
    [](const ::testing::TestParamInfo<PassCase>& p) { return std::string(p.param.what); });

TEST_F(KernelPrograms, ConstantsThatCountNoVerticesLightNothing) {
    BuiltLevel level = MixedLevel();
    std::vector<std::uint32_t> offsets, indices;
    NeighbourLists(level, offsets, indices);
    // The constants are cleared before DeviceLevel is built from the level, while the geometry and
    // lights stay in place.
    level.info = SLevelInfo{};
    DeviceLevel gpu(device.Get(), context.Get(), level, offsets, indices);
    ASSERT_TRUE(gpu.Ok());
    auto kernel = Kernel(kKernelResource_SkyEmissive);
    // One group per vertex is still dispatched, so it is the zeroed constants, not an empty
    // dispatch, that must keep the kernel from adding light.
    gpu.RunLighting(kernel.Get(), std::uint32_t(level.vertices.size()));
    for (const float4& a : ReadBack<float4>(gpu.Accumulation())) {
        // A fatal check ends the test at the first lit vertex instead of reporting hundreds.
        ASSERT_EQ(a.x, 0.0f);
    }
}

} // namespace
