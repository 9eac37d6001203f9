// Record exchange through field masks, strings owned by the host, corner light, lights, and
// the failure switches.
#include "RefhostTestSupport.h"
#include "host/Utf16.h"

#include <cstring>

namespace {
// One room whose sector, surfaces and light carry non-default values in every field.
RefHost MakeDecoratedHost() {
    LevelBuilder builder;
    // The values differ from the defaults so that a read that fills too much, or a write that
    // clears too much, leaves a visible trace.
    builder.SetStyle({.material = "stone.mat",
                      .surfaceFlags = 0x600,
                      .faceFlags = 0x2,
                      .geometryMode = 5,
                      .lightingMode = 2,
                      .extraLight = 0.75});
    const int a = builder.AddBox({0, 0, 0}, {4, 4, 3});
    const int b = builder.AddBox({4, 0, 0}, {8, 4, 3});
    // The boxes touch at x = 4, where the wall is opened. The opening has its own geometry mode 4
    // and material, while its surface flags, face flags, lighting mode and extra light are
    // expected to be those of the style above.
    builder.AddOpenWall(a, b, {.adjoinFlags = 0x1, .geometryMode = 4, .material = "glass.mat"});
    builder.SetColormap(a, "dark.cmp");
    builder.SetMasterColormap("master.cmp");
    builder.SetSectorFlags(a, 0x20000000u);
    builder.SetSectorLight(a, 0.625);
    builder.AddLayer("second");
    builder.SetSectorLayer(a, 1);
    // The fractions are sums of powers of two, which floating point holds exactly, so the tests
    // can compare them for equality.
    builder.AddLight({.position = {1, 2, 3},
                      .color = {0.5f, 0.25f, 0.125f},
                      .intensity = 2,
                      .range = 7,
                      .colorScale = 3,
                      .flags = 0x42,
                      .layer = 1});
    return RefHost(builder.Take());
}

// It looks at raw bytes and so also notices a write to a field that no check names. The record
// must have been cleared byte by byte beforehand.
bool IsZero(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Filling by memset clears padding bytes as well as fields. IsZero and the memcmp of light records
// look at all bytes and depend on that.
template <typename Record>
Record Zeroed() {
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// The portal of sector 0 (the open wall's piece in the x-max wall).
int Portal(RefHost& host) {
    // The record is cleared for each surface, so a failed read leaves adjoinSector at 0 and cannot
    // be taken for a match with sector 1. The result is -1 if no surface leads there, and callers
    // must check for it.
    for (int f = 0; f < host.GetSurfaceCount(0); ++f) {
        auto record = Zeroed<HostSurfaceRecord>();
        host.GetSurface(0, f, &record, HostMask::kSurfaceAdjoin);
        if (record.adjoinSector == 1) {
            return f;
        }
    }
    return -1;
}
} // namespace

TEST(HostRecords, SurfaceReadFillsOnlyTheMaskedGroups) {
    RefHost host = MakeDecoratedHost();
    // The portal is used because it has a value in every group, adjoin fields included. On a plain
    // wall a missing adjoin could not be told from one that was not read.
    const int portal = Portal(host);
    ASSERT_GE(portal, 0);
    // Each entry pairs one mask bit with the fields it stands for. A new field in the record needs
    // an entry here, or the full read at the end of the test finds a byte that nobody cleared.
    struct Group {
        std::uint32_t mask;
        // Checks the filled fields and clears them, so that the rest must read as zero.
        void (*check)(HostSurfaceRecord&);
    };
    const Group groups[] = {
        {HostMask::kSurfaceAdjoin,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.adjoinSector, 1);
             EXPECT_GE(r.adjoinSurface, 0);
             r.adjoinSector = r.adjoinSurface = 0;
         }},
        {HostMask::kSurfaceAdjoinFlags,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.adjoinFlags, 0x1u);
             r.adjoinFlags = 0;
         }},
        {HostMask::kSurfaceFlags,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.surfaceFlags, 0x600u);
             r.surfaceFlags = 0;
         }},
        {HostMask::kSurfaceFaceFlags,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.faceFlags, 0x2u);
             r.faceFlags = 0;
         }},
        {HostMask::kSurfaceMaterial,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(Utf16ToUtf8(r.material), "glass.mat");
             r.material = nullptr;
         }},
        {HostMask::kSurfaceGeometryMode,
         [](HostSurfaceRecord& r) {
             // The 4 comes from the opening and not from the style's 5, so the host must report
             // the portal's own mode.
             EXPECT_EQ(r.geometryMode, 4);
             r.geometryMode = 0;
         }},
        {HostMask::kSurfaceLightingMode,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.lightingMode, 2);
             r.lightingMode = 0;
         }},
        {HostMask::kSurfaceExtraLight,
         [](HostSurfaceRecord& r) {
             EXPECT_EQ(r.extraLight, 0.75);
             r.extraLight = 0;
         }},
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.mask);
        auto record = Zeroed<HostSurfaceRecord>();
        ASSERT_EQ(host.GetSurface(0, portal, &record, group.mask), 0);
        // The check clears what this mask was allowed to fill. Any byte still set afterwards was
        // written by the host outside the mask.
        group.check(record);
        EXPECT_TRUE(IsZero(&record, sizeof record));
    }
    // 0x3ff fills all of them.
    auto record = Zeroed<HostSurfaceRecord>();
    ASSERT_EQ(host.GetSurface(0, portal, &record, HostMask::kSurfaceAll), 0);
    for (const Group& group : groups) {
        group.check(record);
    }
    EXPECT_TRUE(IsZero(&record, sizeof record));
}

TEST(HostRecords, SurfaceWriteChangesOnlyTheMaskedGroups) {
    RefHost host = MakeDecoratedHost();
    const std::string before = WriteLevel(host.Level());
    auto record = Zeroed<HostSurfaceRecord>();
    // These values differ from those of surface 0, so a field written outside the mask would
    // change the level's text.
    record.adjoinSector = 1;
    record.adjoinSurface = 3;
    record.adjoinFlags = 0x80000000u;
    record.surfaceFlags = 0x2;
    record.faceFlags = 0;
    record.material = u"other.mat";
    record.geometryMode = 9;
    record.lightingMode = 9;
    record.extraLight = 9;
    host.SetSurface(0, 0, &record, HostMask::kSurfaceGeometryMode);
    // This reference points into the sector's surface list. It stays valid because the test adds
    // and removes no surfaces.
    const RefSurface& floor = host.Level().sectors[0].surfaces[0];
    EXPECT_EQ(floor.geometryMode, 9);
    // Put the mode back: nothing else may have changed.
    record.geometryMode = 5;
    // Mode 5 is what the style gave this surface. With it restored, the text can differ from the
    // earlier one just if another field was touched.
    host.SetSurface(0, 0, &record, HostMask::kSurfaceGeometryMode);
    EXPECT_EQ(WriteLevel(host.Level()), before);

    host.SetSurface(0, 0, &record, HostMask::kSurfaceFlags);
    EXPECT_EQ(floor.surfaceFlags, 0x2u);
    EXPECT_EQ(floor.lightingMode, 2);
    // The record names sector 1 as a neighbour, but the flags mask must not turn this floor into a
    // portal.
    EXPECT_FALSE(floor.HasAdjoin());
    EXPECT_EQ(host.Level().strings.Utf8(floor.material), "stone.mat");

    host.SetSurface(0, 0, &record, HostMask::kSurfaceMaterial);
    EXPECT_EQ(host.Level().strings.Utf8(floor.material), "other.mat");
    // A null material under the material mask removes the name. It does not mean that the old one
    // is kept.
    record.material = nullptr;
    host.SetSurface(0, 0, &record, HostMask::kSurfaceMaterial);
    EXPECT_EQ(floor.material, kNoString);
}

TEST(HostRecords, SectorMasks) {
    RefHost host = MakeDecoratedHost();
    auto record = Zeroed<HostSectorRecord>();
    ASSERT_EQ(host.GetSector(0, &record, HostMask::kSectorLayer), 0);
    EXPECT_EQ(record.layer, 1);
    // The layer is cleared by hand, so that the byte check shows whether anything besides it was
    // filled. The record is then zero again for the next read.
    record.layer = 0;
    EXPECT_TRUE(IsZero(&record, sizeof record));

    // Mask 3 joins the bits for flags and light, so the colormap and the layer must stay at zero.
    ASSERT_EQ(host.GetSector(0, &record, 3), 0);
    EXPECT_EQ(record.flags, 0x20000000u);
    EXPECT_EQ(record.light, 0.625);
    EXPECT_TRUE(record.colormap == nullptr); // by value: the field is packed
    EXPECT_EQ(record.layer, 0);

    record = Zeroed<HostSectorRecord>();
    ASSERT_EQ(host.GetSector(0, &record, HostMask::kSectorAll), 0);
    EXPECT_EQ(Utf16ToUtf8(record.colormap), "dark.cmp");
    EXPECT_EQ(record.layer, 1);

    // Mask 2 writes the light value alone.
    auto write = Zeroed<HostSectorRecord>();
    // All other fields of this record are zero. A write that went beyond the light would wipe the
    // flags, the layer or the colormap checked below.
    write.light = 0.25;
    host.SetSector(0, &write, HostMask::kSectorLight);
    const RefSector& sector = host.Level().sectors[0];
    EXPECT_EQ(sector.light, 0.25);
    EXPECT_EQ(sector.flags, 0x20000000u);
    EXPECT_EQ(sector.layer, 1);
    EXPECT_EQ(host.Level().strings.Utf8(sector.colormap), "dark.cmp");

    EXPECT_EQ(host.GetSector(2, &record, HostMask::kSectorAll), -1);
}

TEST(HostRecords, LightMasksAndNewLights) {
    RefHost host = MakeDecoratedHost();
    auto record = Zeroed<HostLightRecord>();
    ASSERT_EQ(host.GetLight(0, &record, HostMask::kLightFlags), 0);
    EXPECT_EQ(record.flags, 0x42u);
    record.flags = 0;
    EXPECT_TRUE(IsZero(&record, sizeof record));

    // The record is all zero at this point, so range and flags show whether the position mask
    // filled more than the position.
    ASSERT_EQ(host.GetLight(0, &record, HostMask::kLightPosition), 0);
    EXPECT_EQ(record.position[0], 1.0);
    EXPECT_EQ(record.position[2], 3.0);
    EXPECT_EQ(record.range, 0.0);
    EXPECT_EQ(record.flags, 0u);

    record = Zeroed<HostLightRecord>();
    ASSERT_EQ(host.GetLight(0, &record, HostMask::kLightAll), 0);
    EXPECT_EQ(record.intensity, 2.0);
    EXPECT_EQ(record.range, 7.0);
    EXPECT_EQ(record.color[1], 0.25f);
    EXPECT_EQ(record.colorScale, 3.0f);
    EXPECT_EQ(record.layer, 1);

    // A new light, written with every field the way the plug-in creates one.
    const int added = host.AddLight();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(host.GetLightCount(), 2);
    auto fresh = Zeroed<HostLightRecord>();
    fresh.position[1] = -4;
    fresh.intensity = 0.5;
    fresh.color[0] = fresh.color[1] = fresh.color[2] = 1;
    fresh.colorScale = 1;
    fresh.flags = 0x2;
    host.SetLight(added, &fresh, HostMask::kLightAll);
    auto back = Zeroed<HostLightRecord>();
    ASSERT_EQ(host.GetLight(added, &back, HostMask::kLightAll), 0);
    // The whole record is compared, so the fields left at zero, such as range and layer, must come
    // back as zero too. A default of the host showing through would fail here.
    EXPECT_EQ(std::memcmp(&back, &fresh, sizeof back), 0);

    // A flags-only write leaves the rest.
    auto flagsOnly = Zeroed<HostLightRecord>();
    flagsOnly.flags = 0x8;
    host.SetLight(added, &flagsOnly, HostMask::kLightFlags);
    EXPECT_EQ(host.Level().lights[1].flags, 0x8u);
    EXPECT_EQ(host.Level().lights[1].intensity, 0.5);
    EXPECT_EQ(host.GetLight(5, &back, HostMask::kLightAll), -1);
}

TEST(HostRecords, HeaderGivesTheMasterColormap) {
    RefHost host = MakeDecoratedHost();
    HostLevelHeader header{};
    ASSERT_EQ(host.GetLevelHeader(&header, HostMask::kHeaderAll), 0);
    EXPECT_EQ(Utf16ToUtf8(header.masterColormap), "master.cmp");
    HostLevelHeader other{};
    // Mask 0x1 does not cover the master colormap. The call still succeeds and leaves that field
    // as it was.
    ASSERT_EQ(host.GetLevelHeader(&other, 0x1), 0);
    EXPECT_TRUE(other.masterColormap == nullptr); // by value: the field is packed
}

TEST(HostRecords, StringsStayValidWhileTheLevelChanges) {
    RefHost host = MakeDecoratedHost();
    auto record = Zeroed<HostSurfaceRecord>();
    ASSERT_EQ(host.GetSurface(0, 0, &record, HostMask::kSurfaceMaterial), 0);
    // Just the pointer is kept, not a copy of the text, so the last check reads the host's own
    // memory after all the changes.
    const char16_t* material = record.material;
    // Grow the sector's surface list well past any reserve, and rename other surfaces.
    for (int i = 0; i < 64; ++i) {
        const double normal[3] = {0, 1, 0};
        // The cuts lie at y = 4 / (i + 2): 2, then 1.33, down to about 0.06. They move steadily
        // towards y = 0, so each one passes through the part of surface 0 that the previous cut
        // left.
        const int piece = host.SplitSurface(0, 0, normal, 0, 4.0 / (i + 2), 0);
        ASSERT_GE(piece, 0) << i;
        auto rename = Zeroed<HostSurfaceRecord>();
        rename.material = u"renamed.mat";
        host.SetSurface(0, piece, &rename, HostMask::kSurfaceMaterial);
    }
    // The name must still be readable after 64 splits and renames. Callers may therefore hold on
    // to such a pointer while they edit surfaces.
    EXPECT_EQ(Utf16ToUtf8(material), "stone.mat");
}

TEST(HostRecords, CornerLightRoundTripsAndRefusesBadCorners) {
    RefHost host = MakeDecoratedHost();
    // Values above 1 and below 0 are used on purpose: they must come back unchanged, without being
    // limited to a range.
    host.SetVertexLight(0, 1, 2, 0.5f, 1.5f, 2.5f, -1.0f);
    float light[4] = {};
    ASSERT_EQ(host.GetVertexLight(0, 1, 2, light), 0);
    EXPECT_EQ(light[0], 0.5f);
    EXPECT_EQ(light[1], 1.5f);
    EXPECT_EQ(light[2], 2.5f);
    EXPECT_EQ(light[3], -1.0f);
    // The neighbouring corner must still be dark, which shows that the write went to corner 2
    // alone.
    ASSERT_EQ(host.GetVertexLight(0, 1, 1, light), 0);
    EXPECT_EQ(light[0], 0.0f);
    EXPECT_EQ(host.GetVertexLight(0, 1, 4, light), -1);
    EXPECT_EQ(host.GetVertexLight(0, 1, -1, light), -1);
    host.SetVertexLight(0, 1, 4, 9, 9, 9, 9); // ignored
    // Surface 1 has corners 0 to 3. The write to corner 4 must not make its list of lights longer.
    EXPECT_EQ(host.Level().sectors[0].surfaces[1].light.size(), 4u);
}

TEST(HostRecords, FailureSwitchesFailTheChosenCallsOnly) {
    RefHost host = MakeDecoratedHost();
    // Surfaces and vertices are chosen by a pair of sector and index, sectors and lights by one
    // index. Each kind of call has its own set.
    host.Failures().getSurface.insert({0, 2});
    host.Failures().getSurfaceNormal.insert({1, 3});
    host.Failures().getVertexPosition.insert({0, 5});
    host.Failures().getSector.insert(1);
    host.Failures().getLight.insert(0);
    auto surface = Zeroed<HostSurfaceRecord>();
    EXPECT_EQ(host.GetSurface(0, 2, &surface, HostMask::kSurfaceAll), -1);
    EXPECT_EQ(host.GetSurface(0, 1, &surface, HostMask::kSurfaceAll), 0);
    // Surface 2 of sector 1 still reads well although surface 2 of sector 0 is set to fail, so
    // both parts of the pair have to match.
    EXPECT_EQ(host.GetSurface(1, 2, &surface, HostMask::kSurfaceAll), 0);
    double n[3];
    EXPECT_EQ(host.GetSurfaceNormal(1, 3, n), -1);
    EXPECT_EQ(host.GetSurfaceNormal(0, 3, n), 0);
    double x, y, z;
    EXPECT_EQ(host.GetVertexPosition(0, 5, &x, &y, &z), -1);
    EXPECT_EQ(host.GetVertexPosition(0, 4, &x, &y, &z), 0);
    auto sector = Zeroed<HostSectorRecord>();
    // Sector 1 fails here although reading its surface 2 worked above: a switch for the sector
    // record does not reach the sector's surfaces.
    EXPECT_EQ(host.GetSector(1, &sector, HostMask::kSectorAll), -1);
    EXPECT_EQ(host.GetSector(0, &sector, HostMask::kSectorAll), 0);
    auto light = Zeroed<HostLightRecord>();
    EXPECT_EQ(host.GetLight(0, &light, HostMask::kLightAll), -1);
}
