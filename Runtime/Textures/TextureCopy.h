#pragma once

// The checks in front of a region copy between two textures on the device
// (eye-texture copies of VR support): mip levels and elements must exist and
// differ when both sides are one texture, the region must fit both levels;
// readable CPU copies of uncompressed textures are kept in step. Each failure
// logs its error and the copy does nothing.

class Texture;

bool CheckCopyTextureNotNull(const Texture* source, const Texture* destination);
bool CheckCopyTextureElements(const Texture* source, int sourceElement, int sourceMip, const Texture* destination,
                              int destinationElement, int destinationMip);
// True when the device copy was issued.
bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                       int destinationY);
