// The process-wide registry of module resources.

#include "platform/module/ModuleResources.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using vmod::ResourceType;

// The terminating zero is left out, so "seven" becomes five bytes.
std::vector<std::uint8_t> Bytes(const char* text) {
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

// Takes the length from the blob, since its bytes carry no terminator.
std::string Text(const vmod::ResourceBlob& blob) {
    return std::string(static_cast<const char*>(blob.data), blob.size);
}

class ModuleResources : public ::testing::Test {
protected:
    // The registry outlives each test, so a module name that a new test registers must be removed
    // here too, or its resources leak into later tests.
    void TearDown() override {
        vmod::UnregisterModuleResources("alpha");
        vmod::UnregisterModuleResources("beta");
    }
};

TEST_F(ModuleResources, AreFoundByModuleTypeAndId) {
    // All three entries share id 7 and differ only in module or type, so a key that dropped either
    // would return the wrong text.
    vmod::RegisterResource("alpha", ResourceType::RcData, 7, Bytes("seven"));
    vmod::RegisterResource("alpha", ResourceType::Dialog, 7, Bytes("dialog"));
    vmod::RegisterResource("beta", ResourceType::RcData, 7, Bytes("other"));

    const auto seven = vmod::FindResource("alpha", ResourceType::RcData, 7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(Text(*seven), "seven");
    EXPECT_EQ(Text(*vmod::FindResource("alpha", ResourceType::Dialog, 7)), "dialog");
    EXPECT_EQ(Text(*vmod::FindResource("beta", ResourceType::RcData, 7)), "other");
    EXPECT_FALSE(vmod::FindResource("alpha", ResourceType::RcData, 8));
    EXPECT_FALSE(vmod::FindResource("gamma", ResourceType::RcData, 7));
}

TEST_F(ModuleResources, ReplacingChangesTheBytesButTheSameBytesKeepTheirAddress) {
    vmod::RegisterResource("alpha", ResourceType::RcData, 1, Bytes("first"));
    const auto before = vmod::FindResource("alpha", ResourceType::RcData, 1);
    // Registering identical bytes must not move them, so a pointer obtained earlier stays usable.
    vmod::RegisterResource("alpha", ResourceType::RcData, 1, Bytes("first"));
    EXPECT_EQ(vmod::FindResource("alpha", ResourceType::RcData, 1)->data, before->data);
    // From here on before->data is not read again; the test promises nothing about old bytes once
    // they are replaced.
    vmod::RegisterResource("alpha", ResourceType::RcData, 1, Bytes("second"));
    EXPECT_EQ(Text(*vmod::FindResource("alpha", ResourceType::RcData, 1)), "second");
}

TEST_F(ModuleResources, UnregisteringAModuleRemovesOnlyItsResources) {
    vmod::RegisterResource("alpha", ResourceType::RcData, 1, Bytes("a1"));
    vmod::RegisterResource("alpha", ResourceType::RcData, 2, Bytes("a2"));
    // Shares id 1 with alpha, so removal by id alone would be caught.
    vmod::RegisterResource("beta", ResourceType::RcData, 1, Bytes("b1"));
    vmod::UnregisterModuleResources("alpha");
    EXPECT_FALSE(vmod::FindResource("alpha", ResourceType::RcData, 1));
    EXPECT_FALSE(vmod::FindResource("alpha", ResourceType::RcData, 2));
    EXPECT_TRUE(vmod::FindResource("beta", ResourceType::RcData, 1));
}

TEST_F(ModuleResources, AnEmptyBlobIsFoundWithSizeZero) {
    vmod::RegisterResource("alpha", ResourceType::RcData, 3, {});
    const auto blob = vmod::FindResource("alpha", ResourceType::RcData, 3);
    // Being found is told by the optional, not by the size, so an empty resource differs from an
    // absent one.
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size, 0u);
}

} // namespace
