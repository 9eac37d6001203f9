#pragma once
// Progress of long passes on standard error, when it is a terminal: one line per pass (the
// cleave's included), named as the plug-in names it, with the share done, the rays traced or
// sectors cleaved so far and an estimate of the time left. It is the host's monitor of the
// plug-in's passes for as long as it lives.

#include "apps/veltrane/PluginSession.h"
#include "host/HostBakeMonitor.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class ProgressPrinter final : public IHostBakeMonitor {
public:
    // Attaches itself to the plug-in when standard error is a terminal; does nothing otherwise.
    explicit ProgressPrinter(PluginSession& plugin);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    bool OnPassProgress(const HostPassProgress& progress) override;
    bool OnProvisionalLight(const char*, const HostVertexLight*, std::int32_t) override {
        return true;
    }

private:
    PluginSession& plugin_;
    bool active_ = false;
    std::mutex mutex_; // reports may come from a compute worker
    std::string pass_;
    std::chrono::steady_clock::time_point started_;
};
