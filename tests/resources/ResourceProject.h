#pragma once
// A project folder with cmp/ and mat/ in a scratch folder, opened in the reference host, and a
// fresh pair of caches.

#include "refhost/host/RefHost.h"
#include "scene/ResourceCaches.h"
#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using MessageList = std::vector<std::pair<int, std::u16string>>;

class ResourceProject : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(project.Path() / "cmp");
        std::filesystem::create_directory(project.Path() / "mat");
        host.SetProjectFolder(project.Path());
    }

    // Writes a file relative to the project folder, replacing any earlier one.
    void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(project.Path() / relative, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << relative;
    }

    // Every message posted so far, as (level, text).
    MessageList Messages() const {
        MessageList out;
        for (const HostMessageEntry& entry : host.Messages()) {
            out.emplace_back(entry.level, entry.text);
        }
        return out;
    }

    ScratchFolder project;
    RefHost host;
    CResourceCaches caches;
};
