#include "tarnwick/platform/input/RectRaycaster.h"

#include <algorithm>
#include <unordered_map>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/input/RectTarget.h"

namespace Platform::Input {
namespace {

using Platform::Engine::GameObject;

int DepthOf(const GameObject* obj) {
    int depth = 0;
    for (const GameObject* p = obj->Parent(); p; p = p->Parent()) ++depth;
    return depth;
}

// The drawing position of an object in hierarchy order: the creation rank of its root, then
// its sibling index at each level down. A greater path is drawn later.
std::vector<int> DrawPath(const GameObject* obj,
                          const std::unordered_map<const GameObject*, int>& rootRank) {
    // Collected from the object upwards, then reversed so that vectors compare from the root down.
    // The second child of root 0 gives {0, 1}; its parent's {0} is a prefix and compares less, so
    // the child counts as drawn later.
    std::vector<int> path;
    for (const GameObject* o = obj; o; o = o->Parent()) {
        if (const GameObject* parent = o->Parent()) {
            auto& sib = parent->Children();
            path.push_back(static_cast<int>(std::find(sib.begin(), sib.end(), o) - sib.begin()));
        } else {
            auto it = rootRank.find(o);
            path.push_back(it == rootRank.end() ? 0 : it->second);
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

void RectRaycaster::Raycast(Vector2 position, std::vector<RaycastResult>& results) {
    results.clear();
    for (RectTarget* t : RectTarget::ActiveTargets()) {
        if (!t->IsHit(position)) continue;
        RaycastResult r;
        r.gameObject = t->gameObject();
        r.sortOrder = t->sortOrder();
        r.depth = DepthOf(t->gameObject());
        r.screenPosition = position;
        results.push_back(r);
    }
    if (results.size() > 1) {
        // Overlapping elements: order by draw order, which needs the hierarchy positions.
        std::unordered_map<const GameObject*, int> rootRank;
        int rank = 0;
        for (GameObject* o : Platform::Engine::Engine::Objects())
            if (!o->Parent()) rootRank.emplace(o, rank++);
        // Paths are computed once per object, not once per comparison. Two targets on one object
        // share a path, and the stable sort leaves them in registration order.
        std::unordered_map<const GameObject*, std::vector<int>> paths;
        for (auto& r : results) paths.emplace(r.gameObject.get(), DrawPath(r.gameObject, rootRank));
        std::stable_sort(results.begin(), results.end(),
                         [&](const RaycastResult& a, const RaycastResult& b) {
                             if (a.sortOrder != b.sortOrder) return a.sortOrder > b.sortOrder;
                             return paths[a.gameObject.get()] > paths[b.gameObject.get()];
                         });
    }
    for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

RaycastResult RectRaycaster::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    for (auto& r : results)
        if (r.isValid()) return r;
    return {};
}

}  // namespace Platform::Input
