#pragma once
// The plug-in's one exported entry. The host calls it every time the user invokes the plug-in:
// the first call creates the tool window and the compute device, every call shows the window.
// Returns true when the window has been shown.

#include "host/HostEditor.h"

extern "C" bool QAXPluginLoadStdCall(IHostEditor* host) noexcept;

// The type a host looks the entry up as.
using PluginEntryFunction = bool (*)(IHostEditor* host);
inline constexpr const char* kPluginEntryName = "QAXPluginLoadStdCall";
inline constexpr const char* kPluginEntryDecoratedName = "_QAXPluginLoadStdCall@4";

// Optional second export: the host hands over the progress interface it offers (null takes it
// back). A host that never calls it gets commands without reports.
class IHostBakeMonitor;
extern "C" void VeltraneSetBakeMonitor(IHostBakeMonitor* monitor) noexcept;
using BakeMonitorFunction = void (*)(IHostBakeMonitor* monitor);
inline constexpr const char* kBakeMonitorEntryName = "VeltraneSetBakeMonitor";
