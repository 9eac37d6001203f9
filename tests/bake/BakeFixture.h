#pragma once
// A reference host with a level and a baker with a ready device, for bake tests.

#include "bake/VeltraneBaker.h"
#include "platform/compute/Compute.h"
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/RefHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Settings with every kind of light off, no post-processing and no smoothing: tests switch on
// what they look at.
inline BakeSettings NothingEnabled() {
    BakeSettings s;
    s.bake_point_lights = 0;
    s.bake_sun_light = 0;
    s.bake_sky_light = 0;
    s.bake_emissive_light = 0;
    s.bake_indirect_light = 0;
    s.gamma_correct = 0;
    s.physical_falloff = 0;
    s.normal_smoothing_angle = 0;
    return s;
}

// Two stone rooms joined by an open wall, a point light in the first.
inline LevelBuilder TwoLitRooms() {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    b.AddBox({0, 0, 0}, {10, 10, 10});
    b.AddBox({10, 0, 0}, {20, 10, 10});
    b.AddOpenWall(0, 1);
    b.AddLight({.position = {5, 5, 5}, .range = 40});
    return b;
}

class BakeTest : public ::testing::Test {
protected:
    void TearDown() override {
        vc::testing::ResetHooks();
        vc::SetWorkerThreads(0);
    }

    // Moves the builder's level into a fresh host and makes a baker with a device for it.
    void Start(LevelBuilder& builder) {
        host = std::make_unique<RefHost>(builder.Take());
        baker = std::make_unique<CVeltraneBaker>(host.get());
        ASSERT_TRUE(baker->InitDevice());
    }

    const CornerLight& Light(int sector, int surface, int corner) const {
        return host->Level().sectors[sector].surfaces[surface].light[corner];
    }

    std::vector<std::u16string> MessageTexts(int level) const {
        std::vector<std::u16string> texts;
        for (const HostMessageEntry& m : host->Messages()) {
            if (m.level == level) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }

    bool HasMessage(int level, std::u16string_view text) const {
        for (const HostMessageEntry& m : host->Messages()) {
            if (m.level == level && m.text == text) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<RefHost> host;
    std::unique_ptr<CVeltraneBaker> baker;
};
