// Ray-plane intersection.
#include <math/Intersect.h>

#include <cfloat>

namespace math {

bool intersectRayPlane(const float3& origin, const float3& direction, const float4& plane,
                       float* t) {
    const float3 n(plane.x, plane.y, plane.z);
    const float s = dot(n, origin) + plane.w;
    if (!(s > 0.f)) return false;  // behind or on the plane (NaN fails too)
    const float k = dot(direction, n);
    if (!(k < -FLT_MIN)) return false;  // parallel or heading away
    *t = -s / k;
    return true;
}

}  // namespace math
