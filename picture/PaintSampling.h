#pragma once

#include <QImage>
#include <QSize>

namespace orvanta {

/**
 * source scaled to target by dropping rows and columns (nearest neighbour, no blending): target
 * column x shows source column (x * sourceWidth) / targetWidth, rows alike, so the cost follows
 * the target's size. A null source or an empty target gives a null image.
 */
QImage sampleByDropping(const QImage& source, QSize target);

/**
 * The picture sampled to target by dropping rows and columns exactly as sampleByDropping does,
 * but in a format the raster painter copies without converting: an RGB888 picture gives RGB32
 * (opaque). Any other format gives sampleByDropping's result. Painting a large picture then
 * touches one image the size of the box instead of two.
 */
QImage sampleForPainting(const QImage& picture, QSize target);

} // namespace orvanta
