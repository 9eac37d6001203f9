// The demo level holds every kind of light, surface and link the baker and the cleave handle;
// each is counted from the level as loaded from its file.
#include "host/Utf16.h"
#include "scene/ResourceCaches.h"
#include "scene/SceneRecords.h"
#include "scene/SurfaceColors.h"
#include "tests/demo/DemoFixture.h"

#include <charconv>
#include <functional>
#include <vector>

namespace {

// A light with none of these flags counts as a point light below. ELight_Cleave is not among them,
// so a cleaving light can still be a point light.
constexpr std::uint32_t kSpecialLights = ELight_Sun | ELight_Sky | ELight_Anchor | ELight_Ambient;

int CountLights(const RefLevel& level, const std::function<bool(const RefLight&)>& match) {
    int count = 0;
    for (const RefLight& light : level.lights) {
        count += match(light) ? 1 : 0;
    }
    return count;
}

int CountSurfaces(const RefLevel& level, const std::function<bool(const RefSurface&)>& match) {
    int count = 0;
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            count += match(surface) ? 1 : 0;
        }
    }
    return count;
}

bool HasMaterial(const RefSurface& s) {
    return s.material != kNoString;
}

TEST_F(DemoProjectTest, HasSunWithAnchorSkyLightAmbientAndCleavingLight) {
    const RefLevel& level = Level();
    // Tests a single bit, so a light carrying two flags is counted under both.
    const auto flagged = [&](std::uint32_t flag) {
        return CountLights(level, [flag](const RefLight& l) { return (l.flags & flag) != 0; });
    };
    EXPECT_EQ(flagged(ELight_Sun), 1);
    EXPECT_EQ(flagged(ELight_Anchor), 1);
    EXPECT_EQ(flagged(ELight_Sky), 1);
    EXPECT_GE(flagged(ELight_Ambient), 1);
    EXPECT_GE(flagged(ELight_Cleave), 1);

    // The sun shines down: it stands above its anchor. The anchor itself lights nothing.
    const RefLight* sun = nullptr;
    // Both pointers refer into level.lights, and with several matches the last one would win. The
    // exact counts above are what make the choice unique.
    const RefLight* anchor = nullptr;
    for (const RefLight& light : level.lights) {
        if ((light.flags & ELight_Sun) != 0) {
            sun = &light;
        }
        if ((light.flags & ELight_Anchor) != 0) {
            anchor = &light;
        }
    }
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(anchor, nullptr);
    EXPECT_GT(sun->position.z - anchor->position.z, 1.0);
    EXPECT_EQ(anchor->range, 0.0);

    // Ambient lights multiply within a range, from inside a sector.
    for (const RefLight& light : level.lights) {
        if ((light.flags & ELight_Ambient) != 0) {
            EXPECT_GT(light.range, 0.0);
            // A sector index of 0 or more means the point lies inside a sector; a negative one
            // means none was found.
            EXPECT_GE(host->FindSectorAtPoint(light.position.x, light.position.y, light.position.z),
                      0);
        }
    }
}

TEST_F(DemoProjectTest, PointLightsAreColouredAndEachStandsInASector) {
    int reddish = 0;
    int bluish = 0;
    int points = 0;
    for (const RefLight& light : Level().lights) {
        if ((light.flags & kSpecialLights) != 0) {
            continue;
        }
        ++points;
        const auto& c = light.color;
        // A light is reddish when red exceeds 1.5 times blue: red 1.0 with blue 0.6 passes, as 1.0
        // > 0.9. White light counts as neither, and no light with non-negative channels can be
        // both.
        reddish += c[0] > 1.5f * c[2] ? 1 : 0;
        bluish += c[2] > 1.5f * c[0] ? 1 : 0;
        EXPECT_GT(light.range, 0.0);
        EXPECT_GE(host->FindSectorAtPoint(light.position.x, light.position.y, light.position.z), 0)
            << light.position.x << ", " << light.position.y << ", " << light.position.z;
    }
    EXPECT_GE(points, 3);
    EXPECT_GE(reddish, 1);
    EXPECT_GE(bluish, 1);
}

TEST_F(DemoProjectTest, HasBothKindsOfSkyAndEveryKindOfAdjoin) {
    const RefLevel& level = Level();
    EXPECT_GE(
        CountSurfaces(level, [](const RefSurface& s) { return (s.surfaceFlags & 0x200) != 0; }), 1);
    EXPECT_GE(
        CountSurfaces(level, [](const RefSurface& s) { return (s.surfaceFlags & 0x400) != 0; }), 1);
    // Needs the flag, a geometry mode and a material together. An adjoin flagged as drawn but
    // lacking one of the others falls into none of the three groups counted below.
    const auto drawnAdjoin = [](const RefSurface& s) {
        return s.HasAdjoin() && (s.adjoinFlags & kHostAdjoin_Drawn) != 0 && s.geometryMode != 0 &&
               HasMaterial(s);
    };
    // Surfaces are counted, not links, so one link seen from its two sectors is enough to reach 2.
    EXPECT_GE(CountSurfaces(level,
                            [&](const RefSurface& s) {
                                return drawnAdjoin(s) && (s.faceFlags & kHostFace_Translucent) != 0;
                            }),
              2); // both sides of the window
    EXPECT_GE(CountSurfaces(level,
                            [&](const RefSurface& s) {
                                return drawnAdjoin(s) && (s.faceFlags & kHostFace_Translucent) == 0;
                            }),
              2);
    // Only the flag decides here; geometry mode and material are not looked at.
    EXPECT_GE(CountSurfaces(level,
                            [](const RefSurface& s) {
                                return s.HasAdjoin() && (s.adjoinFlags & kHostAdjoin_Drawn) == 0;
                            }),
              2);
}

TEST_F(DemoProjectTest, HasASurfaceOfMoreThan24Corners) {
    // The limit is strict: a surface of exactly 24 corners does not count.
    EXPECT_GE(CountSurfaces(Level(), [](const RefSurface& s) { return s.corners.size() > 24; }), 1);
}

TEST_F(DemoProjectTest, HasTwoShownLayersEachHoldingSectors) {
    const RefLevel& level = Level();
    ASSERT_EQ(level.layers.size(), 2u);
    std::vector<int> sectors(level.layers.size(), 0);
    for (const RefSector& sector : level.sectors) {
        // Both bounds are fatal checks because the layer is used as an index just below.
        ASSERT_GE(sector.layer, 0);
        ASSERT_LT(static_cast<std::size_t>(sector.layer), level.layers.size());
        ++sectors[static_cast<std::size_t>(sector.layer)];
    }
    for (std::size_t i = 0; i < level.layers.size(); ++i) {
        EXPECT_TRUE(level.layers[i].shown) << i;
        EXPECT_TRUE(host->IsLayerShown(static_cast<int>(i))) << i;
        EXPECT_GT(sectors[i], 0) << i;
    }
}

TEST_F(DemoProjectTest, CogSurfaceSymbolNamesADrawnSurface) {
    int named = 0;
    for (const RefCog& cog : Level().cogs) {
        for (const RefCogSymbol& symbol : cog.symbols) {
            // Symbols of other types, and surface symbols left without a value, are passed over.
            if (symbol.type != kHostCogSymbol_Surface || symbol.value == kNoString) {
                continue;
            }
            const std::string text = Utf16ToUtf8(Level().strings.Get(symbol.value));
            int number = -1;
            // from_chars accepts no leading spaces and reports an error if there are no digits or
            // the number does not fit an int. It stops at the first character that is not a digit.
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            ASSERT_EQ(parsed.ec, std::errc()) << text;
            // Surfaces are numbered across the level, sector by sector.
            for (const RefSector& sector : Level().sectors) {
                const int count = static_cast<int>(sector.surfaces.size());
                // Walks the sectors, taking off each one's surface count until the number falls
                // inside one. With sectors of 6 and 10 surfaces, number 8 becomes 2 and names the
                // third surface of the second sector.
                if (number < count) {
                    const RefSurface& surface = sector.surfaces[static_cast<std::size_t>(number)];
                    EXPECT_NE(surface.geometryMode, 0);
                    EXPECT_TRUE(HasMaterial(surface));
                    ++named;
                    break;
                }
                number -= count;
            }
        }
    }
    // Only numbers that landed on a surface were counted, so the test cannot pass on a level whose
    // cogs name none.
    EXPECT_GE(named, 1);
}

// Through the colormap's lowest light-level row some surfaces emit light and ordinary ones do
// not; without a master colormap the bake would have nothing to look up.
TEST_F(DemoProjectTest, SomeSurfacesEmitThroughTheColormapAndMostDoNot) {
    ASSERT_NE(Level().masterColormap, kNoString);
    // One set of caches serves the whole loop, so sectors and surfaces sharing a resource go
    // through the same cache.
    CResourceCaches caches;
    int emitting = 0;
    int dark = 0;
    const std::uint32_t flags = ELightBake_Emissive;
    for (const RefSector& sector : Level().sectors) {
        // The colormap is chosen per sector and must be there before any of the sector's surfaces
        // is derived from it.
        const std::uint8_t* colormap =
            caches.LoadColormap(*host, Level().strings.Get(sector.colormap));
        ASSERT_NE(colormap, nullptr);
        for (const RefSurface& surface : sector.surfaces) {
            // Without a material there is nothing to derive colours from, so such surfaces count
            // as neither emitting nor dark.
            if (!HasMaterial(surface)) {
                continue;
            }
            const SurfaceColors colors =
                DeriveSurfaceColors(colormap, Level().strings.Get(surface.material),
                                    surface.extraLight, flags, caches, *host);
            // One channel above 0.5 is enough, so a surface glowing in pure red counts, while a
            // faint glow counts as dark.
            const bool emits =
                colors.emissive.x > 0.5f || colors.emissive.y > 0.5f || colors.emissive.z > 0.5f;
            (emits ? emitting : dark) += 1;
            EXPECT_GT(colors.albedo.w, 0.0f);
        }
    }
    EXPECT_GE(emitting, 1);
    // More than ten dark surfaces are needed for each emitting one: 3 emitting ones call for at
    // least 31 dark.
    EXPECT_GT(dark, 10 * emitting);
    // Looking up every colormap and material must not have made the host record a message of any
    // level, not just errors.
    EXPECT_TRUE(host->Messages().empty());
}

// Small enough for the default bake to take seconds: a few thousand vertices.
TEST_F(DemoProjectTest, StaysWithinTheVertexBudget) {
    std::size_t vertices = 0;
    for (const RefSector& sector : Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            // Counts corners per surface, so a point shared by several surfaces is counted once
            // for each: a plain box gives 24, not 8.
            vertices += surface.corners.size();
        }
    }
    // The lower bound keeps the demo from shrinking to a trivial level; both bounds are exclusive.
    EXPECT_GT(vertices, 1000u);
    EXPECT_LT(vertices, 5000u);
}

} // namespace
