#pragma once
// The short toast: a dark pill near the bottom of the frame with one line of text, shown
// for two seconds of real time over everything else. A new toast replaces the one showing.
#include <string>

namespace device::Toast {

void Show(const std::string& message);
// The message on screen now, or "" when none.
std::string Current();
void Clear();
constexpr double kSeconds = 2.0;

}  // namespace device::Toast
