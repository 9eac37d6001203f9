// The editor without a usable display: one line saying so and exit 1, where Qt would abort or
// crash; --help and --version still answer.
// Only the header's shell runner is used here; its veltrane runner is given the editor.
#define VELTRANE_EXE VELTRANE_EDITOR_PATH
#include "support/VeltraneRun.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* environment; // put before the command; "env -u DISPLAY" clears the display
    const char* arguments;
    int status;
    const char* output; // part of what it prints
};

TEST(EditorWithoutDisplay, SaysSoOrAnswersHelpAndVersion) {
    const std::string noDisplay = "no display: start it in a desktop session, or under xvfb-run "
                                  "for --screenshot";
    const Case cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb", "", 1, noDisplay.c_str()},
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb",
         "--screenshot shot.png level.json", 1, noDisplay.c_str()},
        // A display that no server answers.
        {"env DISPLAY=:9999 QT_QPA_PLATFORM=xcb", "", 1, noDisplay.c_str()},
        // Windowless platforms cannot show the view's OpenGL windows.
        {"env QT_QPA_PLATFORM=offscreen", "--screenshot shot.png level.json", 1, noDisplay.c_str()},
        {"env -u QT_QPA_PLATFORM", "-platform minimal", 1, noDisplay.c_str()},
        {"env -u DISPLAY -u WAYLAND_DISPLAY", "--help", 0, "--screenshot <FILE>"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY", "--version", 0, "Veltrane Editor "},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("cd /tmp && ") + c.environment + " " +
                                 ShellQuoted(VELTRANE_EDITOR_PATH) + " " + c.arguments;
        const VeltraneRun run = RunShellLine(line);
        EXPECT_EQ(run.status, c.status) << line << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << line << "\n" << run.output;
        if (c.status != 0) {
            // One line, and nothing of Qt's own complaints.
            EXPECT_EQ(run.output, noDisplay + "\n") << line;
        }
    }
}

} // namespace
