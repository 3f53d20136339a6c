// The 3-D transform: basis rows, step rotations and point mapping, in single precision.
#include "sprites/transform.h"

#include <cmath>
#include <new>

namespace vellica {

namespace {

// The step angle a transform starts with, in radians.
constexpr double startAngle = 0.0;

// A row scaled to unit length. The length is a float; only the comparison with the threshold
// is made in double, so lengths just above 1e-16 are still normalised.
Vec3 unitRow(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (double(length) > 1e-16) {
        const float inverse = 1.0f / length;
        return {x * inverse, y * inverse, z * inverse};
    }
    return {x, y, z};
}

// c·p + t·q and c·p − t·q, component by component.
Vec3 turnedPlus(float c, const Vec3& p, float t, const Vec3& q) {
    return {c * p.x + t * q.x, c * p.y + t * q.y, c * p.z + t * q.z};
}
Vec3 turnedMinus(float c, const Vec3& p, float t, const Vec3& q) {
    return {c * p.x - t * q.x, c * p.y - t * q.y, c * p.z - t * q.z};
}

}  // namespace

void Transform3D::Reset() {
    for (float& value : reservedPointA) value = 0.0f;
    for (float& value : reservedScalars) value = 0.0f;
    reservedInteger = 0;
    for (float& value : reservedPointB) value = 0.0f;
    translation = {0.0f, 0.0f, 0.0f};
    preOffset = {0.0f, 0.0f, 0.0f};
    usePreOffset = 0;
    for (float& value : reservedFactors) value = 1.0f;
    // With identity axes `rotating` does not change any result; 0 skips the multiplication.
    rotating = 0;
    SetAxes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    turnX = turnY = turnZ = 0;
    SetBaseRotation(0, 0, 0);
    stepCos = baseCos = float(std::cos(startAngle));
    stepSin = baseSin = float(std::sin(startAngle));
    SetBaseRotation(baseTurnX, baseTurnY, baseTurnZ);
}

void Transform3D::SetAxes(float xx, float xy, float xz, float yx, float yy, float yz, float zx,
                          float zy, float zz) {
    axes[0] = unitRow(xx, xy, xz);
    axes[1] = unitRow(yx, yy, yz);
    axes[2] = unitRow(zx, zy, zz);
}

Vec3& Transform3D::TransformPoint(float a, float b, float c, Vec3& out) const {
    if (usePreOffset == 1) {
        a += preOffset.x;
        b += preOffset.y;
        c += preOffset.z;
    }
    if (rotating == 1) {
        const Vec3& X = axes[0];
        const Vec3& Y = axes[1];
        const Vec3& Z = axes[2];
        // Summed from the Z term down to the X term; the order decides the float rounding.
        const float x = c * Z.x + b * Y.x + a * X.x;
        const float y = c * Z.y + b * Y.y + a * X.y;
        const float z = c * Z.z + b * Y.z + a * X.z;
        a = x;
        b = y;
        c = z;
    }
    out = {a + translation.x, b + translation.y, c + translation.z};
    return out;
}

void Transform3D::ApplyRotation() {
    if (baseTurnX != 0 || baseTurnY != 0 || baseTurnZ != 0) {
        // Map the old rows through `baseAxes` with TransformPoint itself, offsets zeroed, so
        // the composition follows `rotating` exactly as a point would.
        const Vec3 oldRows[3] = {axes[0], axes[1], axes[2]};
        const Vec3 keptTranslation = translation;
        const Vec3 keptPreOffset = preOffset;
        for (int row = 0; row < 3; ++row) axes[row] = baseAxes[row];
        translation = {0.0f, 0.0f, 0.0f};
        preOffset = {0.0f, 0.0f, 0.0f};
        Vec3 newRows[3];
        for (int row = 0; row < 3; ++row) {
            TransformPoint(oldRows[row].x, oldRows[row].y, oldRows[row].z, newRows[row]);
        }
        translation = keptTranslation;
        preOffset = keptPreOffset;
        for (int row = 0; row < 3; ++row) axes[row] = newRows[row];
    }

    const float c = stepCos;
    const float s = stepSin;
    Vec3& X = axes[0];
    Vec3& Y = axes[1];
    Vec3& Z = axes[2];
    if (turnX != 0) {  // about X: Y' = cY + tZ, Z' = cZ − tY
        const float t = float(turnX) * s;
        const Vec3 y = turnedPlus(c, Y, t, Z);
        Z = turnedMinus(c, Z, t, Y);
        Y = y;
    }
    if (turnY != 0) {  // about Y: Z' = cZ + tX, X' = cX − tZ
        const float t = float(turnY) * s;
        const Vec3 z = turnedPlus(c, Z, t, X);
        X = turnedMinus(c, X, t, Z);
        Z = z;
    }
    if (turnZ != 0) {  // about Z: X' = cX + tY, Y' = cY − tX
        const float t = float(turnZ) * s;
        const Vec3 x = turnedPlus(c, X, t, Y);
        Y = turnedMinus(c, Y, t, X);
        X = x;
    }
    // Negated comparisons so that a NaN counts as "not 1".
    rotating = (!(X.x == 1.0f) || !(Y.y == 1.0f)) ? 1 : 0;
}

void Transform3D::SetBaseRotation(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    baseTurnX = baseTurnY = baseTurnZ = 0;
    if (dx != 0 || dy != 0 || dz != 0) {
        const float keptCos = stepCos;
        const float keptSin = stepSin;
        const std::int32_t keptTurns[3] = {turnX, turnY, turnZ};
        const Vec3 keptAxes[3] = {axes[0], axes[1], axes[2]};
        stepCos = baseCos;
        stepSin = baseSin;
        turnX = dx;
        turnY = dy;
        turnZ = dz;
        SetAxes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        ApplyRotation();  // base turns are 0 here, so nothing is composed
        for (int row = 0; row < 3; ++row) baseAxes[row] = axes[row];
        for (int row = 0; row < 3; ++row) axes[row] = keptAxes[row];
        turnX = keptTurns[0];
        turnY = keptTurns[1];
        turnZ = keptTurns[2];
        stepCos = keptCos;
        stepSin = keptSin;
        // `rotating` keeps the value ApplyRotation computed for the base rotation.
    }
    baseTurnX = dx;
    baseTurnY = dy;
    baseTurnZ = dz;
}

Transform3D* NewTransform() {
    Transform3D* transform = new (std::nothrow) Transform3D;
    if (transform != nullptr) transform->Reset();
    return transform;
}

void FreeTransform(Transform3D* transform) {
    delete transform;
}

ObjectPool transformPool;

namespace {

// The pool's zeroed work areas, kept for its owner.
alignas(16) unsigned char poolArea8[8];
alignas(16) unsigned char poolArea1040[1040];
alignas(16) unsigned char poolArea4[4];

void* makePooledTransform() {
    return NewTransform();
}
void releasePooledTransform(void* object) {
    FreeTransform(static_cast<Transform3D*>(object));
}

}  // namespace

void transformPoolStartup() {
    transformPool.Init(poolArea8, poolArea1040, poolArea4, &makePooledTransform,
                       &releasePooledTransform, 0);
}

void transformPoolShutdown() {
    transformPool.Destroy();
}

}  // namespace vellica
