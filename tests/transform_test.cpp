// The 3-D transform's rotations and point mapping, and the object pool's slot bookkeeping.
#include "sprites/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

#include "platform/headless/memory_platform.h"
#include "platform/memory.h"
#include "platform/platform.h"

using namespace vellica;

namespace vellica {
// Exact comparison (0 equals -0) and printing, found by lookup in the type's namespace.
static bool operator==(const Vec3& a, const Vec3& b) {
    // The comparison is exact, with no tolerance, because float == treats 0 and -0 as equal, so a
    // negated zero in a row still matches.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// gtest uses this to print Vec3 values in failure messages.
static std::ostream& operator<<(std::ostream& os, const Vec3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace vellica

namespace {

constexpr Vec3 unitX{1, 0, 0}, unitY{0, 1, 0}, unitZ{0, 0, 1};

// Gives every case a transform that starts from the state set by Reset.
Transform3D resetTransform() {
    Transform3D t;
    t.Reset();
    return t;
}

}  // namespace

// Each field is first given a value other than its default, so every expectation below shows that
// Reset itself wrote that field.
TEST(Transform, ResetRestoresEveryFieldAndMapsPointsUnchanged) {
    Transform3D t;
    // This chained assignment sets three separate fields to 9.
    t.reservedPointA[1] = t.reservedScalars[0] = t.reservedPointB[2] = 9.0f;
    t.reservedFactors[5] = 3.0f;
    t.reservedInteger = 4;
    t.stepCos = t.baseCos = 0.5f;
    t.stepSin = t.baseSin = 0.25f;
    t.translation = {1, 2, 3};
    t.preOffset = {4, 5, 6};
    t.usePreOffset = 1;
    t.rotating = 1;
    t.axes[0] = {0, 2, 0};
    t.turnX = t.turnY = t.turnZ = 1;
    t.baseTurnX = t.baseTurnY = t.baseTurnZ = -1;
    t.Reset();

    EXPECT_EQ(t.reservedPointA[1], 0.0f);
    EXPECT_EQ(t.reservedScalars[0], 0.0f);
    EXPECT_EQ(t.reservedPointB[2], 0.0f);
    EXPECT_EQ(t.reservedInteger, 0);
    for (float factor : t.reservedFactors) EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(t.stepCos, 1.0f);
    EXPECT_EQ(t.stepSin, 0.0f);
    EXPECT_EQ(t.baseCos, 1.0f);
    EXPECT_EQ(t.baseSin, 0.0f);
    EXPECT_EQ(t.translation, (Vec3{0, 0, 0}));
    EXPECT_EQ(t.preOffset, (Vec3{0, 0, 0}));
    EXPECT_EQ(t.usePreOffset, 0);
    EXPECT_EQ(t.axes[0], unitX);
    EXPECT_EQ(t.axes[1], unitY);
    EXPECT_EQ(t.axes[2], unitZ);
    EXPECT_EQ(t.turnX | t.turnY | t.turnZ, 0);
    EXPECT_EQ(t.baseTurnX | t.baseTurnY | t.baseTurnZ, 0);

    // The identity axes give the same point whether or not the rotation is applied.
    for (std::int32_t rotating : {0, 1}) {
        // TransformPoint returns the very out it was given. With identity axes and zero
        // translation and offset, both paths return the input point.
        t.rotating = rotating;
        Vec3 out{};
        EXPECT_EQ(&t.TransformPoint(1, 2, 3, out), &out);
        EXPECT_EQ(out, (Vec3{1, 2, 3})) << "rotating " << rotating;
    }
}

TEST(Transform, SetAxesNormalisesEachRowUnlessTiny) {
    struct Case {
        Vec3 in[3];
        Vec3 expected[3];
    };
    // Rows of usable length are scaled to unit length, so (3, 4, 0) of length 5 becomes (0.6, 0.8,
    // 0) and (0, -5, 0) becomes (0, -1, 0). A zero row and one of about 1e-17 are left as given.
    const Case cases[] = {
        {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, {unitX, unitY, unitZ}},
        {{{0, 0, 0}, {0, -5, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, -1, 0}, unitZ}},
        {{{3, 4, 0}, {0, 0, 0.5f}, {1e-17f, 0, 0}}, {{0.6f, 0.8f, 0}, unitZ, {1e-17f, 0, 0}}},
        // 1e-16 as a float lies just above the double 1e-16, so it is normalised.
        {{{1e-16f, 0, 0}, {0, 1e-20f, 0}, {0, 0, -7}}, {unitX, {0, 1e-20f, 0}, {0, 0, -1}}},
    };
    for (const Case& c : cases) {
        Transform3D t = resetTransform();
        t.SetAxes(c.in[0].x, c.in[0].y, c.in[0].z, c.in[1].x, c.in[1].y, c.in[1].z, c.in[2].x,
                  c.in[2].y, c.in[2].z);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(t.axes[row], c.expected[row]) << "row " << row << " of " << c.in[row];
        }
    }
}

TEST(Transform, ApplyRotationTurnsInOrderXYZ) {
    const float cos30 = float(std::cos(std::numbers::pi / 6));
    const float sin30 = float(std::sin(std::numbers::pi / 6));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float c, s;
        std::int32_t tx, ty, tz;
        Vec3 x, y, z;
        std::int32_t rotating;
    };
    // A step turn mixes two rows. A turn about Z gives X' = cX + nsY and Y' = -nsX + cY; a turn
    // about X mixes Y and Z; a turn about Y gives X' = cX - nsZ and Z' = nsX + cZ, where n is the
    // turn count. In the X-then-Y case, the X turn leaves Y = (0, 0, 1) and Z = (0, -1, 0), and
    // the Y turn then gives X = -Z = (0, 1, 0).
    const Case cases[] = {
        {0, 1, 0, 0, 1, {0, 1, 0}, {-1, 0, 0}, unitZ, 1},
        {0, 1, 0, 0, -1, {0, -1, 0}, {1, 0, 0}, unitZ, 1},
        {0, 1, 0, 0, 2, {0, 2, 0}, {-2, 0, 0}, unitZ, 1},  // the turn's size scales the sine
        {0, 1, 1, 0, 0, unitX, {0, 0, 1}, {0, -1, 0}, 1},
        {0, 1, 0, 1, 0, {0, 0, -1}, unitY, {1, 0, 0}, 1},
        // X first, then Y on the rows X left behind.
        {0, 1, 1, 1, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1},
        {cos30, sin30, 0, 0, 1, {cos30, sin30, 0}, {-sin30, cos30, 0}, unitZ, 1},
        // A turn about X keeps X.x and Y.y at 1 only for the zero angle.
        {1, 0, 1, 0, 0, unitX, unitY, unitZ, 0},
        {0, 1, 0, 0, 0, unitX, unitY, unitZ, 0},
    };
    for (const Case& c : cases) {
        Transform3D t = resetTransform();
        t.stepCos = c.c;
        t.stepSin = c.s;
        t.turnX = c.tx;
        t.turnY = c.ty;
        t.turnZ = c.tz;
        // In these cases rotating ends 0 only where the rows stay exactly the identity.
        t.ApplyRotation();
        SCOPED_TRACE(testing::Message() << "cos " << c.c << " sin " << c.s << " turns " << c.tx
                                        << "," << c.ty << "," << c.tz);
        EXPECT_EQ(t.axes[0], c.x);
        EXPECT_EQ(t.axes[1], c.y);
        EXPECT_EQ(t.axes[2], c.z);
        EXPECT_EQ(t.rotating, c.rotating);
    }

    // A NaN on the diagonal counts as "not 1".
    Transform3D t = resetTransform();
    // A NaN cosine spreads into the rows, and rotating is still set.
    t.stepCos = nan;
    t.turnZ = 1;
    t.ApplyRotation();
    EXPECT_TRUE(std::isnan(t.axes[0].x));
    EXPECT_EQ(t.rotating, 1);
}

// The mapping adds preOffset, takes x * axes[0] + y * axes[1] + z * axes[2], then adds the
// translation. For (0, 1, 2): the offset gives (1, 1, 2), the rows give (-1, 1, 2), and the
// translation brings it to (9, 1, 2).
TEST(Transform, TransformPointAddsOffsetRotatesThenTranslates) {
    Transform3D t = resetTransform();
    t.usePreOffset = 1;
    t.preOffset = {1, 0, 0};
    t.axes[0] = {0, 1, 0};
    t.axes[1] = {-1, 0, 0};
    t.axes[2] = unitZ;
    t.rotating = 1;
    t.translation = {10, 0, 0};
    Vec3 out{};
    EXPECT_EQ(t.TransformPoint(0, 0, 0, out), (Vec3{10, 1, 0}));
    EXPECT_EQ(t.TransformPoint(0, 1, 2, out), (Vec3{9, 1, 2}));
    t.usePreOffset = 0;
    EXPECT_EQ(t.TransformPoint(0, 0, 0, out), (Vec3{10, 0, 0}));
    // With rotating cleared, neither the rows nor preOffset are used; only the translation is
    // added.
    t.rotating = 0;
    EXPECT_EQ(t.TransformPoint(1, 2, 3, out), (Vec3{11, 2, 3}));

    // Terms are summed Z first: (1e8 - 1e8) + 1 keeps the 1 that 1 - 1e8 + 1e8 would lose.
    Transform3D sum = resetTransform();
    // All three terms land in x, as 1, -1e8 and 1e8, so the order of the sum decides whether the 1
    // survives.
    sum.axes[0] = {1, 0, 0};
    sum.axes[1] = {-1e8f, 0, 0};
    sum.axes[2] = {1e8f, 0, 0};
    sum.rotating = 1;
    EXPECT_EQ(sum.TransformPoint(1, 1, 1, out), (Vec3{1, 0, 0}));
}

// With base cos 0 and sin 1, a base turn about Z builds the quarter turn X = (0, 1, 0), Y = (-1,
// 0, 0). The current axes, the step values and the step turns stay as they were.
TEST(Transform, SetBaseRotationBuildsBaseAxesAndKeepsTheRest) {
    Transform3D t = resetTransform();
    t.baseCos = 0;
    t.baseSin = 1;
    t.stepCos = 0.5f;
    t.stepSin = 0.25f;
    t.turnX = 3;
    t.axes[0] = {0, 0, 1};
    t.SetBaseRotation(0, 0, 1);
    EXPECT_EQ(t.baseAxes[0], (Vec3{0, 1, 0}));
    EXPECT_EQ(t.baseAxes[1], (Vec3{-1, 0, 0}));
    EXPECT_EQ(t.baseAxes[2], unitZ);
    EXPECT_EQ(t.axes[0], (Vec3{0, 0, 1}));
    EXPECT_EQ(t.axes[1], unitY);
    EXPECT_EQ(t.stepCos, 0.5f);
    EXPECT_EQ(t.stepSin, 0.25f);
    EXPECT_EQ(t.turnX, 3);
    EXPECT_EQ(t.turnY | t.turnZ, 0);
    EXPECT_EQ(t.baseTurnZ, 1);
    EXPECT_EQ(t.rotating, 1);  // computed for the base rotation

    // All zero: base turns cleared, the base axes untouched.
    t.SetBaseRotation(0, 0, 0);
    // Only the base turn counts are cleared.
    EXPECT_EQ(t.baseTurnX | t.baseTurnY | t.baseTurnZ, 0);
    EXPECT_EQ(t.baseAxes[0], (Vec3{0, 1, 0}));
}

TEST(Transform, ApplyRotationComposesBaseAxesThroughTransformPoint) {
    struct Case {
        std::int32_t rotatingBefore;
        Vec3 x, y;
        std::int32_t rotatingAfter;
    };
    // The old rows go through TransformPoint, which maps them only while `rotating` is set.
    const Case cases[] = {
        {1, {0, 1, 0}, {-1, 0, 0}, 1},
        {0, unitX, unitY, 0},
    };
    // Composition makes the base axes the current rows and takes nothing from the translation or
    // preOffset, and both fields stay unchanged. With rotating cleared the rows stay the identity.
    for (const Case& c : cases) {
        Transform3D t = resetTransform();
        t.baseCos = 0;
        t.baseSin = 1;
        t.SetBaseRotation(0, 0, 1);
        t.translation = {5, 6, 7};
        t.preOffset = {1, 2, 3};
        t.usePreOffset = 1;
        t.rotating = c.rotatingBefore;
        t.ApplyRotation();  // no step turns: only the composition
        SCOPED_TRACE(testing::Message() << "rotating before " << c.rotatingBefore);
        EXPECT_EQ(t.axes[0], c.x);
        EXPECT_EQ(t.axes[1], c.y);
        EXPECT_EQ(t.axes[2], unitZ);
        EXPECT_EQ(t.rotating, c.rotatingAfter);
        EXPECT_EQ(t.translation, (Vec3{5, 6, 7}));
        EXPECT_EQ(t.preOffset, (Vec3{1, 2, 3}));
    }

    // Composition first, then the step turn: base quarter turn about Z, then a step back.
    Transform3D t = resetTransform();
    // The base quarter turn about Z, followed by a step of -1 about Z, cancels out: the rows
    // return to the identity and rotating drops to 0.
    t.baseCos = t.stepCos = 0;
    t.baseSin = t.stepSin = 1;
    t.SetBaseRotation(0, 0, 1);
    t.turnZ = -1;
    t.ApplyRotation();
    EXPECT_EQ(t.axes[0], unitX);
    EXPECT_EQ(t.axes[1], unitY);
    EXPECT_EQ(t.rotating, 0);
}

TEST(Transform, NewAndFree) {
    // NewTransform returns an already reset transform, and FreeTransform accepts null.
    Transform3D* t = NewTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->axes[1], unitY);
    EXPECT_EQ(t->reservedFactors[0], 1.0f);
    EXPECT_EQ(t->rotating, 0);
    FreeTransform(t);
    FreeTransform(nullptr);
}

namespace {

// A pool over numbered tokens: the factory hands out distinct addresses and counts, the
// release routine records what it got.
class ObjectPoolTest : public ::testing::Test {
  protected:
    // There are 300 tokens, enough for the 257 objects made in the exhaustion case. make hands out
    // &tokens[made++]; while factoryFails is set it returns null and does not count.
    static inline int tokens[300];
    static inline int made;
    static inline bool factoryFails;
    // Records each object passed to the release routine, in call order.
    static inline std::vector<void*> released;
    static void* make() { return factoryFails ? nullptr : &tokens[made++]; }
    static void drop(void* object) { released.push_back(object); }

    // Three work areas of 8, 1040 and 4 bytes go to Init; only the 1040-byte one is read back.
    unsigned char area8[8] = {}, area1040[1040] = {}, area4[4] = {};
    ObjectPool pool;
    // With quietBoxes set, the platform records boxes instead of showing them. It is installed
    // before Init, so a failed table allocation reports to it.
    MemoryPlatform backend;

    void SetUp() override {
        made = 0;
        factoryFails = false;
        released.clear();
        backend.quietBoxes = true;
        setPlatform(&backend);
        pool.Init(area8, area1040, area4, &make, &drop, 7);
    }
    // The pool is destroyed while the platform is still installed.
    void TearDown() override {
        pool.Destroy();
        setPlatform(nullptr);
    }
    void expectBounds(std::int32_t first, std::int32_t last) {
        EXPECT_EQ(pool.firstUsed, first);
        EXPECT_EQ(pool.lastUsed, last);
    }
};

}  // namespace

// Init leaves an empty pool: firstUsed at the empty marker, lastUsed 0, a zeroed 256-slot table
// aligned to 16 bytes, and userValue kept as 7. Clear on an empty pool releases nothing.
TEST_F(ObjectPoolTest, InitGivesAnEmptyZeroedTable) {
    expectBounds(ObjectPool::emptyMarker, 0);
    EXPECT_EQ(pool.capacity, 256);
    EXPECT_EQ(pool.ready, 1);
    EXPECT_EQ(pool.emptied, 1);
    EXPECT_EQ(pool.userValue, 7);
    EXPECT_EQ(pool.workArea1040, area1040);
    ASSERT_NE(pool.slots, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool.slots) % 16, 0u);
    for (int i = 0; i < pool.capacity; ++i) {
        ASSERT_EQ(pool.slots[i].object, nullptr) << i;
        ASSERT_EQ(pool.slots[i].companion, nullptr) << i;
    }
    pool.Clear();
    EXPECT_TRUE(released.empty());
    expectBounds(ObjectPool::emptyMarker, 0);
}

// Acquire takes the lowest free slot and stores the companion beside the object, so four calls
// fill slots 0 to 3.
TEST_F(ObjectPoolTest, AcquireAndReleaseKeepTheBoundsOfUsedSlots) {
    int companion = 0;
    void* a = pool.Acquire(&companion);
    void* b = pool.Acquire();
    void* c = pool.Acquire();
    void* d = pool.Acquire();
    EXPECT_EQ(pool.slots[0].object, a);
    EXPECT_EQ(pool.slots[0].companion, &companion);
    expectBounds(0, 3);

    struct Step {
        void* object;
        std::int32_t result, first, last;
    };
    // Release returns 1 only for an object the pool holds. Freeing the first slot moves firstUsed
    // past free slot 1 to 2, and freeing the last remaining object resets both bounds.
    const Step steps[] = {
        {b, 1, 0, 3},                        // a middle slot: bounds stay
        {b, 0, 0, 3},                        // already free
        {nullptr, 0, 0, 3},                  // null
        {&companion, 0, 0, 3},               // never from this pool
        {a, 1, 2, 3},                        // the first: skips the free slot 1
        {d, 1, 2, 2},                        // the last
        {c, 1, ObjectPool::emptyMarker, 0},  // none left
        {c, 0, ObjectPool::emptyMarker, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(pool.Release(s.object), s.result) << s.object;
        expectBounds(s.first, s.last);
    }
    // The release routine is called once per successful release, in that order.
    EXPECT_EQ(released, (std::vector<void*>{b, a, d, c}));

    // Freed slots are reused lowest first.
    void* e = pool.Acquire();
    // A reused slot does not keep its old companion.
    EXPECT_EQ(pool.slots[0].object, e);
    EXPECT_EQ(pool.slots[0].companion, nullptr);
    expectBounds(0, 0);
}

// The 257th Acquire fails before the factory is asked. Slot 100, once freed, is the lowest free
// slot and is reused. Clear then releases all 256 held objects, which with the earlier release
// makes 257.
TEST_F(ObjectPoolTest, ExhaustionReturnsNullWithoutTouchingThePool) {
    std::vector<void*> objects;
    for (int i = 0; i < 256; ++i) objects.push_back(pool.Acquire());
    for (void* object : objects) ASSERT_NE(object, nullptr);
    expectBounds(0, 255);
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(made, 256);  // the factory is not asked once the pool is full
    expectBounds(0, 255);

    ASSERT_EQ(pool.Release(objects[100]), 1);
    void* again = pool.Acquire();
    EXPECT_EQ(pool.slots[100].object, again);

    pool.Clear();
    EXPECT_EQ(released.size(), 257u);
    expectBounds(ObjectPool::emptyMarker, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(pool.slots[i].object, nullptr) << i;
}

// When the factory fails, the slot stays free and the bounds stay empty, so the next Acquire takes
// slot 0.
TEST_F(ObjectPoolTest, FailedFactoryLeavesTheSlotFree) {
    factoryFails = true;
    EXPECT_EQ(pool.Acquire(), nullptr);
    expectBounds(ObjectPool::emptyMarker, 0);
    factoryFails = false;
    EXPECT_NE(pool.Acquire(), nullptr);
    expectBounds(0, 0);
}

// Clear limits its scan to the table's 256 slots, so the single held object is released once and
// the bounds return to empty.
TEST_F(ObjectPoolTest, ClearStaysInsideTheTableWhateverTheBounds) {
    pool.Acquire();
    pool.firstUsed = -5;  // bounds edited by hand
    pool.lastUsed = 100000;
    pool.Clear();
    EXPECT_EQ(released.size(), 1u);
    expectBounds(ObjectPool::emptyMarker, 0);
}

// Calling Init again releases the two objects still held. The counting release shows that Destroy
// frees the table once and a second Destroy frees nothing. After Destroy, Acquire returns null and
// Release returns 0.
TEST_F(ObjectPoolTest, DestroyFreesTheTableOnceAndReInitReleasesObjects) {
    pool.Acquire();
    pool.Acquire();
    pool.Init(area8, area1040, area4, &make, &drop, 0);  // the old objects are not leaked
    EXPECT_EQ(released.size(), 2u);
    expectBounds(ObjectPool::emptyMarker, 0);

    // frees is static because the lambda has no captures, which lets it become a plain function
    // pointer.
    static int frees;
    frees = 0;
    HeapFunctions saved = alignedHeap;
    alignedHeap.release = [](void* raw) {
        ++frees;
        std::free(raw);
    };
    pool.Acquire();
    pool.Destroy();
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(pool.slots, nullptr);
    EXPECT_EQ(pool.capacity, 0);
    pool.Destroy();
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.Release(&tokens[0]), 0);
    alignedHeap = saved;
}

TEST_F(ObjectPoolTest, TableAllocationFailureLeavesAnUnusablePool) {
    // Destroy runs first, so the existing table is freed with the real heap. The heap is restored
    // before the checks: one box is recorded, the pool has no table and capacity 0, Acquire never
    // calls the factory, and Clear releases nothing.
    pool.Destroy();
    HeapFunctions saved = alignedHeap;
    alignedHeap.allocate = [](std::size_t) -> void* { return nullptr; };
    pool.Init(area8, area1040, area4, &make, &drop, 0);
    alignedHeap = saved;
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(pool.slots, nullptr);
    EXPECT_EQ(pool.capacity, 0);
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(made, 0);
    pool.Clear();
    EXPECT_TRUE(released.empty());
}

// The process-wide pool hands out transforms already reset, and uses userValue 0. Shutdown
// releases the transform still held and clears the table; a second shutdown is also called.
TEST(ObjectPool, ProcessWidePoolHandsOutResetTransforms) {
    transformPoolStartup();
    auto* t = static_cast<Transform3D*>(transformPool.Acquire());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->axes[2], unitZ);
    EXPECT_EQ(transformPool.userValue, 0);
    EXPECT_EQ(transformPool.Release(t), 1);
    transformPool.Acquire();
    transformPoolShutdown();  // releases the transform still held (ASan sees a leak otherwise)
    EXPECT_EQ(transformPool.slots, nullptr);
    transformPoolShutdown();
}
