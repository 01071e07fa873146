#pragma once
// One visitor from several lambdas, for std::visit over the command payloads.

namespace velmora::command {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace velmora::command
