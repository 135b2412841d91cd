#include "ui/FitRule.h"

namespace orvanta {

namespace {

// The widened operands keep the sides identical to those of the original arithmetic, which
// truncated an extended-precision product of the box side and the double ratio.
int sideTimesRatio(int side, double ratio)
{
    return static_cast<int>(static_cast<long double>(side) * static_cast<long double>(ratio));
}

int sideOverRatio(int side, double ratio)
{
    return static_cast<int>(static_cast<long double>(side) / static_cast<long double>(ratio));
}

FitSize shrinkWide(int boxWidth, int boxHeight, double ratio)
{
    FitSize size{boxWidth, sideOverRatio(boxWidth, ratio)};
    if (size.height > boxHeight)
        size = {sideTimesRatio(boxHeight, ratio), boxHeight};
    return size;
}

FitSize shrinkTall(int boxWidth, int boxHeight, double ratio)
{
    FitSize size{sideTimesRatio(boxHeight, ratio), boxHeight};
    if (size.width > boxWidth)
        size = {boxWidth, sideOverRatio(boxWidth, ratio)};
    return size;
}

} // namespace

FitSize fitRule(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= boxWidth && pictureHeight <= boxHeight)
        return {pictureWidth, pictureHeight};
    if (pictureWidth == 0 || pictureHeight == 0)
        return {boxWidth, boxHeight};
    const double ratio = static_cast<double>(pictureWidth) / static_cast<double>(pictureHeight);
    if (pictureWidth > pictureHeight)
        return shrinkWide(boxWidth, boxHeight, ratio);
    return shrinkTall(boxWidth, boxHeight, ratio);
}

} // namespace orvanta
