// How the launcher's states raise their events: at once, on the driver's hub.
#pragma once

#include <memory>

#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/launcher/flow/PatcherEventEnum.h"

namespace GameCode::internal {

// Raises `event` on Patcher.I's hub with `args` (an empty array when none is given).
inline void Raise(PatcherEventEnum event,
                  std::shared_ptr<Tarnwick::Core::EventArgs> args = Tarnwick::Core::MakeEventArgs()) {
    Patcher::I()->Event().TriggerEvent(event, args);
}

}  // namespace GameCode::internal
