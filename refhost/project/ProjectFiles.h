#pragma once
// Files of a level's project folder, opened by name only inside that folder.
//
// A bare name (`stone.mat`) is looked up in the folder its extension implies (.mat in mat/,
// .cmp in cmp/, .cog in cog/), then in the project folder itself; a name with folders
// (`mat/stone.mat`) is relative to the project folder. Absolute names, drive letters, `..`
// components and anything that leaves the project folder (also through symbolic links) are
// refused. Both '/' and '\' separate folders.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name's folder components, or nullopt when the name is empty, absolute, has a drive or
// stream colon, a zero byte or a `..` component. Empty and `.` components are dropped.
std::optional<std::vector<std::string>> SplitRelativeName(std::string_view name);

// The existing regular file that `name` names inside `projectFolder`, or nullopt.
std::optional<std::filesystem::path> ResolveProjectFile(const std::filesystem::path& projectFolder,
                                                        std::string_view name);

// The cog script `cog/<name>`; the name must be a bare file name.
std::optional<std::filesystem::path> ResolveCogScript(const std::filesystem::path& projectFolder,
                                                      std::string_view name);

// The files a command on `level` reads, which none of its outputs may be: the level and the
// resource files of its project (cmp/, mat/ and cog/), as far as they exist.
std::vector<std::filesystem::path> LevelInputFiles(const std::filesystem::path& level,
                                                   const std::filesystem::path& projectFolder);

// Reads a whole file of at most `limit` bytes; nullopt when it cannot be read or is larger.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// Open files by handle. Handles are never reused within one table.
class FileTable {
public:
    int Open(const std::filesystem::path& path);
    // Bytes read (short at the end of the file, 0 after it), or -1 for a bad handle or size.
    int Read(int handle, void* buffer, int size);
    void Close(int handle);
    std::size_t OpenCount() const { return files_.size(); }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::map<int, std::unique_ptr<std::FILE, Closer>> files_;
    int nextHandle_ = 1;
};
