#pragma once

namespace orvanta {

struct FitSize {
    int width = 0;
    int height = 0;
};

/**
 * The size a picture is shown at in a box, anchored at the box's top-left corner. A picture that
 * fits is shown at its natural size and never enlarged; a larger one is shrunk to the box keeping
 * its aspect ratio. A picture with a zero side that does not fit fills the box.
 *
 * The ratio is a double and each side is computed from it in long double, then truncated toward
 * zero, so a side can come out one pixel short of the exact ratio (640 x 480 in 184 x 129 gives
 * 171 x 129): the rounding is part of the contract, not an accident to fix.
 */
FitSize fitRule(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

} // namespace orvanta
