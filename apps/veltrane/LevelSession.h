#pragma once
// A level file opened in the reference host, with the host's messages printed as they come.

#include "apps/veltrane/Commands.h"
#include "refhost/host/RefHost.h"

#include <filesystem>
#include <memory>
#include <vector>

class LevelSession {
public:
    // Loads the level into a new host; prints what is wrong and returns false when it cannot.
    bool Open(const LevelOptions& options);
    // Open for commands whose -o names the file they write, not a place to save the level.
    bool OpenToRead(const LevelOptions& options) {
        LevelOptions input = options;
        input.output.reset();
        return Open(input);
    }
    // Saves atomically to the output, or over the level when there is none or it is the level
    // under any name (through links, to where they lead); prints the fault on failure.
    bool Save(const LevelOptions& options);
    // The settings stored in the level's settings cog, one "name = value" line each.
    void PrintStoredSettings() const;

    RefHost& Host() { return *host_; }
    // The files the command reads: no output may be one of them.
    std::vector<std::filesystem::path> Inputs() const;
    // Whether `output` is the level file itself (the same file by device and inode).
    bool IsTheLevel(const std::filesystem::path& output) const;
    // Whether the level may be saved over itself (a regular file this user may write, through
    // links); prints why not.
    bool CheckLevelWritable() const;
    // Checks the outputs against the inputs and one another; prints each refusal.
    bool CheckOutputs(const std::vector<std::filesystem::path>& outputs) const;

private:
    std::unique_ptr<RefHost> host_;
    std::filesystem::path levelPath_;
    std::filesystem::path project_;
};

// Prints one host message the way the tool shows them: "info: ...", "warning: ...",
// "error: ...".
void PrintHostMessage(int level, std::u16string_view text);
