#pragma once
// The cleave command: checks that a light takes part, asks for confirmation when told to, marks
// script-referenced surfaces, cleaves every light, splits oversized surfaces and reports the time.
// With a monitor it reports the sectors done (HostPassKey::kCleave) and stops between two sectors
// when the host asks it to.

#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// A Yes/No question with a warning icon; returns true for Yes.
using AskYesNo = std::function<bool(std::u16string_view title, std::u16string_view text)>;

inline constexpr char16_t kCleaveQuestionTitle[] = u"Warning";
inline constexpr char16_t kCleaveQuestionText[] =
    u"One or more lights are set to cleave. This is a destructive process and may take a long "
    u"time. Do you want to proceed?";
inline constexpr char16_t kCleaveAllUndoLabel[] = u"Veltrane Cleave All";

// Whether any of the first lightCount lights would be cleaved with these bake flags.
bool AnyLightTakesPart(IHostLevel& level, int lightCount, std::uint32_t bakeFlags);

enum class CleaveEnd {
    Done,     // ran to its end, or had nothing to do
    Declined, // the question was asked and not answered Yes
    Stopped,  // the monitor asked to stop; the level holds the cuts made before, for the host's
              // undo step to take back
};

// With askFirst and no ask service the answer counts as No: a destructive run must never start
// unconfirmed. The monitor may be null.
CleaveEnd CleaveShadows(IHostEditor& host, std::uint32_t bakeFlags,
                        const std::vector<std::uint32_t>& sectorScopeCopy, bool askFirst,
                        const AskYesNo& ask, IHostBakeMonitor* monitor = nullptr);

// The "Cleave All Shadows" command: every light kind may cleave, inside its own undo step, without
// a question. Leaves bakeFlags at the Cleave All value.
void RunCleaveAll(IHostEditor& host, std::uint32_t& bakeFlags,
                  const std::vector<std::uint32_t>& sectorScopeCopy,
                  IHostBakeMonitor* monitor = nullptr);
