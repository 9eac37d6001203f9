#pragma once
// The last check of a bake before anything is stored: a light value that is not finite would
// be saved as a number no level file can hold, and the level could not be opened again. Lights
// loaded within single precision can still overflow once the bake scales them (a colour scale
// times a colour), sits a light very close to a corner, or adds many strong lights together.

#include "bake/WriteBack.h"
#include "host/HostEditor.h"
#include "scene/SceneRecords.h"

#include <cstdint>
#include <string>

// What every failed bake's message ends with.
inline constexpr const char* kNothingWrittenNote = " No light was written.";

// Empty when every light of the bake and every value the write-back would store (each vertex's
// post-processed light, each in-scope sector's mean) is finite. Otherwise the message for the
// host, naming the light, the surface or the sector at fault. Reads the host, changes nothing.
std::string FindNonFiniteBakedLight(IHostEditor& host, const WriteBackInputs& in,
                                    const SLight* lights, std::int32_t lightCount);
