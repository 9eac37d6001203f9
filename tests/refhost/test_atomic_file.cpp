// The one writer every output goes through: what it refuses to write over, what a failure
// midway leaves, and what a kill between the steps of a two-file write leaves.
#include "refhost/files/AtomicFile.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs `work` in a child process and returns how it ended: its exit status, or 128 + the
// signal that ended it.
int InChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string kLevel = "{\"the level\": 1}\n";
const std::string kNewBytes = "new bytes";

// One output case: how the folder is set up, where the write goes, and what must come of it.
struct OutputCase {
    const char* name;
    // Prepares the folder (it holds "level.json" already); returns false to skip the case with
    // the reason set.
    std::function<bool(const fs::path& folder, std::string& skip)> prepare;
    const char* target;
    const char* refusal; // part of the error; nullptr when the write must succeed
};

bool Nothing(const fs::path&, std::string&) {
    return true;
}

std::vector<OutputCase> OutputCases() {
    return {
        {"new_file", Nothing, "out.png", nullptr},
        {"replaces_a_regular_file",
         [](const fs::path& folder, std::string&) {
             WriteBytes(folder / "out.png", "old picture");
             return true;
         },
         "out.png", nullptr},
        {"the_input_itself", Nothing, "level.json", "it is the input file"},
        {"hard_link_to_the_input",
         [](const fs::path& folder, std::string&) {
             fs::create_hard_link(folder / "level.json", folder / "out.png");
             return true;
         },
         "out.png", "it is the input file"},
        {"symbolic_link_to_the_input",
         [](const fs::path& folder, std::string&) {
             fs::create_symlink("level.json", folder / "out.png");
             return true;
         },
         "out.png", "it is the input file"},
        {"symbolic_link_to_a_link_to_the_input",
         [](const fs::path& folder, std::string&) {
             fs::create_symlink("level.json", folder / "hop.png");
             fs::create_symlink("hop.png", folder / "out.png");
             return true;
         },
         "out.png", "it is the input file"},
        {"fifo",
         [](const fs::path& folder, std::string&) {
             return ::mkfifo((folder / "out.png").c_str(), 0644) == 0;
         },
         "out.png", "not a regular file"},
        {"symbolic_link_to_a_fifo",
         [](const fs::path& folder, std::string&) {
             fs::create_symlink("pipe", folder / "out.png");
             return ::mkfifo((folder / "pipe").c_str(), 0644) == 0;
         },
         "out.png", "not a regular file"},
        // Refused for the superuser too: no one may write it.
        {"read_only_file",
         [](const fs::path& folder, std::string&) {
             WriteBytes(folder / "out.png", "old picture");
             fs::permissions(folder / "out.png", fs::perms::owner_read | fs::perms::group_read |
                                                     fs::perms::others_read);
             return true;
         },
         "out.png", "it is read-only (mode 0444)"},
        {"symbolic_link_to_a_read_only_file",
         [](const fs::path& folder, std::string&) {
             WriteBytes(folder / "real.png", "old picture");
             fs::permissions(folder / "real.png", fs::perms::owner_read);
             fs::create_symlink("real.png", folder / "out.png");
             return true;
         },
         "out.png", "it is read-only (mode 0400)"},
        {"symbolic_link_loop",
         [](const fs::path& folder, std::string&) {
             fs::create_symlink("out.png", folder / "out.png");
             return true;
         },
         "out.png", "Too many levels of symbolic links"},
        {"device_node",
         [](const fs::path& folder, std::string& skip) {
             // A node of the null device made here, so that even a faulty writer could only
             // replace this node, never the system's own.
             if (::mknod((folder / "out.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 skip = "cannot make a device node here (needs CAP_MKNOD)";
                 return false;
             }
             return true;
         },
         "out.png", "not a regular file"},
        {"folder_in_the_way",
         [](const fs::path& folder, std::string&) {
             return fs::create_directory(folder / "out.png");
         },
         "out.png", "it is a folder"},
        {"missing_folder", Nothing, "missing/out.png", "No such file or directory"},
        {"unwritable_folder",
         [](const fs::path& folder, std::string& skip) {
             if (::geteuid() == 0) {
                 skip = "running as root: permission bits do not stop writes";
                 return false;
             }
             fs::create_directory(folder / "locked");
             fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         "locked/out.png", "Permission denied"},
        // A folder no one may add files to, root included (sysfs; "Permission denied" or
        // "Read-only file system" depending on how it is mounted).
        {"folder_closed_even_to_root",
         [](const fs::path&, std::string& skip) {
             if (!fs::is_directory("/sys/kernel")) {
                 skip = "no sysfs here";
                 return false;
             }
             return true;
         },
         "/sys/veltrane-out.png", "cannot write '/sys/veltrane-out.png'"},
    };
}

class OutputCaseTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputCaseTest, RefusedOnesLeaveEverythingAsItWas) {
    const OutputCase& c = GetParam();
    ScratchFolder scratch;
    const fs::path& folder = scratch.Path();
    const fs::path level = folder / "level.json";
    WriteBytes(level, kLevel);
    std::string skip;
    if (!c.prepare(folder, skip)) {
        GTEST_SKIP() << skip;
    }
    const std::vector<std::string> before = FolderNames(folder);
    const fs::path target = folder / c.target;
    std::error_code ignored;
    const fs::file_status statusBefore = fs::symlink_status(target, ignored);

    const fs::path inputs[] = {level};
    std::string error;
    const bool written = WriteFileAtomically(target, kNewBytes, &error, inputs);

    if (c.refusal == nullptr) {
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(ReadBytes(target), kNewBytes);
    } else {
        EXPECT_FALSE(written);
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(target, ignored).type(), statusBefore.type());
        EXPECT_EQ(FolderNames(folder), before); // no staging file left
    }
    EXPECT_EQ(ReadBytes(level), kLevel);
    fs::permissions(folder / "locked", fs::perms::owner_all, ignored);
}

std::string CaseName(const ::testing::TestParamInfo<OutputCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCaseTest, ::testing::ValuesIn(OutputCases()), CaseName);

// A write through a link replaces the file the link leads to, staged beside that file (here in
// another folder, through two links, one of them relative), and leaves every link a link.
TEST(AtomicFile, AWriteThroughLinksReplacesWhereTheyLeadAndKeepsTheLinks) {
    ScratchFolder scratch;
    const fs::path real = scratch.Path() / "store" / "real.png";
    fs::create_directory(scratch.Path() / "store");
    fs::create_directory(scratch.Path() / "work");
    WriteBytes(real, "old");
    fs::create_symlink("../store/real.png", scratch.Path() / "work" / "hop.png");
    fs::create_symlink(scratch.Path() / "work" / "hop.png", scratch.Path() / "work" / "link.png");
    ASSERT_TRUE(WriteFileAtomically(scratch.Path() / "work" / "link.png", kNewBytes));
    EXPECT_TRUE(fs::is_symlink(scratch.Path() / "work" / "link.png"));
    EXPECT_TRUE(fs::is_symlink(scratch.Path() / "work" / "hop.png"));
    EXPECT_EQ(ReadBytes(real), kNewBytes);
    EXPECT_EQ(FolderNames(scratch.Path() / "store"), std::vector<std::string>{"real.png"});
    EXPECT_EQ((FolderNames(scratch.Path() / "work")),
              (std::vector<std::string>{"hop.png", "link.png"}));

    // A link to nothing yet: the file is made where it leads.
    fs::create_symlink("made.png", scratch.Path() / "store" / "new.png");
    ASSERT_TRUE(WriteFileAtomically(scratch.Path() / "store" / "new.png", kNewBytes));
    EXPECT_TRUE(fs::is_symlink(scratch.Path() / "store" / "new.png"));
    EXPECT_EQ(ReadBytes(scratch.Path() / "store" / "made.png"), kNewBytes);
}

// The staging file is made under the umask; the file it replaces keeps its own permission bits.
TEST(AtomicFile, AReplacedFileKeepsItsMode) {
    ScratchFolder scratch;
    const mode_t oldMask = ::umask(077);
    for (const mode_t mode : {0664, 0600, 0755, 0640}) {
        SCOPED_TRACE(mode);
        const fs::path target = scratch.Path() / "out.bin";
        WriteBytes(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileAtomically(target, kNewBytes));
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
    }
    ::umask(oldMask);
}

TEST(AtomicFile, AWriteThatFailsMidwayLeavesTheOldFileAndNoStagingFile) {
    ScratchFolder scratch;
    const fs::path target = scratch.Path() / "out.bin";
    WriteBytes(target, "the old contents");
    const std::string big(256 * 1024, 'x');
    // The file size limit makes the kernel stop the write part of the way through (EFBIG): a
    // real short write, in a child so that the limit stays there.
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        std::string error;
        if (WriteFileAtomically(target, big, &error)) {
            return 11;
        }
        return error.find("File too large") != std::string::npos ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(target), "the old contents");
    EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{"out.bin"});
}

// A two-file write killed after its first rename: SIGTERM lets the writer take the new first
// file back and remove the second's staging file; SIGKILL leaves the new first file and the
// staging file, but the old second file is never touched.
TEST(AtomicFile, AKillBetweenTheRenamesOfTwoFiles) {
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        ScratchFolder scratch;
        const fs::path first = scratch.Path() / "data.bin";
        const fs::path second = scratch.Path() / "index.json";
        WriteBytes(second, "old index");
        const int status = InChild([&] {
            SetAfterRenameHookForTesting([signal](std::size_t renamed) {
                if (renamed == 1) {
                    ::raise(signal);
                }
            });
            const OutputFile files[] = {{first, "new data"}, {second, "new index"}};
            WriteFilesAtomically(files);
            return 0;
        });
        EXPECT_EQ(status, 128 + signal);
        EXPECT_EQ(ReadBytes(second), "old index");
        const std::vector<std::string> names = FolderNames(scratch.Path());
        if (signal == SIGKILL) {
            // Nothing runs on SIGKILL: the new first file and the second's staging file stay.
            EXPECT_EQ(ReadBytes(first), "new data");
            EXPECT_EQ(names.size(), 3u);
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"index.json"});
        }
    }
}

TEST(AtomicFile, WritersOfOneFileAtOnceEachLeaveAWholeFile) {
    // Every writer stages under its own name, so the target is always one writer's whole file.
    ScratchFolder scratch;
    const fs::path target = scratch.Path() / "out.glb";
    std::vector<std::string> contents;
    for (char c = 'a'; c < 'e'; ++c) {
        contents.emplace_back(100000, c);
    }
    std::vector<std::thread> writers;
    int failures = 0;
    std::mutex lock;
    for (const std::string& bytes : contents) {
        writers.emplace_back([&, bytes] {
            for (int i = 0; i < 20; ++i) {
                if (!WriteFileAtomically(target, bytes)) {
                    const std::lock_guard<std::mutex> guard(lock);
                    ++failures;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(failures, 0);
    const std::string result = ReadBytes(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end());
    EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{"out.glb"});
}

TEST(AtomicFile, OneCallNamingAFileTwiceIsRefused) {
    ScratchFolder scratch;
    const OutputFile files[] = {{scratch.Path() / "a", "1"}, {scratch.Path() / "a", "2"}};
    std::string error;
    EXPECT_FALSE(WriteFilesAtomically(files, &error));
    EXPECT_NE(error.find("named twice"), std::string::npos) << error;
    EXPECT_TRUE(FolderNames(scratch.Path()).empty());
}

} // namespace
