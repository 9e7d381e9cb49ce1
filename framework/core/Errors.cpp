// Anchors the error kinds' type information in the framework library, so that an error
// thrown by game code is caught by the launcher as the same kind.
#include "tarnwick/core/Errors.h"
