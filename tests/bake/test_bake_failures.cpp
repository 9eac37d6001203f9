// Every failure the bake reports: device creation, kernels, constant buffer, mappings, uploads
// and host reads that fail.
#include "BakeFixture.h"
#include "host/Utf16.h"
#include "tests/support/MockHost.h"

#include <cmath>
#include <stdexcept>
#include <string>

// Each failure is injected into a fresh host and baker, so the message list holds what that one
// case printed. InitDevice must return false with a single error and go no further. The hooks are
// shared state, so they are reset between cases; the last block leaves that to the fixture's
// TearDown.
TEST_F(BakeTest, DeviceInitialisationFailures) {
    struct Case {
        const char* failingProgram; // null: fail something else, see below
        const char* message;
    };
    const Case kernels[] = {
        {"veltrane.sun", "Failed to compile sun shader."},
        {"veltrane.point_light", "Failed to compile light shader."},
        {"veltrane.ambient", "Failed to compile ambient shader."},
        {"veltrane.sky_emissive", "Failed to compile sky/emissive shader."},
        {"veltrane.indirect", "Failed to compile indirect shader."},
        {"veltrane.vertex_normals", "Failed to compile vertex normals generation shader."},
    };
    for (const Case& c : kernels) {
        SCOPED_TRACE(c.failingProgram);
        RefHost local;
        CVeltraneBaker failing(&local);
        std::vector<std::string> tried;
        bool constantBufferTried = false;
        // The hooks capture this iteration's locals by reference, so they must be reset before the
        // next iteration.
        vc::testing::GetHooks().failShaderCreation = [&](std::string_view name) {
            tried.emplace_back(name);
            return name == c.failingProgram;
        };
        // Fails nothing and merely watches: the constant buffer must not be attempted once a
        // kernel has failed, which fixes the order kernels first, constant buffer after.
        vc::testing::GetHooks().failBufferCreation = [&](const vc::BufferDesc& desc) {
            constantBufferTried |= (desc.bindFlags & vc::Bind_ConstantBuffer) != 0;
            return false;
        };
        EXPECT_FALSE(failing.InitDevice());
        ASSERT_EQ(local.Messages().size(), 1u);
        EXPECT_EQ(local.Messages()[0].level, kHostMessage_Error);
        EXPECT_EQ(local.Messages()[0].text, Utf8ToUtf16(c.message));
        EXPECT_EQ(tried.back(), c.failingProgram) << "no later kernel is created";
        EXPECT_FALSE(constantBufferTried);
        vc::testing::ResetHooks();
    }
    {
        RefHost local;
        CVeltraneBaker failing(&local);
        // With support capped at level 11_0 device creation itself must fail, before any kernel
        // message can appear.
        vc::testing::GetHooks().maxSupportedLevel = vc::FeatureLevel::Level_11_0;
        EXPECT_FALSE(failing.InitDevice());
        ASSERT_EQ(local.Messages().size(), 1u);
        EXPECT_EQ(local.Messages()[0].text, u"Failed to create D3D11 device.");
        vc::testing::ResetHooks();
    }
    {
        RefHost local;
        CVeltraneBaker failing(&local);
        // Other buffers and all the kernels succeed here, so InitDevice gets as far as the
        // constant buffer.
        vc::testing::GetHooks().failBufferCreation = [](const vc::BufferDesc& desc) {
            return (desc.bindFlags & vc::Bind_ConstantBuffer) != 0;
        };
        EXPECT_FALSE(failing.InitDevice());
        ASSERT_EQ(local.Messages().size(), 1u);
        EXPECT_EQ(local.Messages()[0].text, u"Failed to created constant buffer.");
    }
}

// Every corner's light of the level, to compare a level before and after a command.
std::vector<CornerLight> AllLight(const RefHost& host) {
    std::vector<CornerLight> all;
    for (const RefSector& sector : host.Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            // The order is sector, surface, corner, so two snapshots can be compared element by
            // element as long as the geometry has not changed between them.
            all.insert(all.end(), surface.light.begin(), surface.light.end());
        }
    }
    return all;
}

// Each case makes one array unmappable in one direction. The bake must throw, leave corner light,
// sector light and commits untouched, and the same baker must then manage a full bake.
TEST_F(BakeTest, AnArrayThatCannotBeMappedStopsTheBakeWithNothingWritten) {
    struct Case {
        const char* array;
        vc::MapType type;
        const char* message;
    };
    const Case cases[] = {
        {"aSectorMasks", vc::MapType::Write, "Failed to map selection bitmask buffer for upload."},
        {"aLights", vc::MapType::Write, "Failed to map light buffer for upload."},
        {"aSurfaces", vc::MapType::Write, "Failed to map geometry buffers for upload."},
        {"aVertexNormals", vc::MapType::Write, "Failed to map geometry buffers for upload."},
        {"aVertexAccumulation", vc::MapType::Read, "Failed to map geometry buffers for download."},
        {"aVertices", vc::MapType::Read, "Failed to map geometry buffers for download."},
        {"aLayerMasks", vc::MapType::Write, "Failed to map layer bitmask buffer for upload."},
        {"aNormalNeighborOffsets", vc::MapType::Write, "Failed to upload normal neighbor offsets."},
        {"aNormalNeighborIndices", vc::MapType::Write, "Failed to upload normal neighbor indices."},
        {"aRayRecordPages", vc::MapType::Read, "Failed to map the ray record for download."},
        {"aRecordUnits", vc::MapType::Write, "Failed to map the ray record for download."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        LevelBuilder b = TwoLitRooms();
        // A known sector light, so that the check after the failed bake can tell whether it was
        // overwritten.
        b.SetSectorLight(0, 0.5);
        Start(b);
        const std::vector<CornerLight> before = AllLight(*host);
        vc::testing::GetHooks().failMap = [&](const vc::Buffer& buffer, vc::MapType type) {
            // Both name and direction must match, so a mapping of the same array in the other
            // direction still succeeds.
            return buffer.DebugName() == c.array && type == c.type;
        };
        try {
            baker->Bake(0, BakeSettings{});
            // Non-fatal, so the remaining arrays are still tried.
            ADD_FAILURE() << "the bake did not fail";
        } catch (const std::runtime_error& e) {
            // The table holds the first sentence alone; the full text is, for example, "Failed to
            // map light buffer for upload. No light was written."
            EXPECT_EQ(std::string(e.what()), std::string(c.message) + " No light was written.");
        }
        // Must come before the second bake below, which would otherwise hit the same failed
        // mapping.
        vc::testing::ResetHooks();
        for (const std::u16string& info : MessageTexts(kHostMessage_Info)) {
            // rfind with position 0 returns 0 exactly when the text starts with the prefix, so
            // this rules out a finish message.
            EXPECT_NE(info.rfind(u"Finished light bake in ", 0), 0u);
        }
        EXPECT_EQ(AllLight(*host), before);
        EXPECT_EQ(host->Level().sectors[0].light, 0.5);
        EXPECT_TRUE(host->SectorCommits().empty());
        // The kept record went with the failed bake: the next one walks again, and lights.
        ASSERT_TRUE(baker->Bake(0, BakeSettings{}));
        EXPECT_FALSE(baker->LastBakeRelit());
        // The snapshot dates from before the failed bake, so a difference shows that the second
        // bake wrote light.
        EXPECT_NE(AllLight(*host), before);
    }
}

TEST_F(BakeTest, UnreadableVertexPositionIsLeftOutAndReported) {
    LevelBuilder b = TwoLitRooms();
    Start(b);
    // Vertex 0 of sector 0, set after Start because Start creates the host. Surfaces refer to
    // vertices by index, so each corner naming this one is affected.
    host->Failures().getVertexPosition.insert({0, 0});
    BakeSettings s = BakeSettings{};
    s.indirect_ray_count = 256;
    s.sky_emissive_ray_count = 256;
    // One unreadable vertex is reported as an error, yet the bake still counts as successful.
    EXPECT_TRUE(baker->Bake(0, s));
    EXPECT_TRUE(HasMessage(kHostMessage_Error,
                           u"Generated vertex count does not match the geometry buffers."));
    // Every other vertex is lit, and nothing is written through the missing one's slot.
    int lit = 0;
    int dark = 0;
    const RefSector& sector = host->Level().sectors[0];
    for (const RefSurface& surface : sector.surfaces) {
        for (std::size_t k = 0; k < surface.corners.size(); ++k) {
            // Corners hold vertex indices, so 0 is the vertex that could not be read. Other
            // corners on a surface adjoining another sector are left unchecked.
            const bool missing = surface.corners[k] == 0;
            if (missing) {
                EXPECT_EQ(surface.light[k], (CornerLight{0, 0, 0, 0}));
                ++dark;
            } else if (surface.adjoinSector < 0) {
                EXPECT_GT(surface.light[k][0], 0.0f);
                ++lit;
            }
        }
    }
    // Without these counts the loop could pass having met no corner of one kind.
    EXPECT_GT(dark, 0);
    EXPECT_GT(lit, 0);
}

// The surface's record and its normal are read separately; a failure of either must have the same
// outcome.
TEST_F(BakeTest, UnreadableSurfaceKeepsItsSlotAndTheRestIsLit) {
    for (const bool failNormal : {false, true}) {
        SCOPED_TRACE(failNormal ? "normal" : "record");
        LevelBuilder b = TwoLitRooms();
        Start(b);
        auto& failures =
            failNormal ? host->Failures().getSurfaceNormal : host->Failures().getSurface;
        failures.insert({0, static_cast<int>(BoxFace::Floor)});
        EXPECT_TRUE(baker->Bake(0, BakeSettings{}));
        EXPECT_EQ(Light(0, 0, 0), (CornerLight{0, 0, 0, 0})) << "the unread floor is not lit";
        // Another surface of the same room and one in the next room must still receive light, so
        // the unread floor costs no more than itself.
        EXPECT_GT(Light(0, static_cast<int>(BoxFace::Ceiling), 0)[0], 0.0f);
        EXPECT_GT(Light(1, static_cast<int>(BoxFace::Floor), 0)[0], 0.0f);
    }
}

// A host that claims more than the arrays can hold (the counts would wrap around in 32 bits, or
// the arrays' sizes in bytes would) gets an error, and nothing is gathered or allocated.
TEST(BakeCensus, HostClaimingMoreThanTheArraysHoldIsRefused) {
    struct Claim {
        const char* what;
        // Surfaces are counted per sector and vertices per surface, so the totals are products: 4
        // * 1 * 2^30 is 2^32 vertices, which wraps to 0 in 32 bits, and 3 * 2^30 is 3221225472,
        // above the int maximum of 2147483647. The 2^27 vertices fit an int, but at 32 bytes a
        // record they take 2^32 bytes.
        int sectors, surfaces, vertices, lights;
    };
    const Claim claims[] = {
        {"four billion vertices", 4, 1, 1 << 30, 1},
        {"more vertices than an int holds", 3, 1, 1 << 30, 1},
        {"2^27 vertices, 4 GiB of vertex records", 1, 1, 1 << 27, 1},
        {"67 million surfaces", 2, 1 << 26, 3, 1},
        {"a billion lights", 1, 1, 3, 1 << 30},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        ::testing::NiceMock<MockHostLevel> level;
        ::testing::NiceMock<MockHostEditor> host(&level);
        using ::testing::_;
        using ::testing::Return;
        // The mock answers with counts alone, the same for each sector and surface, so no level of
        // that size has to exist in memory.
        ON_CALL(level, GetSectorCount()).WillByDefault(Return(c.sectors));
        ON_CALL(level, GetSurfaceCount(_)).WillByDefault(Return(c.surfaces));
        ON_CALL(level, GetSurfaceVertexCount(_, _)).WillByDefault(Return(c.vertices));
        ON_CALL(level, GetLightCount()).WillByDefault(Return(c.lights));
        std::vector<std::u16string> errors;
        ON_CALL(host, PrintMessage(kHostMessage_Error, _))
            .WillByDefault([&errors](int, const char16_t* text) { errors.emplace_back(text); });
        // The refusal must rest on the counts: reading a single position or light, or writing any
        // light, fails the test. gMock needs these set before the baker makes its first call.
        EXPECT_CALL(level, GetVertexPosition(_, _, _, _, _)).Times(0);
        EXPECT_CALL(level, GetLight(_, _, _)).Times(0);
        EXPECT_CALL(level, SetVertexLight(_, _, _, _, _, _, _)).Times(0);

        CVeltraneBaker baker(&host);
        ASSERT_TRUE(baker.InitDevice());
        // Unlike a failed mapping, which throws, an oversized level makes Bake return false after
        // printing one error.
        EXPECT_FALSE(baker.Bake(0, BakeSettings{}));
        EXPECT_EQ(errors, (std::vector<std::u16string>{
                              u"The level has too many sectors, surfaces, vertices or lights to "
                              u"bake."}));
    }
}
