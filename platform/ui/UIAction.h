// The action without arguments that a click calls (see UIActionOf for its identity rules).
#pragma once

#include "tarnwick/platform/ui/UIActionOf.h"

namespace Platform::UI {

using UIAction = UIActionOf<>;

}  // namespace Platform::UI
