/*
 * Turns names into existing files of a project folder and reads files whole or by handle.
 * Resolving has two stages: the name is first refused or split on its text alone, then CheckInside
 * follows it on disk and keeps it only if its canonical path lies under the canonical project
 * folder. The second stage is needed because a symbolic link can lead outside without any `..` in
 * the name. ReadSmallFile and FileTable take a path as given and make no such check themselves.
 */
#include "refhost/project/ProjectFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The result keeps its dot and comes from the last one: `a.b.MAT` gives `.mat`.
std::string LowerExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// True when `inner` is `outer` or lies below it; both canonical.
bool IsWithin(const fs::path& outer, const fs::path& inner) {
    // Whole components are compared rather than text, so `/work/level2` does not count as lying
    // below `/work/level`.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i) {
            return false;
        }
    }
    return true;
}

std::optional<fs::path> CheckInside(const fs::path& projectFolder, const fs::path& candidate) {
    std::error_code error;
    // The root is made canonical as well; otherwise a project reached through a link would not
    // match the resolved paths of its own files.
    const fs::path root = fs::canonical(projectFolder, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path real = fs::canonical(candidate, error);
    // canonical fails on a path that does not exist, so missing files end here. The last operand
    // reads the error that is_regular_file has just set.
    if (error || !IsWithin(root, real) || !fs::is_regular_file(real, error) || error) {
        return std::nullopt;
    }
    return real;
}

fs::path Join(const fs::path& folder, const std::vector<std::string>& parts) {
    fs::path out = folder;
    for (const std::string& part : parts) {
        out /= fs::path(part);
    }
    return out;
}
} // namespace

std::optional<std::vector<std::string>> SplitRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    std::string current;
    // Ends one component and returns false only for `..`. `mat//./a.mat` therefore splits into mat
    // and a.mat.
    const auto flush = [&]() {
        if (current == "..") {
            return false;
        }
        if (!current.empty() && current != ".") {
            parts.push_back(current);
        }
        current.clear();
        return true;
    };
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) {
                return std::nullopt;
            }
        } else {
            current.push_back(c);
        }
    }
    // The last component has no separator after it and needs its own flush. A name such as `.`
    // leaves no parts and is refused.
    if (!flush() || parts.empty()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<fs::path> ResolveProjectFile(const fs::path& projectFolder, std::string_view name) {
    if (projectFolder.empty()) {
        return std::nullopt;
    }
    const auto parts = SplitRelativeName(name);
    if (!parts) {
        return std::nullopt;
    }
    // Tested on the name as given, so `./stone.mat` does not count as bare and is looked up in the
    // project folder only.
    const bool bare = name.find_first_of("/\\") == std::string_view::npos;
    if (bare) {
        const std::string ext = LowerExtension(parts->front());
        const char* folder = ext == ".mat"   ? "mat"
                             : ext == ".cmp" ? "cmp"
                             : ext == ".cog" ? "cog"
                                             : nullptr;
        if (folder != nullptr) {
            if (auto found =
                    CheckInside(projectFolder, projectFolder / folder / fs::path(parts->front()))) {
                return found;
            }
        }
    }
    return CheckInside(projectFolder, Join(projectFolder, *parts));
}

std::optional<fs::path> ResolveCogScript(const fs::path& projectFolder, std::string_view name) {
    if (projectFolder.empty() || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Unlike ResolveProjectFile, this has no second lookup in the project folder itself.
    return CheckInside(projectFolder, projectFolder / "cog" / fs::path(name));
}

std::vector<fs::path> LevelInputFiles(const fs::path& level, const fs::path& projectFolder) {
    std::vector<fs::path> inputs = {level};
    for (const char* folder : {"cmp", "mat", "cog"}) {
        std::error_code fault;
        // A missing folder sets fault, which skips just that folder. Entries are taken whatever
        // their extension, and subfolders are not entered.
        for (fs::directory_iterator it(projectFolder / folder, fault), end; !fault && it != end;
             it.increment(fault)) {
            inputs.push_back(it->path());
        }
    }
    return inputs;
}

std::optional<std::string> ReadSmallFile(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so data never grows past the limit. With a limit of 100000, a
        // first chunk of 65536 is kept and a second full one is refused.
        if (data.size() + got > limit) {
            return std::nullopt;
        }
        data.append(chunk, got);
    }
    // Reaching the end of the file also stops the loop but does not set bad, so this catches real
    // read errors only.
    if (in.bad()) {
        return std::nullopt;
    }
    return data;
}

int FileTable::Open(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    const int handle = nextHandle_++;
    files_.emplace(handle, std::unique_ptr<std::FILE, Closer>(file));
    return handle;
}

int FileTable::Read(int handle, void* buffer, int size) {
    const auto found = files_.find(handle);
    if (found == files_.end() || size < 0 || (buffer == nullptr && size > 0)) {
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    const std::size_t got =
        std::fread(buffer, 1, static_cast<std::size_t>(size), found->second.get());
    // An error after some bytes have arrived still returns those bytes; -1 is for a read that got
    // none.
    if (got == 0 && std::ferror(found->second.get())) {
        return -1;
    }
    return static_cast<int>(got);
}

void FileTable::Close(int handle) {
    // Erasing the entry runs Closer, which closes the file. An unknown handle is ignored.
    files_.erase(handle);
}
