/*
 * Runs SelectOrCreateLight against a reference host and checks the level, the selection and the
 * edit mode afterwards. The tests cover an empty level, levels that already hold a matching light,
 * a level that lacks the kind, and lights whose reads fail. SetLights prepares the level where one
 * is needed, and the host's failure settings then make chosen lights unreadable. Together they pin
 * the rule that the lowest readable match wins and a light is added when there is none.
 */
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"
#include "scene/SceneRecords.h"
#include "ui/LightTools.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Kind {
    const char* name;
    unsigned flag;
};

const Kind kKinds[] = {{"sun", ELight_Sun}, {"sky", ELight_Sky}, {"anchor", ELight_Anchor}};

// A host whose level holds lights with these flags, at distinct places.
void SetLights(RefHost& host, const std::vector<std::uint32_t>& flags) {
    LevelBuilder builder;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        LightDesc light;
        // The x position is the index plus one, so a light that was moved or swapped can be
        // recognised.
        light.position = {static_cast<double>(i) + 1.0, 2.0, 3.0};
        light.flags = flags[i];
        // Intensity and range differ from the 1 and 0 of a newly created light, so writing those
        // defaults over an existing light would be noticed.
        light.intensity = 0.25;
        light.range = 4.0;
        builder.AddLight(light);
    }
    host.SetLevel(builder.Take());
}

} // namespace

TEST(LightTools, EmptyLevelGetsTheLightCreatedAtTheOriginAndSelected) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // A fresh host for each kind, so a light made for the previous kind cannot affect the
        // result.
        RefHost host;
        SelectOrCreateLight(host, kind.flag);

        ASSERT_EQ(host.GetLightCount(), 1);
        HostLightRecord r{};
        // The record is checked after a successful read. A negative result means failure and would
        // leave nothing to compare.
        ASSERT_GE(host.GetLight(0, &r, HostMask::kLightAll), 0);
        EXPECT_EQ(r.position[0], 0.0);
        EXPECT_EQ(r.position[1], 0.0);
        EXPECT_EQ(r.position[2], 0.0);
        EXPECT_EQ(r.intensity, 1.0);
        EXPECT_EQ(r.range, 0.0);
        EXPECT_EQ(r.color[0], 1.0f);
        EXPECT_EQ(r.color[1], 1.0f);
        EXPECT_EQ(r.color[2], 1.0f);
        EXPECT_EQ(r.colorScale, 1.0f);
        for (const std::uint8_t byte : r.reserved) {
            EXPECT_EQ(byte, 0);
        }
        EXPECT_EQ(r.flags, kind.flag);
        EXPECT_EQ(r.layer, 0);
        EXPECT_EQ(host.EditMode(), 5);
        EXPECT_EQ(host.SelectedItem(), 0);

        // Pressed again: the same light, no second one.
        host.SelectItem(-1);
        // The selection was set to -1 just before, so finding 0 again proves that this call
        // selected the light.
        SelectOrCreateLight(host, kind.flag);
        EXPECT_EQ(host.GetLightCount(), 1);
        EXPECT_EQ(host.SelectedItem(), 0);
    }
}

TEST(LightTools, FirstMatchingLightIsSelectedAndLeftUnchanged) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> flags;
        unsigned kind;
        int selected;
    };
    // The kind is matched as a bit among others, not as the whole flags value: a light that is
    // both sun and sky answers to either button.
    const Case cases[] = {
        {"two suns: the lower index", {0x0, ELight_Sun, 0x0, ELight_Sun}, ELight_Sun, 1},
        {"sun and sky on one light, sun button", {0x0, ELight_Sun | ELight_Sky}, ELight_Sun, 1},
        {"sun and sky on one light, sky button", {0x0, ELight_Sun | ELight_Sky}, ELight_Sky, 1},
        {"other bits besides the kind",
         {ELight_Sun, ELight_NotBlocked | ELight_Anchor | ELight_Cleave},
         ELight_Anchor,
         1},
        {"sky after an ambient light",
         {ELight_Ambient, ELight_SpotLight, ELight_Sky},
         ELight_Sky,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefHost host;
        SetLights(host, c.flags);
        // A copy taken before the call, to compare the host's lights with afterwards.
        const std::vector<RefLight> before = host.Level().lights;

        SelectOrCreateLight(host, c.kind);
        EXPECT_EQ(host.EditMode(), kHostEditMode_Lights);
        EXPECT_EQ(host.SelectedItem(), c.selected);
        // Stops here if the number of lights changed, since the loop indexes both lists together.
        ASSERT_EQ(host.Level().lights.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const RefLight& now = host.Level().lights[i];
            EXPECT_EQ(now.flags, before[i].flags);
            EXPECT_EQ(now.position.x, before[i].position.x);
            EXPECT_EQ(now.intensity, before[i].intensity);
            EXPECT_EQ(now.range, before[i].range);
        }
        // Selecting an existing light edits nothing, so it leaves no undo step and prints no
        // message.
        EXPECT_TRUE(host.UndoSteps().empty());
        EXPECT_TRUE(host.Messages().empty());
    }
}

TEST(LightTools, MissingKindIsAddedAfterTheExistingLights) {
    RefHost host;
    SetLights(host, {ELight_Sun, ELight_Sky});
    SelectOrCreateLight(host, ELight_Anchor);
    ASSERT_EQ(host.GetLightCount(), 3);
    // The two existing lights keep indices 0 and 1, so the new one is at 2.
    EXPECT_EQ(host.SelectedItem(), 2);
    EXPECT_EQ(host.Level().lights[2].flags, static_cast<std::uint32_t>(ELight_Anchor));
    EXPECT_EQ(host.Level().lights[0].flags, static_cast<std::uint32_t>(ELight_Sun));
}

TEST(LightTools, UnreadableLightsArePassedOver) {
    RefHost host;
    SetLights(host, {ELight_Sun, ELight_Sun, ELight_Sky});
    // Reading light 0 now fails, so the search goes on to the second sun at index 1 and adds
    // nothing.
    host.Failures().getLight = {0};
    SelectOrCreateLight(host, ELight_Sun);
    EXPECT_EQ(host.SelectedItem(), 1);
    EXPECT_EQ(host.GetLightCount(), 3);

    // With every sun unreadable a new one is made.
    host.Failures().getLight = {0, 1};
    // Lights 0 and 1 fail to read and light 2 is a sky, so the new sun becomes index 3.
    SelectOrCreateLight(host, ELight_Sun);
    EXPECT_EQ(host.GetLightCount(), 4);
    EXPECT_EQ(host.SelectedItem(), 3);
}
