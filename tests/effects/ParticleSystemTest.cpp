// The particle simulation: sub-steps and emission, ages, death, size and
// colour over life, motion, collisions with attach and exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "effects/CParticleSystem.h"
#include "platform/win32/Crt.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

D3DVECTOR V(float x, float y, float z) { return MakeVector(x, y, z); }

ParticleEmitter Emitter(float rate) {
  ParticleEmitter e;
  e.position = V(-2.2f, -1.5f, 10.0f);
  e.rate = rate;
  e.carry = 0.0f;
  return e;
}

// A particle with no randomness left in its motion: no spin, given velocity.
Particle Still(D3DVECTOR at, D3DVECTOR velocity, float lifetime = 0.8f) {
  Particle p;
  p.Init(at, 0.8f);
  p.velocity = velocity;
  p.spin = V(0, 0, 0);
  p.orientation = IdentityMatrix3();
  p.lifetime = lifetime;
  p.fadeStart = lifetime * 0.5f;
  return p;
}

bool Finite(const Particle& p) {
  for (float f : p.orientation.m)
    if (!std::isfinite(f)) return false;
  return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z) &&
         std::isfinite(p.velocity.x) && std::isfinite(p.velocity.y) && std::isfinite(p.velocity.z) &&
         std::isfinite(p.spin.x) && std::isfinite(p.size);
}

TEST(ParticleSystem, SubStepIsTheFloatSixtieth) {
  // Frames are cut into sub-steps of 0.016666668 s (the float nearest 1/60)
  // and a rest. The first particle born lives through every sub-step; the
  // first of the second sub-step through the rest only.
  const float sixtieth = 0.016666668f;
  const float justOver = std::nextafter(sixtieth, 1.0f);
  struct Case {
    float frame;
    size_t subSteps;
  } const cases[] = {{0.01f, 1}, {sixtieth, 1}, {justOver, 2}, {0.02f, 2}, {0.05f, 3}};
  for (const Case& c : cases) {
    dm::crt::srand(3);
    CParticleSystem fire;
    fire.AddEmitter(Emitter(1000.0f));
    fire.Update(c.frame);
    ASSERT_FALSE(fire.Particles().empty());
    const float firstStep = std::min(c.frame, sixtieth);
    float lived = 0, rest = c.frame;
    for (size_t i = 0; i < c.subSteps; ++i, rest -= sixtieth) lived += std::min(rest, sixtieth);
    EXPECT_EQ(fire.Particles().front().age, lived) << c.frame;
    // The 16 births of a whole first sub-step are spread over it: the i-th
    // has lived a further i/16 of it.
    if (c.frame >= sixtieth) {
      auto it = fire.Particles().begin();
      std::advance(it, 15);
      EXPECT_FLOAT_EQ(it->age - fire.Particles().front().age, firstStep * 15 / 16) << c.frame;
    }
  }
}

TEST(ParticleSystem, EmissionCountsCarryTheFraction) {
  dm::crt::srand(1);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  std::vector<size_t> counts;
  size_t before = 0;
  for (int frame = 0; frame < 12; ++frame) {  // 0.2 s: nothing has died yet
    fire.Update(kStep);
    counts.push_back(fire.Particles().size() - before);
    before = fire.Particles().size();
  }
  EXPECT_EQ(counts, (std::vector<size_t>{16, 17, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17}));
  EXPECT_GE(fire.Emitters().front().carry, 0.0f);
  EXPECT_LT(fire.Emitters().front().carry, 1.0f);
}

TEST(ParticleSystem, LongFramesRunInSubSteps) {
  dm::crt::srand(2);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  fire.Update(0.1f);  // six sub-steps: 16 + 17 + 17 + 16 + 17 + 17
  EXPECT_EQ(fire.Particles().size(), 100u);
  // Each particle was advanced once per sub-step after its birth: the first
  // of the first sub-step is six steps old.
  EXPECT_NEAR(fire.Particles().front().age, 6 * kStep, 1e-6f);
}

TEST(ParticleSystem, BirthsSpreadOverTheSubStep) {
  dm::crt::srand(3);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  fire.Update(kStep);
  ASSERT_EQ(fire.Particles().size(), 16u);
  int i = 0;
  for (const Particle& p : fire.Particles()) {
    EXPECT_FLOAT_EQ(p.age, kStep * static_cast<float>(i) / 16.0f + kStep) << "particle " << i;
    ++i;
  }
}

TEST(ParticleSystem, FreshParticlesAreWithinTheirRanges) {
  dm::crt::srand(4);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  for (int frame = 0; frame < 5; ++frame) fire.Update(kStep);
  for (const Particle& p : fire.Particles()) {
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LT(p.lifetime, 0.9f);
    EXPECT_GE(p.fadeStart, p.lifetime * 0.5f);
    EXPECT_LE(p.fadeStart, p.lifetime * 0.75f);
    EXPECT_EQ(p.baseSize, 0.8f);
    EXPECT_EQ(p.corners[1].tu, 0.5f);
    EXPECT_EQ(p.corners[1].tv, 0.0f);
    EXPECT_EQ(p.corners[0].tu, 1.0f);
    EXPECT_EQ(p.corners[2].tv, 1.0f);
    // Rising with a slight drift; buoyancy has already added to the climb.
    EXPECT_LE(std::fabs(p.velocity.x), 50.0f / 300.0f + 1e-6f);
    EXPECT_GT(p.velocity.y, 1.0f);
    EXPECT_LT(Length(p.spin), 1.74f);
    // The orientation stays a rotation.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(Length(MatrixRow(p.orientation, row)), 1.0f, 1e-4f);
  }
}

TEST(ParticleSystem, AFreshParticleTakesItsDrawsInOrder) {
  // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962,
  // 24464, 5705, then 28145: lifetime 0.041 x 0.4 + 0.5; the turn's axis
  // (67, 34, 0 less 50) hundredths and its angle 69 x 0.06283185; the fade
  // 24 hundredths of a quarter life after half of it; the drift (78 and 58
  // less 50) / 300; the spin (962, 464, 705 less 500) x 0.002.
  dm::crt::srand(1);
  Particle p;
  p.Init(V(1, 2, 3), 0.8f);
  EXPECT_FLOAT_EQ(p.lifetime, 0.5164f);
  EXPECT_FLOAT_EQ(p.fadeStart, 0.289184f);
  EXPECT_FLOAT_EQ(p.velocity.x, 28.0f / 300.0f);
  EXPECT_EQ(p.velocity.y, 1.0f);
  EXPECT_FLOAT_EQ(p.velocity.z, 8.0f / 300.0f);
  EXPECT_FLOAT_EQ(p.spin.x, 0.924f);
  EXPECT_FLOAT_EQ(p.spin.y, -0.072f);
  EXPECT_FLOAT_EQ(p.spin.z, 0.41f);
  EXPECT_EQ(dm::crt::rand(), 28145);  // eleven draws, no more
  // A turn about the axis: the axis stays where it is, and the trace gives
  // the angle.
  const D3DVECTOR axis = V(0.17f, -0.16f, -0.5f);
  const D3DVECTOR turned = TransformByMatrix3(axis, p.orientation);
  EXPECT_NEAR(turned.x, axis.x, 1e-5f);
  EXPECT_NEAR(turned.y, axis.y, 1e-5f);
  EXPECT_NEAR(turned.z, axis.z, 1e-5f);
  const float trace = p.orientation.m[0] + p.orientation.m[4] + p.orientation.m[8];
  EXPECT_NEAR(trace, 1.0f + 2.0f * std::cos(69 * 0.06283185f), 1e-5f);
}

TEST(ParticleSystem, SteadyFireKeepsAboutSevenHundredAliveAndNoneTooOld) {
  dm::crt::srand(5);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  for (int frame = 0; frame < 120; ++frame) {
    fire.Update(kStep);
    for (const Particle& p : fire.Particles()) ASSERT_LT(p.age, p.lifetime);
  }
  EXPECT_GT(fire.Particles().size(), 600u);
  EXPECT_LT(fire.Particles().size(), 800u);
}

TEST(ParticleSystem, ParticleDiesInTheSubStepItReachesItsLifetime) {
  CParticleSystem fire;
  fire.Particles().push_back(Still(V(0, 0, 0), V(0, 1, 0), 2 * kStep));  // doubling is exact
  fire.Update(kStep);
  ASSERT_EQ(fire.Particles().size(), 1u);
  EXPECT_EQ(fire.Particles().front().age, kStep);
  fire.Update(kStep);
  EXPECT_TRUE(fire.Particles().empty());
}

TEST(ParticleSystem, AZeroFrameCreatesAndMovesNothing) {
  dm::crt::srand(6);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  fire.Update(kStep);
  std::vector<Particle> before(fire.Particles().begin(), fire.Particles().end());
  fire.Update(0.0f);
  ASSERT_EQ(fire.Particles().size(), before.size());
  size_t i = 0;
  for (const Particle& p : fire.Particles()) {
    const Particle& b = before[i++];
    EXPECT_EQ(p.age, b.age);
    EXPECT_EQ(p.position.x, b.position.x);
    EXPECT_EQ(p.position.y, b.position.y);
    EXPECT_EQ(p.velocity.y, b.velocity.y);
    // The axis wobbles at the same angular speed...
    EXPECT_NEAR(Length(p.spin), Length(b.spin), 1e-5f);
    EXPECT_NE(p.spin.x, b.spin.x);
    // ... and the size is recomputed from the age.
    EXPECT_FLOAT_EQ(p.size, (p.lifetime - p.age) / p.lifetime * 0.8f);
  }
}

TEST(ParticleSystem, SizeShrinksFromTheAgeBeforeTheStep) {
  CParticleSystem fire;
  fire.Particles().push_back(Still(V(0, 0, 0), V(0, 1, 0), 0.5f));
  fire.Update(kStep);
  const Particle& p = fire.Particles().front();
  EXPECT_EQ(p.size, 0.8f);  // age 0 before the first step
  fire.Update(kStep);
  EXPECT_FLOAT_EQ(p.size, (0.5f - kStep) / 0.5f * 0.8f);
  EXPECT_FLOAT_EQ(p.corners[1].z, p.size);
  EXPECT_FLOAT_EQ(p.corners[0].x, 0.8660254f * p.size);
  EXPECT_FLOAT_EQ(p.corners[2].x, -0.8660254f * p.size);
  EXPECT_FLOAT_EQ(p.corners[2].z, 0.5f * p.size);
}

TEST(Particle, ColourOverLife) {
  Particle p = Still(V(0, 0, 0), V(0, 1, 0), 0.75f);
  p.fadeStart = 0.5f;
  struct Case {
    float age;
    D3DCOLOR colour;
  } cases[] = {
      {0.0f, 0x00202020},   {0.4999f, 0x00202020}, {0.5f, 0x00202020},     // 32 at the fade start
      {0.625f, 0x00101010}, {0.74f, 0x00010101},   {0.7499f, 0x00000000},  // towards black at death
  };
  for (const Case& c : cases) {
    p.age = c.age;
    EXPECT_EQ(p.Colour(), c.colour) << "age " << c.age;
  }
}

TEST(Particle, FreeMotionBuoyancyAndSpeedLimit) {
  std::list<CollisionMesh> none;
  Particle slow = Still(V(1, 2, 3), V(0.5f, 1, 0));
  ASSERT_TRUE(slow.Update(none, kStep));
  EXPECT_FLOAT_EQ(slow.position.x, 1 + 0.5f * kStep);
  EXPECT_FLOAT_EQ(slow.position.y, 2 + kStep);
  EXPECT_FLOAT_EQ(slow.velocity.y, 1 + 6.0f * kStep);

  Particle fast = Still(V(0, 0, 0), V(0, 20, 0));
  fast.Update(none, kStep);
  EXPECT_FLOAT_EQ(fast.position.y, 20 * kStep);  // moved before the limit applies
  EXPECT_FLOAT_EQ(Length(fast.velocity), 10.0f);
}

TEST(Particle, ZeroSpinTurnsNothingAndStaysFinite) {
  std::list<CollisionMesh> none;
  Particle p = Still(V(0, 0, 0), V(0, 1, 0));
  for (int i = 0; i < 10; ++i) p.Update(none, kStep);
  EXPECT_TRUE(Finite(p));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.orientation.m[i], IdentityMatrix3().m[i]);
  EXPECT_EQ(Length(p.spin), 0.0f);
}

TEST(Particle, ZeroBirthAxisLeavesTheOrientationAlone) {
  // Find a seed whose birth draws make the turning axis exactly zero (all
  // three components draw 50): the lifetime draw first, then the axis.
  unsigned seed = 0;
  for (;; ++seed) {
    dm::crt::srand(seed);
    dm::crt::rand();
    if (dm::crt::rand() % 100 == 50 && dm::crt::rand() % 100 == 50 && dm::crt::rand() % 100 == 50) break;
  }
  dm::crt::srand(seed);
  Particle p;
  p.Init(V(0, 0, 0), 0.8f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p.orientation.m[i], IdentityMatrix3().m[i]);
  EXPECT_TRUE(Finite(p));
}

// A large horizontal triangle in y = 1 whose face normal points down (-Y);
// its first edge p0 - p1 runs along -X.
std::list<CollisionMesh> Ceiling() {
  std::vector<D3DVECTOR> corners = {V(-10, 1, -10), V(10, 1, -10), V(0, 1, 10)};
  std::vector<std::uint16_t> indices = {0, 1, 2};
  std::list<CollisionMesh> meshes(1);
  EXPECT_TRUE(meshes.front().Build(IdentityMatrix3(), V(0, 0, 0), corners.data(), 3, indices.data(), 1));
  return meshes;
}

TEST(Particle, HeadOnHitLeavesWithinThePlaneInADrawnDirection) {
  std::list<CollisionMesh> ceiling = Ceiling();
  for (unsigned seed : {7u, 8u, 9u, 10u, 11u}) {
    Particle p = Still(V(0, 0.99f, 0), V(0, 1, 0));
    dm::crt::srand(seed);
    // The draws: three for the spin's wobble, then the direction.
    dm::crt::rand(), dm::crt::rand(), dm::crt::rand();
    float angle = 6.2831855f * static_cast<float>(dm::crt::rand() % 1001) * 0.001f;
    dm::crt::srand(seed);
    ASSERT_TRUE(p.Update(ceiling, kStep));
    ASSERT_EQ(p.attachedMesh, &ceiling.front());
    EXPECT_EQ(p.attachedTriangle, 0);
    // A = (-1,0,0), B = A × n = (0,0,1); speed kept; then buoyancy on Y.
    EXPECT_NEAR(p.velocity.x, -std::cos(angle), 1e-5f) << seed;
    EXPECT_NEAR(p.velocity.z, std::sin(angle), 1e-5f) << seed;
    EXPECT_FLOAT_EQ(p.velocity.y, 6.0f * kStep);
    // It slid on the plane for the rest of the step.
    EXPECT_NEAR(p.position.y, 1.0f, 1e-6f);
    float slid = std::hypot(p.position.x, p.position.z);
    EXPECT_NEAR(slid, kStep - 0.01f, 1e-4f) << seed;
  }
}

TEST(Particle, GlancingHitKeepsWithinThirtyDegreesOfTheSlide) {
  std::list<CollisionMesh> ceiling = Ceiling();
  float smallest = 1, largest = -1;
  for (unsigned seed = 20; seed < 60; ++seed) {
    dm::crt::srand(seed);
    Particle p = Still(V(0, 0.99f, 0), V(3, 1, 0));
    p.Update(ceiling, kStep);
    ASSERT_NE(p.attachedMesh, nullptr);
    float speed = std::hypot(p.velocity.x, p.velocity.z);
    EXPECT_NEAR(speed, std::sqrt(10.0f), 1e-4f);
    float turn = std::atan2(p.velocity.z, p.velocity.x);
    EXPECT_LE(std::fabs(turn), 0.5235988f + 1e-5f) << seed;
    smallest = std::min(smallest, turn);
    largest = std::max(largest, turn);
  }
  // Both sides of the slide are drawn.
  EXPECT_LT(smallest, -0.2f);
  EXPECT_GT(largest, 0.2f);
}

TEST(Particle, AttachedParticleIsNotHitAgainAndLeavesPastTheEdge) {
  // The right triangle (0,0,1) (2,0,1) (0,2,1); the particle sits outside its
  // long edge moving down at 60 units/s, so EdgeExitTime gives 0.25 / 60 s.
  std::vector<D3DVECTOR> corners = {V(0, 0, 1), V(2, 0, 1), V(0, 2, 1)};
  std::vector<std::uint16_t> indices = {0, 1, 2};
  std::list<CollisionMesh> meshes(1);
  ASSERT_TRUE(meshes.front().Build(IdentityMatrix3(), V(0, 0, 0), corners.data(), 3, indices.data(), 1));
  Particle p = Still(V(0.5f, 1.75f, 1), V(0, -60, 0));
  p.attachedMesh = &meshes.front();
  p.attachedTriangle = 0;
  p.Update(meshes, kStep);
  EXPECT_EQ(p.attachedMesh, nullptr);
  // Exit at 1.5, a thousandth of a second further (0.06), then the rest of
  // the step in free flight.
  float exitTime = 0.25f / 60.0f;
  EXPECT_NEAR(p.position.y, 1.5f - 0.06f - 60.0f * (kStep - exitTime), 1e-4f);
  EXPECT_EQ(p.position.x, 0.5f);
  EXPECT_EQ(p.position.z, 1.0f);
}

TEST(Particle, AMeshRebuiltUnderASlidingParticleLetsItGo) {
  std::list<CollisionMesh> ceiling = Ceiling();
  Particle p = Still(V(0, 0.99f, 0), V(0, 1, 0));
  ASSERT_TRUE(p.Update(ceiling, kStep));
  ASSERT_EQ(p.attachedMesh, &ceiling.front());
  ASSERT_TRUE(ceiling.front().Build(IdentityMatrix3(), V(0, 0, 0), nullptr, 0, nullptr, 0));
  p.Update(ceiling, kStep);
  EXPECT_EQ(p.attachedMesh, nullptr);
  EXPECT_TRUE(Finite(p));
}

// Two fires from the same seed after the same frames.
bool SameFire(const CParticleSystem& a, const CParticleSystem& b) {
  if (a.Particles().size() != b.Particles().size()) return false;
  auto p = a.Particles().begin();
  for (const Particle& q : b.Particles()) {
    if (p->age != q.age || p->lifetime != q.lifetime || p->position.x != q.position.x ||
        p->position.y != q.position.y || p->position.z != q.position.z)
      return false;
    ++p;
  }
  return a.Emitters().front().carry == b.Emitters().front().carry;
}

TEST(ParticleSystem, ALongStallSimulatesOnlyWhatAParticleCanLive) {
  // A fire that has burnt for a second, then one long frame (a machine woken
  // from suspend). Nothing alive before it can outlive it, so the frame is the
  // same as one of the longest life, whatever its length.
  CParticleSystem fires[4];
  const float stalls[4] = {CParticleSystem::kLongestLife, 30.0f, 86400.0f, INFINITY};
  for (int i = 0; i < 4; ++i) {
    dm::crt::srand(13);
    fires[i].AddEmitter(Emitter(1000.0f));
    for (int frame = 0; frame < 60; ++frame) fires[i].Update(kStep);
    for (Particle& p : fires[i].Particles()) p.baseSize = 0.7f;  // marks the fire from before the stall
    fires[i].Update(stalls[i]);
  }
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(SameFire(fires[0], fires[i])) << stalls[i] << " s";

  // And it is a full fire of the stall's last stretch, as the frame-by-frame
  // simulation of the same time gives.
  dm::crt::srand(14);
  CParticleSystem steady;
  steady.AddEmitter(Emitter(1000.0f));
  for (int frame = 0; frame < 60 * 30; ++frame) steady.Update(kStep);
  const double alive = static_cast<double>(fires[1].Particles().size());
  EXPECT_NEAR(alive, static_cast<double>(steady.Particles().size()), 0.1 * alive);
  for (const Particle& p : fires[1].Particles()) {
    EXPECT_EQ(p.baseSize, CParticleSystem::kBaseSize) << "a particle from before the stall survived";
    EXPECT_LT(p.age, p.lifetime);
  }
  EXPECT_GT(CParticleSystem::kLongestLife, 999 * 0.001f * 0.4f + 0.5f);  // longer than the longest lifetime
}

TEST(ParticleSystem, AFrameOfNoNumberRunsOneSubStep) {
  dm::crt::srand(12);
  CParticleSystem fire;
  fire.AddEmitter(Emitter(1000.0f));
  fire.Update(NAN);
  EXPECT_EQ(fire.Particles().size(), 16u);
}

TEST(ParticleSystem, WithoutEmittersNothingHappens) {
  CParticleSystem fire;
  fire.Update(kStep);
  fire.Update(1.0f);
  fire.Render(1.0f);  // no device: draws nothing and does not fail
  EXPECT_TRUE(fire.Particles().empty());
}

}  // namespace
