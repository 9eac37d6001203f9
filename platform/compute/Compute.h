#pragma once
// The whole compute device API: include this one header.

#include "platform/compute/ComputeTypes.h"
#include "platform/compute/Device.h"
#include "platform/compute/KernelProgram.h"
#include "platform/compute/Ref.h"
#include "platform/compute/TestHooks.h"
