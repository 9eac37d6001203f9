#pragma once
// glTF holds single-precision floats: a number beyond that range (or not finite) would be
// written as an infinity in a buffer or as null in the JSON, and readers reject the file. This
// finds the first such number in a built model before anything is written.

#include <string>
#include <tiny_gltf.h>

// Empty when every float of the model's accessors, accessor bounds, lights and nodes is finite
// and within single precision; otherwise where the first one that is not lies, such as
// "sector 4: POSITION" or "light 2: intensity".
std::string FindNumberBeyondSinglePrecision(const tinygltf::Model& model);
