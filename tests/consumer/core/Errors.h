// The consumer's own core/Errors.h: same folder and file name as one of the framework's.
#pragma once

namespace Consumer {

inline const char* OwnHeader() { return "consumer core/Errors.h"; }

}  // namespace Consumer
