#include "refhost/files/CleanupOnSignal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// The handler may only use what is safe in a signal: fixed buffers and atomic flags.
constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
    std::atomic<bool> armed{false};
    std::array<char, kPathBytes> path{};
};

std::array<Slot, kSlots> g_slots;
std::mutex g_arming;
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

void RemoveArmedFiles(int signal) {
    for (Slot& slot : g_slots) {
        if (slot.armed.load()) {
            ::unlink(slot.path.data());
        }
    }
    // Then the signal ends the process as it would have without us (or reaches the handler
    // that was there before).
    ::sigaction(signal, signal == SIGINT ? &g_previousInt : &g_previousTerm, nullptr);
    ::raise(signal);
}

void InstallOnce() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = &RemoveArmedFiles;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        ::sigaction(SIGINT, &action, &g_previousInt);
        ::sigaction(SIGTERM, &action, &g_previousTerm);
        // A signal that was ignored stays ignored.
        if (g_previousInt.sa_handler == SIG_IGN) {
            ::sigaction(SIGINT, &g_previousInt, nullptr);
        }
        if (g_previousTerm.sa_handler == SIG_IGN) {
            ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        }
        return true;
    }();
    (void)installed;
}

} // namespace

int ArmCleanupOnSignal(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() >= kPathBytes) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_arming);
    InstallOnce();
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[static_cast<std::size_t>(i)];
        if (!slot.armed.load()) {
            std::memcpy(slot.path.data(), text.c_str(), text.size() + 1);
            slot.armed.store(true);
            return i;
        }
    }
    return -1;
}

void DisarmCleanupOnSignal(int slot) {
    if (slot >= 0 && slot < kSlots) {
        std::lock_guard<std::mutex> lock(g_arming);
        g_slots[static_cast<std::size_t>(slot)].armed.store(false);
    }
}
