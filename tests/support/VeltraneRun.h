#pragma once
// Runs the veltrane command built with the tests (its path in VELTRANE_EXE) through the shell,
// standard input empty, and collects everything it prints with its exit status.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

struct VeltraneRun {
    int status = -1;    // the exit status; -1 when it did not exit normally
    std::string output; // standard output and standard error together
};

// The text as one shell word.
inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Runs a shell command line (quoted where needed) with standard input empty.
inline VeltraneRun RunShellLine(const std::string& line) {
    const std::string command = line + " </dev/null 2>&1";
    VeltraneRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// `arguments` is shell text, quoted where needed. With `folder`, the command runs there.
inline VeltraneRun RunVeltraneLine(const std::string& arguments, const std::string& folder = "") {
    return RunShellLine((folder.empty() ? "" : "cd " + ShellQuoted(folder) + " && ") +
                        ShellQuoted(VELTRANE_EXE) + " " + arguments);
}

inline VeltraneRun RunVeltrane(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        line += (line.empty() ? "" : " ") + ShellQuoted(arg);
    }
    return RunVeltraneLine(line);
}
