#pragma once
// The one way every program here writes a file: the bytes go to a staging file created beside
// the target under a name no other writer can hold (O_EXCL), are flushed to disk, and the
// staging file is renamed over the target. A failure, SIGINT or SIGTERM removes the staging
// file, so the old target, if any, is never half-replaced and nothing is left behind.
//
// Before anything is staged, the target is checked: it must not be one of the files the
// command reads (same device and inode, so hard and symbolic links count), and when it exists
// it must be a regular file (never a device, a FIFO, a socket or a folder) that this user may
// write.
//
// A symbolic link is written through: the file it leads to is replaced, staged beside that
// file, and the link stays a link. A replaced file keeps its permission bits.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Empty when `target` may be written; otherwise why not ("not a regular file", "it is the
// input file 'LEVEL'", "it is read-only", or the system's word for a folder that is not there).
// A symbolic link is judged by the file it leads to.
std::string CheckOutputPath(const std::filesystem::path& target,
                            std::span<const std::filesystem::path> inputs = {});

// The file a write to `path` replaces: `path` itself, or where the chain of symbolic links
// that ends in `path` leads (the last link's target, which need not exist yet). A link's
// relative target is taken from the link's folder. `path` itself when the chain cannot be
// followed (a loop, an unreadable link): the write then reports the fault.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// False (with `error` set to "cannot write 'PATH': fault" when given) when the file could not be
// written; the old file, if any, is then untouched. An existing file keeps its permissions.
// The target is checked against `inputs` as CheckOutputPath does.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr,
                         std::span<const std::filesystem::path> inputs = {});

struct OutputFile {
    std::filesystem::path path;
    std::string_view bytes;
};

// Several files that belong together (a .gltf and its buffer). All are checked, staged and
// flushed before the first is renamed into place; they are then renamed in the given order, so
// put the files that others name first. A file already renamed is taken back when a later
// rename fails or the process is told to stop before the last one is in place.
bool WriteFilesAtomically(std::span<const OutputFile> files, std::string* error = nullptr,
                          std::span<const std::filesystem::path> inputs = {});

// For tests: called after the n-th file of a WriteFilesAtomically call has been renamed into
// place (n counts from 1), before the next one is. Empty to remove.
void SetAfterRenameHookForTesting(std::function<void(std::size_t renamed)> hook);
