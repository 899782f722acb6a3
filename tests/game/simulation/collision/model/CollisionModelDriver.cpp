// Runs the collision tests on records read from standard input (one a line,
// raw integers separated by spaces) and writes one result line per record,
// for the Python model to compare.
//
//   collision_model_driver
//
// A record starts with its operation name; see collision_model.py for each
// record's fields and result.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/simulation/collision/CollisionShapes.h"

using namespace zz::game;

namespace
{
// Turns each input line into one call of a collision test and one line of output. The first word
// picks the test, and a Reader then walks the rest of the line, each read moving its pointer past
// one integer. Fields must therefore be read in exactly the order the record holds them. Results
// gather in one string that is written out in large blocks and once more at the end.
struct Reader
{
    const char* p;
    // strtol skips the blanks, moves p behind the number and changes only the pointer, never the
    // text. With no number left it returns 0 and p stays put, so missing trailing fields read as
    // 0.
    int32_t Int() { return static_cast<int32_t>(std::strtol(p, const_cast<char**>(&p), 10)); }
    Fixed F() { return Fixed::FromRaw(Int()); }
    FixedVector3 V()
    {
        // x and y get their own statement because C++ leaves the evaluation order of call
        // arguments open; three Int() calls inside FromRaw could swap components.
        int32_t x = Int(), y = Int();
        return FixedVector3::FromRaw(x, y, Int());
    }
    // Twelve integers, with the corners taken as given rather than worked out from centre and
    // size.
    FixedBounds B()
    {
        FixedBounds b;
        b.centre = V();
        b.size = V();
        b.min = V();
        b.max = V();
        return b;
    }
    FixedSphere S()
    {
        FixedSphere s;
        s.centre = V();
        s.radius = F();
        return s;
    }
    FixedOrientedBox O()
    {
        FixedOrientedBox o;
        o.center = V();
        o.halfExtents = V();
        for (auto& a : o.axes) a = V();
        return o;
    }
};

// Writes the hit's fields for a miss too, so the comparison also covers what a rejected ray wrote
// or left alone.
void PutHit(std::string& out, bool ok, const RaycastHitF& h)
{
    // Room to spare: one flag, seven numbers of at most 11 characters and seven spaces make 85.
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d", ok ? 1 : 0, h.distance.raw, h.normal.x.raw,
                  h.normal.y.raw, h.normal.z.raw, h.point.x.raw, h.point.y.raw, h.point.z.raw);
    out += line;
}
} // namespace

int main()
{
    std::string out;
    // A record has to fit in 65535 characters with its newline; fgets would hand over a longer one
    // in pieces, each parsed as its own record.
    std::vector<char> buf(1 << 16);
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), stdin))
    {
        char op[16] = {};
        int n = 0;
        // %15s leaves room for the terminator in op, and %n stores where the word ended without
        // counting as a match, so success is 1. A blank line matches nothing and gets no result
        // line.
        if (std::sscanf(buf.data(), "%15s%n", op, &n) != 1) continue;
        Reader r{buf.data() + n};
        std::string name = op;
        if (name == "bo")
        {
            FixedBounds a = r.B(), b = r.B();
            out += CollisionTests::BoundsOverlap(a, b) ? "1" : "0";
        }
        else if (name == "sb")
        {
            FixedSphere s = r.S();
            FixedBounds b = r.B();
            out += CollisionTests::SphereBounds(s, b) ? "1" : "0";
        }
        else if (name == "ss")
        {
            FixedSphere a = r.S(), b = r.S();
            out += CollisionTests::SphereSphere(a, b) ? "1" : "0";
        }
        else if (name == "ps")
        {
            FixedVector3 p = r.V();
            Fixed pr = r.F();
            FixedVector3 c = r.V();
            out += CollisionTests::PointInSphere(p, pr, c, r.F()) ? "1" : "0";
        }
        else if (name == "pb")
        {
            FixedVector3 p = r.V();
            Fixed m = r.F();
            out += CollisionTests::PointInBounds(p, m, r.B()) ? "1" : "0";
        }
        else if (name == "po" || name == "so")
        {
            // Both operations share one record layout; "so" only wraps the point and radius into a
            // sphere.
            FixedVector3 p = r.V();
            Fixed rad = r.F();
            FixedOrientedBox o = r.O();
            bool in = name == "po" ? CollisionTests::PointInOrientedBox(p, rad, o)
                                   : CollisionTests::SphereOrientedBox(FixedSphere{p, rad}, o);
            out += in ? "1" : "0";
        }
        else if (name == "rb" || name == "rbt" || name == "rs" || name == "rst" || name == "ro" || name == "rot")
        {
            FixedVector3 o = r.V(), d = r.V();
            // The radius is present in all six ray records, and the thin tests simply don't use
            // it.
            Fixed rad = r.F(), maxDist = r.F();
            RaycastHitF hit;
            // The hit starts from values in the record instead of defaults, so fields the test
            // doesn't write come back recognisable.
            hit.distance = r.F();
            hit.normal = r.V();
            hit.point = r.V();
            bool ok = false;
            if (name == "rb" || name == "rbt")
            {
                FixedBounds b = r.B();
                ok = name == "rb" ? CollisionTests::RayBounds(o, d, b, hit, maxDist)
                                  : CollisionTests::RayBoundsThick(o, rad, d, b, hit, maxDist);
            }
            else if (name == "rs" || name == "rst")
            {
                FixedSphere s = r.S();
                ok = name == "rs" ? CollisionTests::RaySphere(o, d, s, hit, maxDist)
                                  : CollisionTests::RaySphereThick(o, rad, d, s, hit, maxDist);
            }
            else
            {
                FixedOrientedBox ob = r.O();
                ok = name == "ro" ? CollisionTests::RayOrientedBox(o, d, ob, hit, maxDist)
                                  : CollisionTests::RayOrientedBoxThick(o, rad, d, ob, hit, maxDist);
            }
            PutHit(out, ok, hit);
        }
        else
        {
            // An unknown operation still yields a line, which keeps the later results in step with
            // their records.
            out += "E";
        }
        out += '\n';
        // Past 1 MiB the text is written and dropped, which bounds memory on long inputs; the
        // write after the loop sends the remainder.
        if (out.size() > (1 << 20))
        {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
