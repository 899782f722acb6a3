// Runs one operation of the managed maths types over records read from
// standard input, one record a line, and writes one result line per record
// for the numpy peer to compare bit for bit.
//
//   math_peer_driver <operation>
//
// Tokens are separated by one space: floats as the decimal of their 32-bit
// pattern, booleans and integers in decimal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine-api/MathTypes.h"

using namespace ZazavEngine;

namespace
{
struct Out
{
    std::string line;
    void Int(int64_t v)
    {
        if (!line.empty())
            line.push_back(' ');
        line += std::to_string(v);
    }
    void F(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Int(bits);
    }
    void V(Vector3 v) { F(v.x), F(v.y), F(v.z); }
    void V4(Vector4 v) { F(v.x), F(v.y), F(v.z), F(v.w); }
};

struct In
{
    const float* f;
    Vector3 V3(int i) const { return {f[i], f[i + 1], f[i + 2]}; }
    Vector4 V4(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
    Quaternion Q(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
    Matrix4x4 M(int i) const
    {
        Matrix4x4 m;
        std::memcpy(&m, f + i, 64);
        return m;
    }
    Rect R(int i) const { return {f[i], f[i + 1], f[i + 2], f[i + 3]}; }
};

struct Operation
{
    int inputs;
    std::function<void(const In&, Out&)> run;
};

const std::map<std::string, Operation>& Operations()
{
    static const std::map<std::string, Operation> ops = {
        {"v3.dot", {6, [](const In& a, Out& o) { o.F(Vector3::Dot(a.V3(0), a.V3(3))); }}},
        {"v3.cross", {6, [](const In& a, Out& o) { o.V(Vector3::Cross(a.V3(0), a.V3(3))); }}},
        {"v3.normalize", {3, [](const In& a, Out& o) { o.V(Vector3::Normalize(a.V3(0))); }}},
        {"v3.magnitude", {3, [](const In& a, Out& o) { o.F(a.V3(0).get_magnitude()); }}},
        {"v3.distance", {6, [](const In& a, Out& o) { o.F(Vector3::Distance(a.V3(0), a.V3(3))); }}},
        {"v3.lerp", {7, [](const In& a, Out& o) { o.V(Vector3::Lerp(a.V3(0), a.V3(3), a.f[6])); }}},
        {"v3.equal",
         {6,
          [](const In& a, Out& o)
          {
              o.Int(a.V3(0) == a.V3(3));
              o.Int(a.V3(0) != a.V3(3));
          }}},
        {"v3.angle",
         {6,
          [](const In& a, Out& o)
          {
              // The clamped dot product, then the angle from it.
              Vector3 f = Vector3::Normalize(a.V3(0));
              Vector3 t = Vector3::Normalize(a.V3(3));
              o.F(MathUtil::ClampFloat(Vector3::Dot(f, t), -1.0f, 1.0f));
              o.F(Vector3::Angle(a.V3(0), a.V3(3)));
          }}},
        {"v4.dot", {8, [](const In& a, Out& o) { o.F(Vector4::Dot(a.V4(0), a.V4(4))); }}},
        {"mu.smoothstep", {3, [](const In& a, Out& o) { o.F(MathUtil::SmoothStep(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.damp",
         {6,
          [](const In& a, Out& o)
          {
              float velocity = a.f[2];
              o.F(MathUtil::DampTowards(a.f[0], a.f[1], velocity, a.f[3], a.f[4], a.f[5]));
              o.F(velocity);
          }}},
        {"mu.wrap", {2, [](const In& a, Out& o) { o.F(MathUtil::Wrap(a.f[0], a.f[1])); }}},
        {"mu.lerp", {3, [](const In& a, Out& o) { o.F(MathUtil::Lerp(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.inverselerp", {3, [](const In& a, Out& o) { o.F(MathUtil::InverseLerp(a.f[0], a.f[1], a.f[2])); }}},
        {"mu.approx", {2, [](const In& a, Out& o) { o.Int(MathUtil::ApproxEqual(a.f[0], a.f[1])); }}},
        {"mu.round",
         {1,
          [](const In& a, Out& o)
          {
              o.F(MathUtil::Round(a.f[0]));
              o.Int(MathUtil::RoundToInt(a.f[0]));
              o.Int(MathUtil::CeilToInt(a.f[0]));
              o.Int(MathUtil::FloorToInt(a.f[0]));
          }}},
        {"mu.double",
         {2,
          [](const In& a, Out& o)
          {
              float x = a.f[0], p = a.f[1];
              o.F(MathUtil::Sin(x)), o.F(MathUtil::Cos(x)), o.F(MathUtil::Tan(x));
              o.F(MathUtil::Asin(x)), o.F(MathUtil::Acos(x)), o.F(MathUtil::Log(x));
              o.F(MathUtil::Pow(x, p)), o.F(MathUtil::LogBase(x, p));
          }}},
        {"q.mul",
         {8,
          [](const In& a, Out& o)
          {
              Quaternion q = a.Q(0) * a.Q(4);
              o.F(q.x), o.F(q.y), o.F(q.z), o.F(q.w);
          }}},
        {"q.rotate", {7, [](const In& a, Out& o) { o.V(a.Q(0) * a.V3(4)); }}},
        {"m.mul",
         {32,
          [](const In& a, Out& o)
          {
              Matrix4x4 c = a.M(0) * a.M(16);
              for (int i = 0; i < 16; ++i)
                  o.F((&c.m00)[i]);
          }}},
        {"m.point", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyPoint(a.V3(16))); }}},
        {"m.affine", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyPointAffine(a.V3(16))); }}},
        {"m.vector", {19, [](const In& a, Out& o) { o.V(a.M(0).MultiplyVector(a.V3(16))); }}},
        {"m.vec4", {20, [](const In& a, Out& o) { o.V4(a.M(0) * a.V4(16)); }}},
        {"rect.ops",
         {9,
          [](const In& a, Out& o)
          {
              Rect r = a.R(0);
              Rect other = a.R(4);
              o.Int(r.Contains(Vector2{other.m_XMin, other.m_YMin}));
              o.Int(r.Overlaps(other));
              o.Int(r.Overlaps(other, true));
              Rect ordered = Rect::OrderMinMax(r);
              o.F(ordered.m_XMin), o.F(ordered.m_YMin), o.F(ordered.m_Width), o.F(ordered.m_Height);
              Vector2 c = r.get_center();
              o.F(c.x), o.F(c.y);
              Rect edges = r;
              edges.set_xMin(a.f[8]);
              edges.set_yMax(a.f[8]);
              o.F(edges.m_XMin), o.F(edges.m_Width), o.F(edges.m_Height);
              Rect mm = Rect::MinMaxRect(a.f[4], a.f[5], a.f[6], a.f[7]);
              o.F(mm.m_Width), o.F(mm.m_Height);
          }}},
        {"plane.ops",
         {13,
          [](const In& a, Out& o)
          {
              // Normal and point; a ray's origin and direction as given.
              Plane p = Plane::New(a.V3(0), a.V3(3));
              o.V(p.m_Normal);
              o.F(p.m_Distance);
              o.F(p.GetDistanceToPoint(a.V3(6)));
              Ray ray{a.V3(6), a.V3(9)};
              float enter = 0.0f;
              bool hit = p.Raycast(ray, enter);
              o.Int(hit);
              o.F(enter);
              o.V(ray.GetPoint(a.f[12]));
          }}},
        {"plane.three",
         {9,
          [](const In& a, Out& o)
          {
              Plane p = Plane::New(a.V3(0), a.V3(3), a.V3(6));
              o.V(p.m_Normal);
              o.F(p.m_Distance);
          }}},
    };
    return ops;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || Operations().count(argv[1]) == 0)
    {
        std::fprintf(stderr, "usage: math_peer_driver <operation>; operations:");
        for (const auto& op : Operations())
            std::fprintf(stderr, " %s", op.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Operation& op = Operations().at(argv[1]);
    std::ios::sync_with_stdio(false);
    std::string line;
    std::vector<float> values;
    std::string out;
    while (std::getline(std::cin, line))
    {
        values.clear();
        const char* p = line.c_str();
        char* end = nullptr;
        while (*p != '\0')
        {
            unsigned long v = std::strtoul(p, &end, 10);
            if (end == p)
                break;
            uint32_t bits = static_cast<uint32_t>(v);
            float f;
            std::memcpy(&f, &bits, 4);
            values.push_back(f);
            p = end;
        }
        if (static_cast<int>(values.size()) != op.inputs)
        {
            std::fprintf(stderr, "%s: expected %d values, got %zu\n", argv[1], op.inputs, values.size());
            return 1;
        }
        Out o;
        op.run(In{values.data()}, o);
        out += o.line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
