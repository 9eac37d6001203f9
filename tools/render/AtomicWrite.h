#pragma once
// Output files written whole or not at all: the bytes go to a temporary file beside the target
// ("NAME.partial"), which is renamed over the target only once it is complete. A failed write
// leaves the old file, or none, and no partial file.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

// `write` puts the content into the stream and returns false when it cannot make it. False, with
// `error` set when given, when the file cannot be created, written or renamed into place.
bool WriteFileAtomically(const std::filesystem::path& out,
                         const std::function<bool(std::ostream&)>& write, std::string* error);
