#pragma once
// Which drawn surface a ray through the view hits first: only the inner faces that turn
// towards the eye are drawn, so only those can be hit.

#include "apps/editor/OrbitCamera.h"
#include "apps/editor/ViewMesh.h"

#include <functional>
#include <optional>

namespace editor {

struct PickHit {
    int sector = -1;
    int surface = -1;
    float distance = 0.0f;
};

// `visible` tells whether a sector is shown (its layer is not hidden).
std::optional<PickHit> PickSurface(const ViewMesh& mesh, const Ray3& ray,
                                   const std::function<bool(int sector)>& visible);

} // namespace editor
