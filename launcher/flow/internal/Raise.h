// How the launcher's states raise their events: at once, on the driver's hub.
#pragma once

#include <memory>

#include "core/EntityEventHandler.h"
#include "flow/Patcher.h"
#include "flow/PatcherEventEnum.h"

namespace GameCode::internal {

// Raises `event` on Patcher.I's hub with `args` (an empty array when none is given).
inline void Raise(PatcherEventEnum event,
                  std::shared_ptr<Tarnwick::Core::EventArgs> args = Tarnwick::Core::MakeEventArgs()) {
    Patcher::I()->Event().TriggerEvent(event, args);
}

}  // namespace GameCode::internal
