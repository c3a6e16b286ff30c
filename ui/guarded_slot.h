#pragma once
// A slot that runs through the program's guard (guard.h), to hand to connect() in place of a
// lambda that wraps its body in Guarded():
//
//     connect(button, &QPushButton::clicked, this, rsn::GuardedSlot(this, &Window::Next));
//     connect(edit, &QLineEdit::editingFinished, this, rsn::GuardedSlot([this] { Enter(); }));
//
// An error that escapes the slot is caught where it arises and reported at the guard; it never
// reaches Qt's event loop. While an error box is open the slot does not run. The slot takes the
// first of the signal's arguments that it accepts, as a slot given to connect() directly does.

#include "guard.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace rsn {

// A callable (a lambda, usually) run through the guard with the signal's arguments.
template <typename Slot> auto GuardedSlot(Slot&& slot) {
    // Constrained, so that Qt finds how many of the signal's arguments the slot takes.
    return [slot = std::forward<Slot>(slot)](auto&&... arguments) requires std::invocable <
           const std::decay_t<Slot>
    &, decltype(arguments)... > {
        Guarded([&] { std::invoke(slot, std::forward<decltype(arguments)>(arguments)...); });
    };
}

// A member function of `object` run through the guard with the signal's arguments.
template <typename Object, typename Class, typename... Parameters>
requires std::derived_from<Object, Class>
auto GuardedSlot(Object* object, void (Class::*method)(Parameters...)) {
    return [object, method](Parameters... arguments) {
        Guarded([&] { (object->*method)(std::forward<Parameters>(arguments)...); });
    };
}

} // namespace rsn
