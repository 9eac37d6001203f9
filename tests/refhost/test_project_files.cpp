// Files opened by name inside the project folder only, and reading them through handles.
#include "RefhostTestSupport.h"
#include "host/Utf16.h"

namespace {
// Gives each test a fresh project folder, a second folder outside it and a host bound to the
// first. The tests open files by name and tell from the content which file was found, so files
// that share a name hold different text. The two symbolic links lead from the project to the
// outside folder, to show that a path is judged by where it ends up.
class ProjectHost : public ::testing::Test {
protected:
    ProjectHost() : host_(RefLevel{}, project_.Path()) {
        project_.Write("mat/stone.mat", "MAT stone in mat");
        project_.Write("stone.mat", "MAT stone at top");
        project_.Write("plain.mat", "MAT only at top");
        project_.Write("cmp/dark.cmp", "CMP dark");
        project_.Write("cog/door.cog", "symbols\nend\n");
        project_.Write("textures/wall.bin", "0123456789");
        outside_.Write("secret.mat", "SECRET");
        std::filesystem::create_symlink(outside_.Path() / "secret.mat",
                                        project_.Path() / "mat" / "link.mat");
        std::filesystem::create_directory_symlink(outside_.Path(), project_.Path() / "away");
    }

    // The whole content of the named file, or "<refused>".
    std::string ReadAll(const char16_t* name) {
        const int handle = host_.OpenFile(name);
        if (handle < 0) {
            return "<refused>";
        }
        std::string out;
        // Kept small so that most files need several reads: the 16 bytes of "MAT stone in mat"
        // take four, and a fifth returns 0 and ends the loop.
        char buffer[4];
        int got = 0;
        while ((got = host_.ReadFile(handle, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        }
        host_.CloseFile(handle);
        return out;
    }

    // Members are built in this order, and the host's initializer uses the project folder's path,
    // so the folder must be declared before it.
    ScratchFolder project_;
    ScratchFolder outside_;
    RefHost host_;
};
} // namespace

TEST_F(ProjectHost, NamesResolveByExtensionFolderThenTopThenRelativePath) {
    struct Case {
        const char16_t* name;
        const char* content;
    };
    // A bare stone.mat is found in mat before the top folder, while "./stone.mat" has a folder
    // part and is taken as a relative path. The bare wall.bin fails because it lies only in
    // textures, and "mat" because it is a folder. The upper-case name needs a case-sensitive file
    // system to be refused.
    const Case cases[] = {
        {u"stone.mat", "MAT stone in mat"},      {u"STONE.MAT", "<refused>"},
        {u"plain.mat", "MAT only at top"},       {u"dark.cmp", "CMP dark"},
        {u"door.cog", "symbols\nend\n"},         {u"mat/stone.mat", "MAT stone in mat"},
        {u"mat\\stone.mat", "MAT stone in mat"}, {u"./stone.mat", "MAT stone at top"},
        {u"textures/wall.bin", "0123456789"},    {u"wall.bin", "<refused>"},
        {u"missing.mat", "<refused>"},           {u"mat", "<refused>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        EXPECT_EQ(ReadAll(c.name), c.content);
    }
}

TEST_F(ProjectHost, NamesThatLeaveTheProjectAreRefused) {
    const char16_t* refused[] = {
        u"../secret.mat",
        u"mat/../../secret.mat",
        u"..\\secret.mat",
        u"/etc/passwd",
        u"\\etc\\passwd",
        u"C:\\secret.mat",
        u"c:secret.mat",
        u"link.mat",
        u"mat/link.mat",
        u"away/secret.mat",
        u"",
        u"mat/..",
    };
    for (const char16_t* name : refused) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_EQ(host_.OpenFile(name), -1);
    }
    // An absolute path is refused even though it points to an existing file inside the project.
    const std::string absolute = (project_.Path() / "stone.mat").string();
    EXPECT_EQ(host_.OpenFile(Utf8ToUtf16(absolute).c_str()), -1);
    EXPECT_EQ(host_.OpenFile(nullptr), -1);
    // A refused open must not leave a handle behind.
    EXPECT_EQ(host_.OpenFileCount(), 0u);
}

TEST_F(ProjectHost, ReadsAreShortAtTheEndThenZeroAndBadHandlesFail) {
    const int handle = host_.OpenFile(u"textures/wall.bin");
    ASSERT_GE(handle, 0);
    char buffer[8];
    EXPECT_EQ(host_.ReadFile(handle, buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    // Ten bytes minus the eight already read leaves two; the next read returns 0, which marks the
    // end and is not an error.
    EXPECT_EQ(host_.ReadFile(handle, buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(host_.ReadFile(handle, buffer, 8), 0);
    EXPECT_EQ(host_.ReadFile(handle, buffer, -1), -1);
    EXPECT_EQ(host_.ReadFile(handle + 100, buffer, 8), -1);
    // Opens the same file again while the first handle is at its end. Each handle keeps its own
    // position, so this one still has bytes to read after the first is closed.
    const int second = host_.OpenFile(u"textures/wall.bin");
    EXPECT_NE(second, handle);
    EXPECT_EQ(host_.OpenFileCount(), 2u);
    host_.CloseFile(handle);
    EXPECT_EQ(host_.ReadFile(handle, buffer, 8), -1);
    host_.CloseFile(handle); // closing twice is harmless
    EXPECT_EQ(host_.ReadFile(second, buffer, 3), 3);
    host_.CloseFile(second);
    EXPECT_EQ(host_.OpenFileCount(), 0u);
}

TEST_F(ProjectHost, ProjectFolderIsReportedAndMayBeEmpty) {
    EXPECT_EQ(std::string(host_.GetPath(kHostPath_Project)), project_.Path().string());
    EXPECT_STREQ(host_.GetPath(0), "");
    // Without a project folder there is nothing to resolve names against, so even a file that
    // exists in the old folder is refused.
    host_.SetProjectFolder({});
    EXPECT_STREQ(host_.GetPath(kHostPath_Project), "");
    EXPECT_EQ(host_.OpenFile(u"stone.mat"), -1);
}
