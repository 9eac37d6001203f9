#pragma once
// A text cut into its lines, without the line breaks.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
