/*
 * Each test writes the demo into its own folder, reads the level back and gives it to a host, so
 * the tests see what survived the file format.
 */
#pragma once
// The demo project written to a scratch folder and loaded back into a reference host.

#include "applib/demo/DemoLevel.h"
#include "applib/demo/DemoProject.h"
#include "refhost/host/RefHost.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class DemoProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(WriteDemoProject(project.Path(), &error)) << error;
        loaded = LoadLevelFile(project.Path() / kDemoLevelFileName);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        host = std::make_unique<RefHost>(loaded.level, project.Path());
    }

    const RefLevel& Level() const { return host->Level(); }

    // Declared first and so destroyed last: the host, which was given this path, goes before it.
    ScratchFolder project;
    LevelLoadResult loaded;
    std::unique_ptr<RefHost> host;
};
