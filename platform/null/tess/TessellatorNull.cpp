// Without the GLU tessellator every polygon is refused, never answered
// with an empty success.
#include "platform/tess/Tessellator.h"

Tessellator::Tessellator() = default;
Tessellator::~Tessellator() = default;

void Tessellator::AddContour(int, const void*, int, int) {}

bool Tessellator::Tessellate(int, int, int, int, const float*)
{
    m_OutVertices.clear();
    m_Elements.clear();
    return false;
}
