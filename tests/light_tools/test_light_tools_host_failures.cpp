// Host failures that a real level cannot produce, played by a mock host.
#include "scene/SceneRecords.h"
#include "tests/support/MockHost.h"
#include "ui/LightTools.h"

#include <gtest/gtest.h>
#include <vector>

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;

namespace {

// A light list whose records are given by flags; a negative entry stands for a record the host
// cannot read.
void ServeLightFlags(MockHostLevel& level, std::vector<long long> flags) {
    ON_CALL(level, GetLightCount()).WillByDefault(Return(static_cast<int>(flags.size())));
    ON_CALL(level, GetLight(_, _, _))
        .WillByDefault(Invoke([flags](int i, HostLightRecord* record, std::uint32_t mask) {
            if (i < 0 || i >= static_cast<int>(flags.size()) || flags[i] < 0) {
                return -1;
            }
            if (mask & HostMask::kLightFlags) {
                record->flags = static_cast<std::uint32_t>(flags[i]);
            }
            return 0;
        }));
}

} // namespace

TEST(LightToolsHostFailures, FailedReadIsPassedOverWhateverItLeftInTheRecord) {
    NiceMock<MockHostEditor> host;
    NiceMock<MockHostLevel> level;
    ON_CALL(host, GetLevel()).WillByDefault(Return(&level));
    ON_CALL(level, GetLightCount()).WillByDefault(Return(3));
    // Light 0 fills in "sun" but reports failure; light 2 is the readable sun.
    ON_CALL(level, GetLight(_, _, _))
        .WillByDefault(Invoke([](int i, HostLightRecord* record, std::uint32_t) {
            record->flags = (i == 1) ? 0u : static_cast<std::uint32_t>(ELight_Sun);
            return i == 0 ? -1 : 0;
        }));
    EXPECT_CALL(level, GetLight(_, _, HostMask::kLightFlags)).Times(3);
    EXPECT_CALL(level, AddLight()).Times(0);
    EXPECT_CALL(host, SetEditMode(kHostEditMode_Lights));
    EXPECT_CALL(host, SelectItem(2));
    SelectOrCreateLight(host, ELight_Sun);
}

TEST(LightToolsHostFailures, FailedAddLightWritesAndSelectsNothing) {
    NiceMock<MockHostEditor> host;
    NiceMock<MockHostLevel> level;
    ON_CALL(host, GetLevel()).WillByDefault(Return(&level));
    ServeLightFlags(level, {0x0});
    EXPECT_CALL(level, AddLight()).WillOnce(Return(-1));
    EXPECT_CALL(level, SetLight(_, _, _)).Times(0);
    EXPECT_CALL(host, SetEditMode(_)).Times(0);
    EXPECT_CALL(host, SelectItem(_)).Times(0);
    SelectOrCreateLight(host, ELight_Sky);
}

TEST(LightToolsHostFailures, NoOpenLevelDoesNothing) {
    StrictMock<MockHostEditor> host;
    EXPECT_CALL(host, GetLevel()).WillOnce(Return(nullptr));
    SelectOrCreateLight(host, ELight_Sun); // any other call fails the strict mock
}
