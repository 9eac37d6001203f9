#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in
// the target's folder, are flushed to disk, and the temporary file is renamed over the target.

#include <filesystem>
#include <string>
#include <string_view>

// False (with `error` set to "cannot write 'PATH': fault" when given) when the file could not be
// written; the old file, if any, is then untouched. An existing file keeps its permissions;
// a target that exists but is not a regular file is refused.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);
