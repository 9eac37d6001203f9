#pragma once
// The registry's bookkeeping, for Window's own use.

#include <cstdint>

namespace dlg {
class Window;
}

namespace dlg::detail {

void RegisterWindow(Window* window);
void UnregisterWindow(Window* window);
bool IsRegistered(const Window* window);
std::uint64_t NextZOrder();
void SetActiveWindow(Window* window); // null for none
Window* GetActiveWindow();

} // namespace dlg::detail
