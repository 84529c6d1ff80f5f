#pragma once
// The coroutine library under one name, `patrol::co`: the standard <coroutine>, or the
// pre-standard <experimental/coroutine> of a C++ library that has only that (the browser
// toolchain's). The compiler's coroutine support is the same either way.
#if __has_include(<coroutine>)
#include <coroutine>
namespace patrol::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace patrol::co
#else
#include <experimental/coroutine>
namespace patrol::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace patrol::co
#endif
