#pragma once
// What the C++ run-times the program is built with do not all have yet. libc++ 13 (Emscripten
// 3.1.6's) has no std::bit_cast; the compilers' builtin is the same operation.

namespace rsn {

template <typename To, typename From> constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    return __builtin_bit_cast(To, from);
}

} // namespace rsn
