// Baking the demo shows each of its lights where the level puts it. Fewer rays than the
// default keep the bakes short; what is checked does not depend on the ray count.
#include "bake/VeltraneBaker.h"
#include "host/Utf16.h"
#include "platform/compute/Compute.h"
#include "tests/demo/DemoFixture.h"

#include <optional>

namespace {

BakeSettings QuickSettings() {
    BakeSettings s;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 256;
    s.indirect_bounces = 1;
    return s;
}

// The chosen switch is set last, after all five light kinds are cleared; the other order would
// turn it off again. Gamma correction is off too, so the comparisons use values it has not
// reshaped.
BakeSettings Only(std::int32_t BakeSettings::*enabled) {
    BakeSettings s = QuickSettings();
    s.bake_point_lights = 0;
    s.bake_sun_light = 0;
    s.bake_sky_light = 0;
    s.bake_emissive_light = 0;
    s.bake_indirect_light = 0;
    s.gamma_correct = 0;
    s.*enabled = 1;
    return s;
}

class DemoBakeTest : public DemoProjectTest {
protected:
    // Each call uses a new baker on the same host, so a second bake sees any edits made to the
    // host's level. A fatal failure here returns only from this helper, and the test continues.
    void Bake(const BakeSettings& settings) {
        CVeltraneBaker baker(host.get());
        ASSERT_TRUE(baker.InitDevice());
        ASSERT_TRUE(baker.Bake(0, settings));
        for (const HostMessageEntry& message : host->Messages()) {
            EXPECT_NE(message.level, kHostMessage_Error) << Utf16ToUtf8(message.text);
        }
    }

    // The light of a floor corner at `point` in `sector`.
    CornerLight FloorLight(int sector, const Vec3d& point) const {
        const RefSector& s = Level().sectors[static_cast<std::size_t>(sector)];
        for (const RefSurface& surface : s.surfaces) {
            bool floor = true;
            std::optional<std::size_t> at;
            for (std::size_t k = 0; k < surface.corners.size(); ++k) {
                const Vec3d& p = s.vertices[static_cast<std::size_t>(surface.corners[k])];
                // A surface counts as floor only if every corner has exactly the point's height,
                // which rules out walls that share the corner. Comparisons are exact, so points
                // must be given as the level stores them.
                floor = floor && p.z == point.z;
                if (p == point) {
                    at = k;
                }
            }
            if (floor && at) {
                // The light array runs parallel to the corners, so the corner's position in the
                // surface picks its light.
                return surface.light[*at];
            }
        }
        // The zero light returned after this failure lets the test run on to its other checks.
        ADD_FAILURE() << "no floor corner at " << point.x << ", " << point.y << " in " << sector;
        return {};
    }
};

TEST_F(DemoBakeTest, SunLeavesAShadowByTheCourtyardsEastWallAndRoomsTakeTheirLightsColour) {
    Bake(QuickSettings());
    // Three places along the wall are compared, at x = 2 and x = 7. With a shaded value of 0.5,
    // the sunlit one must exceed 0.6.
    for (const double y : {8.0, 11.0, 14.0}) {
        const CornerLight sunlit = FloorLight(kDemoCourtyard, {2.0, y, 0.0});
        const CornerLight shaded = FloorLight(kDemoCourtyard, {7.0, y, 0.0});
        EXPECT_GT(sunlit[0], 1.2f * shaded[0]) << y;
    }
    const CornerLight hall = FloorLight(kDemoHall, {2.0, 3.0, 0.0});
    EXPECT_GT(hall[1], 2.0f * hall[3]); // red over blue
    const CornerLight gallery = FloorLight(kDemoGallery, {11.0, 3.0, 0.0});
    EXPECT_GT(gallery[3], 1.2f * gallery[1]); // blue over red
}

TEST_F(DemoBakeTest, GlowingAlcoveLightsItsFloorWithoutAnyLamp) {
    Bake(Only(&BakeSettings::bake_emissive_light));
    const CornerLight alcove = FloorLight(kDemoAlcove, {11.0, -1.0, 0.0});
    EXPECT_GT(alcove[1] + alcove[2] + alcove[3], 0.1f);
    const CornerLight courtyard = FloorLight(kDemoCourtyard, {4.0, 11.0, 0.0});
    // Exact zero in all four values: no emitted light may leak this far.
    EXPECT_EQ(courtyard, (CornerLight{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(DemoBakeTest, AmbientLightTintsTheAnnexAlone) {
    const BakeSettings settings = Only(&BakeSettings::bake_point_lights);
    Bake(settings);
    const CornerLight annexTinted = FloorLight(kDemoAnnex, {18.0, 3.0, 0.0});
    const CornerLight galleryTinted = FloorLight(kDemoGallery, {11.0, 3.0, 0.0});

    // Edits the host's own level in place, so the second bake differs from the first only in the
    // ambient range.
    for (RefLight& light : host->Level().lights) {
        if ((light.flags & ELight_Ambient) != 0) {
            light.range = 0.0; // reaches nothing
        }
    }
    Bake(settings);
    const CornerLight annexPlain = FloorLight(kDemoAnnex, {18.0, 3.0, 0.0});
    const CornerLight galleryPlain = FloorLight(kDemoGallery, {11.0, 3.0, 0.0});

    // Both red values are divisors below, so they must not be zero.
    ASSERT_GT(annexPlain[1], 0.0f);
    ASSERT_GT(annexTinted[1], 0.0f);
    // Bluer: the blue channel gains more than the red one.
    EXPECT_GT(annexTinted[3] / annexTinted[1], 1.15f * (annexPlain[3] / annexPlain[1]));
    // Exact equality also requires that baking twice gives identical results wherever the ambient
    // light does not reach.
    EXPECT_EQ(galleryTinted, galleryPlain);
}

} // namespace
