// The engine's tagged union: the standard one under the engine's name, so that
// interfaces holding one of several results (a response or an error) spell it
// lang::variant.
#pragma once

#include <variant>

namespace lang {

template <class... T>
using variant = std::variant<T...>;

using std::get;
using std::get_if;
using std::holds_alternative;
using std::visit;

}  // namespace lang
