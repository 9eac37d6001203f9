/*
 * Bakes the same generated level twice with default settings, once where it is generated and once
 * shifted, and compares the stored corner light channel by channel. The fixed seed gives both
 * bakes the same rooms, so position is the only input that differs.
 */
#include "Anywhere.h"

#include "applib/levelgen/LevelGen.h"
#include "bake/VeltraneBaker.h"
#include "refhost/geometry/LevelEdit.h"
#include "refhost/host/RefHost.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

std::vector<CornerLight> BakedLight(const Vec3d& offset) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Rooms, 300, 1));
    MoveLevel(builder.Level(), offset);
    RefHost host(builder.Take());
    CVeltraneBaker baker(&host);
    if (!baker.InitDevice() || !baker.Bake(0, BakeSettings{})) {
        throw std::runtime_error("bake failed");
    }
    return AllCornerLight(host.Level());
}

} // namespace

double LargestChangeWhenMoved(const Vec3d& offset) {
    const std::vector<CornerLight> here = BakedLight({0, 0, 0});
    const std::vector<CornerLight> there = BakedLight(offset);
    if (here.size() != there.size()) {
        throw std::runtime_error("the moved level has other corners");
    }
    double largest = 0;
    for (std::size_t i = 0; i < here.size(); ++i) {
        for (std::size_t c = 0; c < here[i].size(); ++c) {
            const double a = here[i][c], b = there[i][c];
            // The floor of 0.001 keeps a black corner from dividing by zero: 0 against 0.0005
            // counts as 0.5, while 2.0 against 2.1 counts as 0.05.
            largest = std::max(largest, std::fabs(a - b) / std::max(std::fabs(a), 0.001));
        }
    }
    return largest;
}
