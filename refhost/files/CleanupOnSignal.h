#pragma once
// Files to remove if the process is stopped by SIGINT or SIGTERM while it writes them: staging
// files, and new files placed before the rest of their set. The first Arm installs handlers
// that remove every armed file and then let the signal do what it did before.

#include <filesystem>

// The slot to disarm, or -1 when every slot is taken (the file is then only removed on the
// ordinary ways out).
int ArmCleanupOnSignal(const std::filesystem::path& path);
void DisarmCleanupOnSignal(int slot);
