#pragma once
// The one breakpoint of the layout: a window this wide or narrower uses the narrow arrangement
// (panels as centred dialogs, fewer quake labels, the globe framed to the width). The panels read
// it through ui::Breakpoints, so the scene and the interface switch at the same width.

namespace geo {

inline constexpr int NARROW_BREAKPOINT_PX = 768;

inline constexpr bool isNarrowWidth(double width)
{
    return width <= NARROW_BREAKPOINT_PX;
}

} // namespace geo
