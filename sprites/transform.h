// A small 3-D transform (a basis, a translation, step rotations) and the process-wide pool.
#pragma once

#include <cstdint>

#include "../sprites/object_pool.h"

namespace vellica {

struct Vec3 {
    float x, y, z;
};

// A plain record; all arithmetic is single precision. The `reserved` fields are not read by
// the operations here; Reset gives them their start values for the code that fills them in.
// Not thread-safe: a transform belongs to one thread at a time.
struct Transform3D {
    float reservedPointA[3] = {};
    float reservedScalars[2] = {};
    float stepCos = 1.0f;  // step angle of ApplyRotation
    float stepSin = 0.0f;
    float baseCos = 1.0f;  // step angle that SetBaseRotation builds `baseAxes` with
    float baseSin = 0.0f;
    std::int32_t reservedInteger = 0;
    std::int32_t rotating = 0;      // 1: TransformPoint applies `axes`
    std::int32_t usePreOffset = 0;  // 1: TransformPoint adds `preOffset` first
    float reservedPointB[3] = {};
    Vec3 translation = {};  // added after the rotation
    Vec3 preOffset = {};    // added before the rotation while `usePreOffset` is 1
    float reservedFactors[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows X, Y, Z
    Vec3 baseAxes[3] = {};  // composed into `axes` first by ApplyRotation
    // Step rotation about each axis: 0 none, otherwise the sign (and size) scales the sine.
    std::int32_t turnX = 0, turnY = 0, turnZ = 0;
    // The turns `baseAxes` was built from; any non-zero makes ApplyRotation compose it.
    std::int32_t baseTurnX = 0, baseTurnY = 0, baseTurnZ = 0;

    // Identity axes, no offsets, no turns, a step angle of 0, every reserved value at its
    // start value (factors 1.0, the rest 0) and `rotating` 0.
    void Reset();

    // Stores the three rows, each scaled to unit length unless its length is at most 1e-16
    // (a zero row stays zero).
    void SetAxes(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy,
                 float zz);

    // out = (a, b, c) (+ preOffset) mapped through the axes while `rotating`, + translation.
    Vec3& TransformPoint(float a, float b, float c, Vec3& out) const;

    // Composes `baseAxes` when a base turn is set, then applies the step turns about X, Y and Z
    // in that order, then recomputes `rotating`.
    void ApplyRotation();

    // Builds `baseAxes` by turning the identity with the base step angle in the given
    // directions, leaving `axes`, the turns and the step angle as they were.
    void SetBaseRotation(std::int32_t dx, std::int32_t dy, std::int32_t dz);
};

// A new transform after Reset, or null when the allocation fails.
Transform3D* NewTransform();
// Deletes a transform from NewTransform; null is ignored.
void FreeTransform(Transform3D* transform);

// The process-wide pool of transforms (factory NewTransform, release FreeTransform, user value
// 0). Its objects are Transform3D.
extern ObjectPool transformPool;

// Sets up `transformPool`; the host's start-up calls it first of its initialisers, on the
// first thread, before any other thread exists. Calling it again releases the old objects.
void transformPoolStartup();
// Releases every transform in the pool and its slot table; the host calls it at the end of
// the process, on the first thread. A second call does nothing.
void transformPoolShutdown();

}  // namespace vellica
