/*
 * Keeps a fixed set of sparks that drift, pulse in brightness and start again at a random place
 * when their life is used up. The constructor spawns all of them, so the first Update and Render
 * already find valid values. After that only Update changes a spark, while Render derives the
 * brightness from the remaining life and the system tick count.
 */
#include "scenes/CSparkField.h"

#include "platform/win32/win32.h"
#include "scenes/Sprites.h"

namespace {
// rand() mod n for a spawn span that may be empty or negative: an empty span
// spawns on its edge instead of dividing by zero.
int RandomIn(int span) { return span > 0 ? dm::crt::rand() % span : (dm::crt::rand(), 0); }
}  // namespace

CSparkField::CSparkField(unsigned count, float halfSizeIn, std::int32_t xMinIn, std::int32_t yMinIn,
                         std::int32_t xMaxIn, std::int32_t yMaxIn, float speedXIn, float speedYIn)
    : sparks(count),
      xMin(xMinIn),
      yMin(yMinIn),
      xMax(xMaxIn),
      yMax(yMaxIn),
      speedX(speedXIn),
      speedY(speedYIn),
      halfSize(halfSizeIn) {
  for (Spark& s : sparks) Respawn(s);
}

void CSparkField::Respawn(Spark& s) const {
  s.life = 3000 + (dm::crt::rand() % 7000);
  s.x = static_cast<float>(xMin + RandomIn(xMax - xMin));
  s.y = static_cast<float>(yMin + RandomIn(yMax - yMin));
  s.vx = static_cast<float>((dm::crt::rand() % 2000) * 0.001 - 1);
  s.vy = static_cast<float>((dm::crt::rand() % 2000) * 0.001 - 1);
}

void CSparkField::Update(double elapsedMs) {
  for (Spark& s : sparks) {
    // A spark that would outlive this step is respawned and not moved, so life never drops below
    // zero.
    if (elapsedMs > s.life) {
      Respawn(s);
      continue;
    }
    s.x = static_cast<float>(s.x + s.vx * speedX * elapsedMs * 0.02);
    s.y = static_cast<float>(s.y + s.vy * speedY * elapsedMs * 0.02);
    s.life -= elapsedMs;
  }
}

void CSparkField::Render(IDirect3DDevice3* device) const {
  const std::uint32_t now = GetTickCount();
  for (const Spark& s : sparks) {
    // Life falls while the clock rises, so the difference grows about twice as fast as time and a
    // pulse lasts roughly two seconds. Folding gives 0 to 2048, the shift a grey of 0 to 128: 3000
    // becomes 1095, then 68.
    std::uint32_t b = (now - static_cast<std::uint32_t>(static_cast<std::int64_t>(s.life))) & 0xFFF;
    if (b > 2048) b = 4095 - b;
    b >>= 4;
    const D3DCOLOR colour = (b << 16) | (b << 8) | b;
    sprite::DrawColoured(device, {s.x - halfSize, s.y - halfSize, s.x + halfSize, s.y + halfSize}, colour);
  }
}
