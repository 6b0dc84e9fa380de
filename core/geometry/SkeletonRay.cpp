#include "core/geometry/SkeletonRay.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool Finite(const SkeletonPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A computed meeting point that overflowed is no meeting point.
SkeletonPoint Checked(const SkeletonPoint& p)
{
    return Finite(p) ? p : SkeletonPoint::None();
}

} // namespace

bool SkeletonEqual(double a, double b)
{
    return a - b < kSkeletonEpsilon && b - a < kSkeletonEpsilon;
}

bool SkeletonLess(double a, double b)
{
    return a < b && !SkeletonEqual(a, b);
}

bool SkeletonGreater(double a, double b)
{
    return a > b && !SkeletonEqual(a, b);
}

double SkeletonNormalizeAngle(double angle)
{
    if (!std::isfinite(angle)) {
        return angle;
    }
    if (angle >= 4.0 * kTwoPi || angle < -4.0 * kTwoPi) {
        angle = std::fmod(angle, kTwoPi);
    }
    while (angle >= kPi) {
        angle -= kTwoPi;
    }
    while (angle < -kPi) {
        angle += kTwoPi;
    }
    return angle;
}

bool SkeletonPoint::IsNone() const
{
    return SkeletonEqual(x, kSkeletonNone) && SkeletonEqual(z, kSkeletonNone);
}

bool SkeletonPoint::SamePoint(const SkeletonPoint& other) const
{
    return SkeletonEqual(x, other.x) && SkeletonEqual(z, other.z);
}

double SkeletonPoint::DistanceTo(const SkeletonPoint& other) const
{
    return std::hypot(other.x - x, other.z - z);
}

double SkeletonPoint::AngleTo(const SkeletonPoint& other) const
{
    return SkeletonNormalizeAngle(std::atan2(other.z - z, other.x - x));
}

SkeletonRay::SkeletonRay(const SkeletonPoint& origin, const SkeletonPoint& target, double rayPitch, bool bisector)
    : SkeletonRay(origin, origin.AngleTo(target), rayPitch, bisector)
{
}

SkeletonRay::SkeletonRay(const SkeletonPoint& origin, double rayAngle, double rayPitch, bool bisector)
    : x(origin.x), y(origin.y), z(origin.z), angle(SkeletonNormalizeAngle(rayAngle)), pitch(rayPitch),
      isBisector(bisector), dx(std::cos(angle)), dz(std::sin(angle))
{
}

SkeletonRay SkeletonRay::Reversed() const
{
    return SkeletonRay(Origin(), angle + kPi, pitch, true);
}

bool SkeletonRay::IsParallel(const SkeletonRay& other) const
{
    // Equal or opposite directions within the tolerance: the sine of the
    // angle between them vanishes.
    return std::fabs(dx * other.dz - dz * other.dx) < std::sin(kSkeletonEpsilon);
}

double SkeletonRay::DistanceTo(const SkeletonPoint& p) const
{
    // |origin - p| * sin(angle - angle toward p)
    const double d = dz * (p.x - x) - dx * (p.z - z);
    if (d < 0.0 && !SkeletonEqual(d, 0.0)) {
        return -d;
    }
    return d;
}

bool SkeletonRay::Contains(const SkeletonPoint& p) const
{
    const SkeletonPoint o = Origin();
    if (o.SamePoint(p)) {
        return true;
    }
    // The direction toward p is the ray's own within the tolerance.
    const double vx = p.x - x;
    const double vz = p.z - z;
    const double along = dx * vx + dz * vz;
    const double across = dx * vz - dz * vx;
    return along > 0.0 && std::fabs(across) < std::sin(kSkeletonEpsilon) * std::hypot(vx, vz);
}

double SkeletonRay::HeightAt(const SkeletonPoint& p) const
{
    return std::tan(pitch) * DistanceTo(p);
}

SkeletonPoint SkeletonRay::FacingMeet(const SkeletonRay& b) const
{
    const SkeletonRay& a = *this;
    if (!a.isBisector || !b.isBisector) {
        return {(a.x + b.x) / 2.0, 0.0, (a.z + b.z) / 2.0};
    }
    // Two rising bisectors on one line: they meet where their heights agree.
    const double ta = std::tan(a.pitch);
    const double tb = std::tan(b.pitch);
    if (tb == 0.0) {
        return SkeletonPoint::None();
    }
    const double k = ta / tb + 1.0;
    if (k == 0.0) {
        return SkeletonPoint::None();
    }
    SkeletonPoint pa = a.Origin();
    SkeletonPoint pb = b.Origin();
    if (!SkeletonEqual(a.y, b.y)) {
        // The lower ray first climbs along its own direction to the other's height.
        if (a.y < b.y) {
            if (ta == 0.0) {
                return SkeletonPoint::None();
            }
            const double run = (b.y - a.y) / ta;
            pa.x += run * a.dx;
            pa.z += run * a.dz;
        } else {
            const double run = (a.y - b.y) / tb;
            pb.x += run * b.dx;
            pb.z += run * b.dz;
        }
    }
    return Checked({pa.x + (pb.x - pa.x) / k, 0.0, pa.z + (pb.z - pa.z) / k});
}

SkeletonPoint SkeletonRay::Intersect(const SkeletonRay& b, SkeletonReach reach) const
{
    const SkeletonRay& a = *this;
    const SkeletonPoint oa = a.Origin();
    const SkeletonPoint ob = b.Origin();
    if (oa.SamePoint(ob)) {
        return oa;
    }
    const bool aHasB = a.Contains(ob);
    const bool bHasA = b.Contains(oa);
    if (aHasB && bHasA) {
        return a.FacingMeet(b);
    }
    if (aHasB) {
        return ob;
    }
    if (bHasA) {
        return oa;
    }
    if (a.IsParallel(b)) {
        return SkeletonPoint::None();
    }
    const double ca = a.dx;
    const double sa = a.dz;
    const double cb = b.dx;
    const double sb = b.dz;
    const double den = ca * sb - cb * sa;
    if (SkeletonEqual(den, 0.0)) {
        return SkeletonPoint::None();
    }
    const double s = ((a.z - b.z) * cb - (a.x - b.x) * sb) / den;
    if (reach == SkeletonReach::Rays) {
        // Both parameters along the rays: behind either origin is no meeting.
        const double u = ((a.z - b.z) * ca - (a.x - b.x) * sa) / den;
        if (SkeletonLess(s, 0.0) || u < 0.0) {
            return SkeletonPoint::None();
        }
    }
    return Checked({a.x + s * ca, 0.0, a.z + s * sa});
}

SkeletonRay MakeCornerBisector(const SkeletonPoint& p, const SkeletonPoint& prevPoint, double prevPitch,
                               const SkeletonPoint& nextPoint, double nextPitch)
{
    double a1 = p.AngleTo(prevPoint);
    const double a2 = p.AngleTo(nextPoint);
    const double delta = a2 - a1;
    const double t1 = std::tan(prevPitch);
    const double t2 = std::tan(nextPitch);

    const double phi = std::atan(std::sin(delta) / (t1 / t2 + std::cos(delta)));
    double b = SkeletonNormalizeAngle(a1 + phi);

    // Turn the direction into the inside sector, which runs from the
    // direction toward the previous point to the one toward the next point
    // in the direction of increasing angle.
    if (SkeletonGreater(a1, a2)) {
        a1 -= kTwoPi;
    }
    const double sector = a2 - a1;
    if (SkeletonGreater(b, a2)) {
        b -= kTwoPi;
    }
    if (SkeletonGreater(a2 - b, sector)) {
        b += kPi;
    }
    // The rise follows from the direction finally taken: the distance from
    // the previous edge grows by |sin| of the angle between them. (At a
    // reflex corner the arctangent above yields the opposite direction, whose
    // sine has the wrong sign; a falling bisector would put every split of
    // that corner on the wrong side of the opposite edge.)
    const double rise = std::atan(std::fabs(std::sin(b - a1)) * t1);
    return SkeletonRay(p, b, rise, true);
}
