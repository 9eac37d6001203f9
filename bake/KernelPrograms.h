#pragma once
// The bake kernels as programs of the compute device, and their bytecode as resources of the
// plug-in's module (raw data resources under fixed ids).

#include <cstdint>

inline constexpr const char* kVeltraneModuleName = "veltrane";

inline constexpr std::uint32_t kKernelResource_Sun = 1009;
inline constexpr std::uint32_t kKernelResource_PointLight = 4;
inline constexpr std::uint32_t kKernelResource_Ambient = 1012;
inline constexpr std::uint32_t kKernelResource_SkyEmissive = 1008;
inline constexpr std::uint32_t kKernelResource_Indirect = 1006;
inline constexpr std::uint32_t kKernelResource_VertexNormals = 1010;
// The walk recorded once for the sky and every bounce, and the passes that gather from it.
inline constexpr std::uint32_t kKernelResource_RayRecord = 1013;
inline constexpr std::uint32_t kKernelResource_DirectLight = 1014;
inline constexpr std::uint32_t kKernelResource_BounceGather = 1015;
inline constexpr std::uint32_t kKernelResource_AlbedoLight = 1016;

// Program names that the bytecode resources carry.
inline constexpr const char* kKernelProgram_Sun = "veltrane.sun";
inline constexpr const char* kKernelProgram_PointLight = "veltrane.point_light";
inline constexpr const char* kKernelProgram_Ambient = "veltrane.ambient";
inline constexpr const char* kKernelProgram_SkyEmissive = "veltrane.sky_emissive";
inline constexpr const char* kKernelProgram_Indirect = "veltrane.indirect";
inline constexpr const char* kKernelProgram_VertexNormals = "veltrane.vertex_normals";
inline constexpr const char* kKernelProgram_RayRecord = "veltrane.ray_record";
inline constexpr const char* kKernelProgram_DirectLight = "veltrane.direct_light";
inline constexpr const char* kKernelProgram_BounceGather = "veltrane.bounce_gather";
inline constexpr const char* kKernelProgram_AlbedoLight = "veltrane.albedo_light";

// Registers the programs with the compute device and their bytecode as module resources.
// Calling it again restores anything removed since and changes nothing else.
void RegisterBakeKernelPrograms();

// Whether the lighting kernels walk each ray alone instead of a vertex's rays together: the same
// light, slower; for comparing the two walks' speed. Off unless set; applies to the dispatches
// that start after the call.
void SetSingleRayWalk(bool single);
