#pragma once

// The geometry value types the UIKit stand-ins share.

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
};

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};
