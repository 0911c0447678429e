#pragma once

#include "graphics/Geometry.h"

#include <string>

namespace cg {
class Context;
}

namespace velmo {

// The device's own notice, drawn over the application's screen when the application hands an address to
// the device: "Leaving Velmo" above what the device does with it (`text`), in a dark box across the
// middle of `screen`. `context` is y-down, in points.
void drawHandOffNotice(cg::Context& context, cg::Rect screen, const std::string& text);

} // namespace velmo
