#pragma once
// Progress of long passes on standard error, when it is a terminal: one line per pass with
// the share done, the rays traced so far and an estimate of the time left.

#include "platform/dialog/Window.h"

#include <chrono>
#include <cstdint>
#include <string>

class ProgressPrinter {
public:
    // Installs itself as the compute device's dispatch observer when standard error is a
    // terminal; does nothing otherwise.
    ProgressPrinter(dlg::Window& toolWindow, int lightCount);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

private:
    void Update(std::string_view program, std::uint64_t done, std::uint64_t total);

    bool active_ = false;
    std::uint64_t skyRays_ = 0;
    std::uint64_t indirectRays_ = 0;
    std::uint64_t lights_ = 0;
    std::chrono::steady_clock::time_point started_;
};
