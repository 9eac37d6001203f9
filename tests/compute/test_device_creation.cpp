// Device creation and the owning pointer.

#include "platform/compute/Compute.h"

#include <gtest/gtest.h>

namespace {

using vc::FeatureLevel;

// Doesn't build on DeviceTest, because these tests examine creation itself and some need it to
// fail. Resetting the hooks afterwards keeps a lowered level limit or a forced failure from
// reaching the next test.
class DeviceCreation : public ::testing::Test {
protected:
    void TearDown() override { vc::testing::ResetHooks(); }
};

// The request list is in order of preference: the first supported entry wins, not the highest.
// Asking for 10.0 and then 11.1 gives 10.0 on an 11.1 device. An empty list stands for the
// defaults, which yield 11.0 even where 11.1 is supported. A level that isn't known at all is an
// invalid argument, unlike a known one the device lacks.
TEST_F(DeviceCreation, TakesTheFirstRequestedLevelTheDeviceSupports) {
    struct Case {
        const char* what;
        std::vector<FeatureLevel> requested;
        FeatureLevel maxSupported;
        vc::HResult result;
        FeatureLevel chosen;
    } cases[] = {
        {"11.1 on 11.1",
         {FeatureLevel::Level_11_1},
         FeatureLevel::Level_11_1,
         vc::kOk,
         FeatureLevel::Level_11_1},
        {"11.1 on an 11.0 device",
         {FeatureLevel::Level_11_1},
         FeatureLevel::Level_11_0,
         vc::kUnsupported,
         FeatureLevel{}},
        {"11.1 or 11.0 on an 11.0 device",
         {FeatureLevel::Level_11_1, FeatureLevel::Level_11_0},
         FeatureLevel::Level_11_0,
         vc::kOk,
         FeatureLevel::Level_11_0},
        {"10.0 first",
         {FeatureLevel::Level_10_0, FeatureLevel::Level_11_1},
         FeatureLevel::Level_11_1,
         vc::kOk,
         FeatureLevel::Level_10_0},
        {"defaults", {}, FeatureLevel::Level_11_1, vc::kOk, FeatureLevel::Level_11_0},
        {"an unknown level",
         {FeatureLevel(0x9300)},
         FeatureLevel::Level_11_1,
         vc::kInvalidArg,
         FeatureLevel{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::testing::GetHooks().maxSupportedLevel = c.maxSupported;
        vc::Ref<vc::Device> device;
        vc::Ref<vc::DeviceContext> context;
        FeatureLevel chosen{};
        // An empty request is passed as a null pointer with count 0, the form that selects the
        // defaults.
        const vc::HResult hr = vc::CreateDevice(
            c.requested.empty() ? nullptr : c.requested.data(), std::uint32_t(c.requested.size()),
            7, device.GetAddressOf(), &chosen, context.GetAddressOf());
        EXPECT_EQ(hr, c.result);
        EXPECT_EQ(bool(device), c.result == vc::kOk);
        EXPECT_EQ(bool(context), c.result == vc::kOk);
        if (c.result == vc::kOk) {
            EXPECT_EQ(chosen, c.chosen);
            EXPECT_EQ(device->GetFeatureLevel(), c.chosen);
        }
    }
}

TEST_F(DeviceCreation, TheFailureHookCreatesNothing) {
    vc::testing::GetHooks().failDeviceCreation = true;
    const FeatureLevel level = FeatureLevel::Level_11_1;
    // Non-null dummies, so the checks below prove that a failed creation clears both pointers.
    vc::Device* device = reinterpret_cast<vc::Device*>(0x1);
    vc::DeviceContext* context = reinterpret_cast<vc::DeviceContext*>(0x1);
    EXPECT_EQ(vc::CreateDevice(&level, 1, 7, &device, nullptr, &context), vc::kFail);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(context, nullptr);
}

TEST_F(DeviceCreation, WithNowhereToPutTheDeviceItOnlyChecks) {
    const FeatureLevel level = FeatureLevel::Level_11_1;
    FeatureLevel chosen{};
    // Without a device or context pointer nothing is handed out, yet the level is still chosen and
    // reported. The result is kFalse, which counts as success, so comparing with kOk alone would
    // misread it.
    EXPECT_EQ(vc::CreateDevice(&level, 1, 7, nullptr, &chosen, nullptr), vc::kFalse);
    EXPECT_TRUE(vc::Succeeded(vc::kFalse));
    EXPECT_EQ(chosen, FeatureLevel::Level_11_1);
}

TEST_F(DeviceCreation, RefCountsReferences) {
    const FeatureLevel level = FeatureLevel::Level_11_1;
    vc::Device* raw = nullptr;
    ASSERT_EQ(vc::CreateDevice(&level, 1, 7, &raw, nullptr, nullptr), vc::kOk);

    vc::Ref<vc::Device> owner;
    owner.Attach(raw); // takes the creation reference
    {
        vc::Ref<vc::Device> copy = owner;
        // owner and copy hold one reference each, so AddRef makes three. The move below passes
        // copy's reference on without adding one and leaves copy empty.
        EXPECT_EQ(raw->AddRef(), 3u);
        EXPECT_EQ(raw->Release(), 2u);
        vc::Ref<vc::Device> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(moved.Get(), raw);
    }
    // moved gave its reference back at the end of the block, which leaves owner's, and AddRef
    // makes two.
    EXPECT_EQ(raw->AddRef(), 2u);
    raw->Release();

    vc::Device* detached = owner.Detach();
    EXPECT_FALSE(owner);
    EXPECT_EQ(detached->Release(), 0u); // the last reference deletes it
}

TEST_F(DeviceCreation, ReleaseAndGetAddressOfLetsGoOfTheOldObject) {
    const FeatureLevel level = FeatureLevel::Level_11_1;
    vc::Ref<vc::Device> device;
    ASSERT_EQ(vc::CreateDevice(&level, 1, 7, device.GetAddressOf(), nullptr, nullptr), vc::kOk);
    vc::Device* first = device.Get();
    // The extra reference keeps the first device alive after the pointer lets go of it. Without it
    // the address comparison below could meet a new device placed at the same address.
    first->AddRef();
    ASSERT_EQ(vc::CreateDevice(&level, 1, 7, device.ReleaseAndGetAddressOf(), nullptr, nullptr),
              vc::kOk);
    EXPECT_NE(device.Get(), first);
    EXPECT_EQ(first->Release(), 0u); // ours was the only reference left
}

} // namespace
