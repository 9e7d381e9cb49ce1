// Test helper: the message of the framework error a call raises, or "<no error>".
#pragma once

#include <string>

#include "tarnwick/core/Errors.h"

namespace TestSupport {

template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const Tarnwick::Core::Error& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace TestSupport
