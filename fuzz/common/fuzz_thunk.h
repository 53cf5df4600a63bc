// Calling exports of many element types through one signature.
//
// A target keeps a table of exports whose pixel pointers differ in type.
// Thunk<Sig, F>::run has the signature Sig (pixel pointers as void* or
// uint8_t*) and calls F with each argument converted to F's own parameter
// type, so a call through the table has the exact type of the function it
// calls (UndefinedBehaviorSanitizer checks that).
#pragma once
#include <type_traits>

#include "oxvcv.h"

namespace oxvfuzz {

template <typename To, typename From>
To argAs(From v) {
  if constexpr (std::is_pointer_v<To> && std::is_pointer_v<From>)
    return reinterpret_cast<To>(const_cast<void*>(static_cast<const void*>(v)));
  else
    return static_cast<To>(v);
}

template <typename Sig, auto F>
struct Thunk;
template <typename... U, auto F>
struct Thunk<StatusCode (*)(U...), F> {
  template <typename... A>
  static StatusCode call(StatusCode (*f)(A...), U... u) {
    return f(argAs<A>(u)...);
  }
  static StatusCode run(U... u) { return call(F, u...); }
};

// The thunk of export `fn` under signature `Sig`, as a table's void*.
#define OXV_FUZZ_THUNK(Sig, fn) reinterpret_cast<void*>(&::oxvfuzz::Thunk<Sig, fn>::run)

}  // namespace oxvfuzz
