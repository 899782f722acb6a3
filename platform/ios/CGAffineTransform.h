#pragma once

// CGAffineTransform: x' = a x + c y + tx, y' = b x + d y + ty.

#include <cmath>

struct CGAffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};

inline CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double s = std::sin(angle), co = std::cos(angle);
    return CGAffineTransform{co, s, -s, co, 0.0, 0.0};
}

// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// A singular transform comes back unchanged, as the system's does.
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0)
        return t;
    return CGAffineTransform{t.d / det,  -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
                             (t.b * t.tx - t.a * t.ty) / det};
}

inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}
