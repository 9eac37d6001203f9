// The installed tree as a user gets it: `cmake --install` into a temporary prefix, the tree then
// moved to another folder (so that nothing can lean on where it was installed, nor on the build
// tree), and the programs run from there.
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The installation is made once for the whole suite and kept in static members, since every test
// only needs to read the finished tree. SetUpTestSuite fills them before the first test and SetUp
// checks the outcome before each one. Tests that write output put it elsewhere in the scratch
// folder, beside the tree and not in it.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchFolder>();
        const fs::path prefix = scratch_->Path() / "prefix";
        // The outcome is kept, not asserted here, so that SetUp can fail each test with the
        // installer's own output.
        installRun_ = RunShellLine(ShellQuoted(VELTRANE_CMAKE) + " --install " +
                                   ShellQuoted(VELTRANE_BUILD_TREE) + " --prefix " +
                                   ShellQuoted(prefix.string()));
        tree_ = scratch_->Path() / "moved";
        // A failed install may leave no prefix to move, and rename would then throw. Both paths
        // lie in the same scratch folder, so the move stays within one file system, which rename
        // needs.
        if (installRun_.status == 0) {
            fs::rename(prefix, tree_);
        }
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs against a
    // tree that was not installed.
    void SetUp() override { ASSERT_EQ(installRun_.status, 0) << installRun_.output; }

    static fs::path Program(const char* name) { return tree_ / VELTRANE_INSTALL_BINDIR / name; }

    // Runs an installed program with the dynamic loader telling which libraries it starts.
    static VeltraneRun RunTracingLibraries(const std::string& line) {
        // With LD_DEBUG=libs the glibc loader reports each library it initialises. Setting it
        // through env limits it to this one command line.
        return RunShellLine("env LD_DEBUG=libs " + line);
    }

    // Every library of this project the run started came from the moved tree: none from the
    // build tree, none from where the tree was installed.
    static void ExpectOwnLibrariesOnly(const VeltraneRun& run) {
        std::istringstream lines(run.output);
        std::string line;
        int own = 0;
        // Captures the whole path up to the next blank, and only when it contains "veltrane": a
        // line ending in "calling init: /lib/libc.so.6" is passed over.
        const std::regex started(R"(calling init: (\S*veltrane\S*))");
        for (std::smatch match; std::getline(lines, line);) {
            if (std::regex_search(line, match, started)) {
                // Copied out, because the match only points into line, which the next getline
                // overwrites.
                const std::string library = match[1];
                // rfind with position 0 can match only at the very start, so this is a test for
                // the prefix tree_.
                EXPECT_EQ(library.rfind(tree_.string(), 0), 0u) << library;
                ++own;
            }
        }
        // Without a lower bound, output with no trace in it would pass, as the loop would have
        // checked nothing.
        EXPECT_GE(own, 2) << "the dialog and module layers at least";
    }

    static std::unique_ptr<ScratchFolder> scratch_;
    static VeltraneRun installRun_;
    static fs::path tree_;
};

std::unique_ptr<ScratchFolder> InstalledTree::scratch_;
VeltraneRun InstalledTree::installRun_;
fs::path InstalledTree::tree_;

TEST_F(InstalledTree, HoldsTheUsualLayout) {
    const std::string lib = VELTRANE_INSTALL_LIBDIR;
    // The elements are all spelled as std::string because a braced list in a range-for must have
    // one element type. Paths are relative to the tree.
    for (const std::string& file :
         {std::string(VELTRANE_INSTALL_BINDIR) + "/veltrane",
          std::string(VELTRANE_INSTALL_BINDIR) + "/veltrane-editor",
          lib + "/" + VELTRANE_PLUGIN_NAME, lib + "/libveltrane_dialog.so",
          lib + "/libveltrane_module.so", lib + "/libveltrane_compute.so",
          std::string("share/applications/veltrane-editor.desktop"),
          std::string("share/mime/packages/veltrane.xml"),
          std::string("share/icons/hicolor/scalable/apps/veltrane-editor.svg"),
          std::string("share/icons/hicolor/48x48/apps/veltrane-editor.png"),
          std::string("share/icons/hicolor/256x256/apps/veltrane-editor.png"),
          std::string("share/man/man1/veltrane.1.gz"),
          std::string("share/man/man1/veltrane-editor.1.gz")}) {
        // is_regular_file follows symbolic links, so a library name that is a link passes only if
        // its target is still found after the move.
        EXPECT_TRUE(fs::is_regular_file(tree_ / file)) << file;
    }
}

TEST_F(InstalledTree, VeltraneDemoRunsFromTheMovedTree) {
    const fs::path demo = scratch_->Path() / "demo";
    const VeltraneRun run = RunTracingLibraries(
        ShellQuoted(Program("veltrane").string()) + " demo " + ShellQuoted(demo.string()) +
        " --set sky_emissive_ray_count=256 --set indirect_ray_count=256 "
        "--set indirect_bounces=1 --size 160x100");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectOwnLibrariesOnly(run);
    // Searched for, not compared whole, because the loader's trace is in the same output.
    EXPECT_NE(run.output.find("info: Finished light bake"), std::string::npos) << run.output;
    for (const char* file : {"demo.level.json", "before.png", "after.png", "demo.glb"}) {
        EXPECT_TRUE(fs::is_regular_file(demo / file)) << file;
    }
}

TEST_F(InstalledTree, ProgramsTellTheirVersion) {
    const VeltraneRun editor =
        RunTracingLibraries(ShellQuoted(Program("veltrane-editor").string()) + " --version");
    ASSERT_EQ(editor.status, 0) << editor.output;
    ExpectOwnLibrariesOnly(editor);
    EXPECT_NE(editor.output.find(std::string("Veltrane Editor ") + VELTRANE_VERSION),
              std::string::npos)
        << editor.output;
    // Run without the loader's trace, since the output is compared whole below.
    const VeltraneRun command =
        RunShellLine(ShellQuoted(Program("veltrane").string()) + " --version");
    EXPECT_EQ(command.status, 0);
    EXPECT_EQ(command.output, std::string("veltrane ") + VELTRANE_VERSION + "\n");
}

TEST_F(InstalledTree, DesktopEntryAndLevelTypeAreValidAndAgree) {
    const fs::path entry = tree_ / "share/applications/veltrane-editor.desktop";
    const VeltraneRun validate =
        RunShellLine("desktop-file-validate " + ShellQuoted(entry.string()));
    EXPECT_EQ(validate.status, 0) << validate.output;
    // The validator can print warnings and hints and still exit with 0, so the output must be
    // empty too.
    EXPECT_EQ(validate.output, "");

    // The MIME database built from the installed type gives *.level.json its type, the one the
    // desktop entry opens.
    const fs::path mime = scratch_->Path() / "mime";
    // update-mime-database reads type definitions from the packages subfolder of the folder it is
    // given and writes globs2 beside that subfolder.
    fs::create_directories(mime / "packages");
    fs::copy_file(tree_ / "share/mime/packages/veltrane.xml", mime / "packages/veltrane.xml");
    const VeltraneRun update = RunShellLine("update-mime-database " + ShellQuoted(mime.string()));
    ASSERT_EQ(update.status, 0) << update.output;
    // A line of globs2 is weight:type:pattern. The text sought starts at the first colon, so any
    // weight is accepted.
    EXPECT_NE(ReadBytes(mime / "globs2").find(":application/x-veltrane-level:*.level.json"),
              std::string::npos)
        << ReadBytes(mime / "globs2");
    // The line breaks at both ends pin the whole line: a second type after the semicolon would
    // fail.
    EXPECT_NE(ReadBytes(entry).find("\nMimeType=application/x-veltrane-level;\n"),
              std::string::npos);
}

// The manual page has an entry for every command the program lists in its help.
TEST_F(InstalledTree, ManualPageNamesEveryCommand) {
    const VeltraneRun page =
        RunShellLine("gzip -dc " + ShellQuoted((tree_ / "share/man/man1/veltrane.1.gz").string()));
    ASSERT_EQ(page.status, 0);
    const VeltraneRun help = RunShellLine(ShellQuoted(Program("veltrane").string()) + " --help");
    const std::string& text = help.output;
    std::size_t listed = text.find("SUBCOMMANDS:");
    // The heading is accepted in either spelling. With neither, the assertion stops the test
    // before substr could throw on npos.
    listed = listed != std::string::npos ? listed : text.find("Subcommands:");
    ASSERT_NE(listed, std::string::npos) << text;
    std::istringstream lines(text.substr(listed));
    std::string line;
    // Drops the heading line, so that the loop starts at the first command and ends at the first
    // empty line.
    std::getline(lines, line);
    int commands = 0;
    while (std::getline(lines, line) && !line.empty()) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        // The name must follow a bold macro at the start of a line: for demo, ".B demo" and ".BR
        // demo" match, while ".B demonstrate" does not, because of the word boundary.
        const std::regex entry("\n\\.B[IR]? " + command + "\\b");
        EXPECT_TRUE(std::regex_search(page.output, entry)) << command;
        ++commands;
    }
    // Guards against a help text whose list was cut short or not recognised, where the loop would
    // check too little.
    EXPECT_GE(commands, 9);
}

} // namespace
