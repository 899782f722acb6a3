/*
 * Passes a view layer's pixel size to its Metal layer, cutting fractions: 750.9 becomes 750.
 */
#include "platform/ios/MetalLayer.h"

void CAMetalLayer::setDrawableSize(CGSize size)
{
    m_Layer->width = int(size.width);
    m_Layer->height = int(size.height);
}
