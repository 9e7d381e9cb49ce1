// The handler type of the event hubs and the argument array they pass.
//
// A raise hands every handler the same argument array (one shared object, never copied), so
// a change one handler makes to an element is seen by the handlers after it. A null pointer is
// an absent array: the hub passes it on as it was given.
//
// Handlers compare by value: two handlers bound to the same member function of the same
// object are equal however often they are made (EntityEventHandler::Bind<&C::OnX>(this)),
// which is how an object removes its handlers with newly made values. The hub keeps handler
// values and owns none of the objects they are bound to.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarnwick/core/Delegate.h"

namespace Tarnwick::Core {

using EventArgs = std::vector<std::any>;

using EntityEventHandler = Delegate<void(const std::shared_ptr<EventArgs>&)>;

namespace internal {

// Text arguments are stored as std::string, so that handlers read every text one way.
template <class A>
decltype(auto) AsEventArg(A&& arg) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return std::string(arg);
    } else {
        return std::forward<A>(arg);
    }
}

}  // namespace internal

// A new argument array holding `args` in order (empty when none are given).
template <class... A>
std::shared_ptr<EventArgs> MakeEventArgs(A&&... args) {
    auto array = std::make_shared<EventArgs>();
    array->reserve(sizeof...(A));
    (array->emplace_back(internal::AsEventArg(std::forward<A>(args))), ...);
    return array;
}

// True for an argument list that is one ready-made array (or an absent one): the raising
// operations pass it on instead of wrapping it as one element.
template <class... A>
concept IsEventArgsArray =
    sizeof...(A) == 1 && (std::is_convertible_v<A, std::shared_ptr<EventArgs>> && ...);

}  // namespace Tarnwick::Core
