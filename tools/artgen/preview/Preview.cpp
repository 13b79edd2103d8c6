#include "preview/Preview.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "encode/Png.h"
#include "preview/Decode.h"

namespace fs = std::filesystem;
using artgen::paint::Canvas;
using artgen::paint::Rgba;

namespace artgen {
namespace {

std::string Flat(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '/') c = '_';
  return s;
}

constexpr float kScale = 1.5f;  // preview pixels per layout unit

class Composer {
 public:
  explicit Composer(const std::string& assetDir) : dir_(assetDir), out_(1536, 1152, {0, 0, 0, 1}) {}

  const Canvas* Tex(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) return it->second.ok ? &it->second.pixels : nullptr;
    std::ifstream in(fs::path(dir_) / name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Decoded d = bytes.empty() ? Decoded{} : DecodePicture(bytes);
    if (!d.ok) std::fprintf(stderr, "preview: can't decode %s\n", name.c_str());
    auto& slot = cache_[name] = std::move(d);
    return slot.ok ? &slot.pixels : nullptr;
  }

  void Background(const std::string& name) {
    const Canvas* t = Tex(name);
    if (!t) return;
    for (int y = 0; y < out_.Height(); ++y)
      for (int x = 0; x < out_.Width(); ++x) {
        float u = (x + 0.5f) / out_.Width() * t->Width() - 0.5f, v = (y + 0.5f) / out_.Height() * t->Height() - 0.5f;
        Rgba p = t->Sample(u, v);
        p.a = 1;
        out_.At(x, y) = p;
      }
  }

  // fn(u, v) -> colour with alpha used for the blend; mode 0 alpha, 1 add (colour × alpha).
  void Quad(float l, float t, float r, float b, int mode, const std::function<Rgba(float, float)>& fn) {
    int x0 = std::max(0, static_cast<int>(l * kScale)), x1 = std::min(out_.Width(), static_cast<int>(r * kScale));
    int y0 = std::max(0, static_cast<int>(t * kScale)), y1 = std::min(out_.Height(), static_cast<int>(b * kScale));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        float u = ((x + 0.5f) / kScale - l) / (r - l), v = ((y + 0.5f) / kScale - t) / (b - t);
        Rgba s = fn(u, v);
        Rgba& d = out_.At(x, y);
        float a = paint::Clamp01(s.a);
        if (mode == 0) {
          d.r = d.r * (1 - a) + s.r * a;
          d.g = d.g * (1 - a) + s.g * a;
          d.b = d.b * (1 - a) + s.b * a;
        } else {
          d.r = std::min(1.0f, d.r + s.r * a);
          d.g = std::min(1.0f, d.g + s.g * a);
          d.b = std::min(1.0f, d.b + s.b * a);
        }
      }
  }

  static Rgba At(const Canvas* t, float u, float v) {
    if (!t) return {1, 0, 1, 1};
    return t->Sample(u * t->Width() - 0.5f, v * t->Height() - 0.5f, true);
  }

  void Sprite(const std::string& name, float l, float t, float r, float b, float alpha = 1, bool mirror = false,
              int mode = 0) {
    const Canvas* tex = Tex(name);
    Quad(l, t, r, b, mode, [&](float u, float v) {
      Rgba p = At(tex, mirror ? 1 - u : u, v);
      p.a *= alpha;
      if (mode == 1) p.a = alpha;
      return p;
    });
  }

  void Save(const std::string& path) { WritePng(path, out_); }
  Canvas& Out() { return out_; }

 private:
  std::string dir_;
  std::map<std::string, Decoded> cache_;
  Canvas out_;
};

void Clouds(Composer& c, const std::string& mask, float tv) {
  const Canvas* clouds = c.Tex("Scene01/clouds.dds");
  const Canvas* m = c.Tex(mask);
  c.Quad(0, 0, 1024, 512, 0, [&](float u, float v) {
    Rgba p = Composer::At(clouds, u, v + tv);
    p.a *= Composer::At(m, u, v).a;
    return p;
  });
}

void Bolt(Composer& c, float x) { c.Sprite("flash.dds", x, 0, x + 200, 200); }

void Scene1(Composer& c, bool events) {
  c.Background("Scene01/bg.jpg");
  Clouds(c, "Scene01/clouds_bg.dds", 0);
  const Canvas* mist = c.Tex("Scene01/bg_new.dds");
  c.Quad(0, 426, 1024, 595, 0, [&](float u, float v) {
    Rgba p = Composer::At(mist, u, v);
    p.a *= Composer::At(mist, u + 0.5f, v + 0.3f).a;
    return p;
  });
  if (events) c.Sprite("Scene01/monster02_1.dds", 520, 356, 570, 456, 1, false, 1);
  c.Sprite("Scene01/grave.dds", 275, 440, 475, 640);
  if (events) c.Sprite("Scene01/monster01.dds", 560, 256, 816, 768, 0.9f);
  c.Sprite("Scene01/bulb.dds", 190, 700, 210, 720);
  c.Sprite("Scene01/bulb.dds", 60, 680, 74, 694);
  c.Sprite("Scene01/oldtree.dds", 274, 408, 1024, 758);
  for (int i = 0; i < 12; ++i) {
    float x = 40 + i * 83.0f, y = 390 + (i * 37 % 100);
    c.Sprite("Scene01/spark.dds", x - 3, y - 3, x + 3, y + 3, 0.5f, false, 1);
  }
  if (events) Bolt(c, 640);
}

void Scene2(Composer& c, bool events) {
  c.Background("Scene03/bg.jpg");
  Clouds(c, "Scene03/clouds_bg.dds", 0.33f);
  if (events) c.Sprite("Scene01/monster02_2.dds", 420, 300, 495, 456, 1, true, 1);
  c.Sprite("Scene03/grave03.dds", 43, 340, 563, 610);
  c.Sprite("Scene03/crypt.dds", 694, 200, 1024, 712);
  c.Sprite("Scene03/grave01.dds", 768, 512, 1024, 768);
  c.Sprite("Scene03/grave02.dds", 0, 468, 512, 768);
  c.Sprite("Scene03/window01.dds", 366, 170, 430, 234);
  const Canvas* w2 = c.Tex("Scene03/window02.dds");
  Rgba tint = events ? Rgba{1, 0.25f, 0.25f, 1} : Rgba{1, 1, 1, 1};
  c.Quad(135, 228, 335, 398, 0, [&](float u, float v) {
    Rgba p = Composer::At(w2, u, v);
    return Rgba{p.r * tint.r, p.g * tint.g, p.b * tint.b, p.a};
  });
  c.Sprite("Scene03/pumpkin.dds", 832, 475, 1002, 615, events ? 1.0f : 0.5f);
  if (events) {
    c.Sprite("Scene03/phantom01.dds", 500 - 89, 512 - 179, 500 + 89, 512 + 179, 0.85f);
    Bolt(c, 420);
  }
}

void Scene3(Composer& c, bool events) {
  c.Background("Scene02/bg.jpg");
  Clouds(c, "Scene02/clouds_bg.dds", 0.33f);
  c.Sprite("Scene02/witch_head.dds", 470, 341, 598, 469);
  const int eyes[2][4] = {{277, 569, 290, 569}, {401, 205, 416, 204}};
  for (const auto& e : eyes)
    for (int k = 0; k < 2; ++k) {
      float x = e[k * 2], y = e[k * 2 + 1];
      c.Sprite("Scene02/eye.dds", x - 20, y - 15, x + 20, y + 15, 0.5f);
    }
  c.Sprite("Scene02/cell.dds", 281, 246, 345, 342, 1, true);
  c.Sprite("Scene02/fireplace.dds", 337, 512, 492, 576);
  const Canvas* steam = c.Tex("Scene02/steam.dds");
  c.Quad(376, 390, 459, 472, 0, [&](float u, float v) {
    Rgba p = Composer::At(steam, u, v);
    return Rgba{1, 1, 1, p.a * 0.5f * v};
  });
  const Canvas* light = c.Tex("Scene02/pumpkin_light.jpg");
  const Canvas* shape = c.Tex("Scene02/pumpkin_a.dds");
  const float lanterns[3][4] = {{158, 554, 221, 617}, {835, 498, 884, 545}, {758, 299, 807, 346}};
  for (const auto& l : lanterns)
    c.Quad(l[0], l[1], l[2], l[3], 1, [&](float u, float v) {
      Rgba p = Composer::At(light, u * 0.25f, v * 0.25f);
      p.a = Composer::At(shape, u, v).a;
      return p;
    });
  if (events) {
    c.Sprite("Scene02/pumpkin_flash.dds", 834, 500, 883, 546);
    Bolt(c, 500);
  }
  c.Sprite("Scene02/bg_light.jpg", 205, 222, 772, 643, 1, false, 1);
}

void Exit(Composer& c, const std::string& bg, const std::string& creature) {
  c.Background(bg);
  c.Sprite(creature, 128, 0, 896, 768);
}

}  // namespace

void WritePreview(const std::string& name, const Bytes& bytes, const std::string& dir) {
  if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".dds") && name.compare(name.size() - 4, 4, ".jpg"))) return;
  Decoded d = DecodePicture(bytes);
  if (!d.ok) {
    std::fprintf(stderr, "preview: %s does not decode\n", name.c_str());
    return;
  }
  // Alpha pictures are shown over a dark checker so their edges can be judged.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      Rgba& p = d.pixels.At(x, y);
      float check = ((x / 16 + y / 16) & 1) ? 0.16f : 0.22f;
      Rgba back{check, check, check * 1.2f, 1};
      p = paint::Over(p, back);
    }
  fs::create_directories(dir);
  WritePng((fs::path(dir) / (Flat(name) + ".png")).string(), d.pixels);
}

void WriteScenePreviews(const std::string& assetDir, const std::string& dir) {
  fs::create_directories(dir);
  for (int events = 0; events < 2; ++events) {
    const char* suffix = events ? "-events.png" : ".png";
    {
      Composer c(assetDir);
      Scene1(c, events);
      c.Save((fs::path(dir) / (std::string("scene1") + suffix)).string());
    }
    {
      Composer c(assetDir);
      Scene2(c, events);
      c.Save((fs::path(dir) / (std::string("scene2") + suffix)).string());
    }
    {
      Composer c(assetDir);
      Scene3(c, events);
      c.Save((fs::path(dir) / (std::string("scene3") + suffix)).string());
    }
  }
  // A contact sheet of every sprite over a checker, 256 pixels a cell.
  {
    const char* sprites[] = {"Scene01/grave.dds", "Scene01/oldtree.dds", "Scene01/monster01.dds", "Scene01/monster02_1.dds",
                             "Scene01/monster02_2.dds", "Scene01/bulb.dds", "Scene01/spark.dds", "Scene01/bg_new.dds",
                             "Scene01/clouds.dds", "Scene03/grave01.dds", "Scene03/grave02.dds", "Scene03/grave03.dds",
                             "Scene03/crypt.dds", "Scene03/phantom01.dds", "Scene03/phantom02.dds", "Scene03/window01.dds",
                             "Scene03/window02.dds", "Scene03/pumpkin.dds", "Scene02/witch_head.dds", "Scene02/eye.dds",
                             "Scene02/cell.dds", "Scene02/pumpkin_a.dds", "Scene02/pumpkin_flash.dds", "Scene02/fireplace.dds",
                             "Scene02/steam.dds", "Scene02/fire.dds", "Scene02/pumpkin_light.jpg", "Scene02/bg_light.jpg",
                             "bat.dds", "bat_full.dds", "flash.dds", "witch.dds", "skull.dds", "vampire.dds", "mask.dds",
                             "Scene01/clouds_bg.dds", "Scene03/clouds_bg.dds", "Scene02/clouds_bg.dds"};
    const int cell = 256, cols = 8, n = static_cast<int>(sizeof sprites / sizeof sprites[0]);
    Canvas sheet(cols * cell, (n + cols - 1) / cols * cell, {0.1f, 0.1f, 0.12f, 1});
    Composer c(assetDir);
    for (int k = 0; k < n; ++k) {
      const Canvas* t = c.Tex(sprites[k]);
      if (!t) continue;
      float scale = std::min(static_cast<float>(cell - 8) / t->Width(), static_cast<float>(cell - 8) / t->Height());
      int w = static_cast<int>(t->Width() * scale), h = static_cast<int>(t->Height() * scale);
      int ox = (k % cols) * cell + (cell - w) / 2, oy = (k / cols) * cell + (cell - h) / 2;
      bool mask = std::string(sprites[k]).find("clouds_bg") != std::string::npos || std::string(sprites[k]).find("pumpkin_a") != std::string::npos ||
                  std::string(sprites[k]).find("steam") != std::string::npos;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Rgba p = t->Sample((x + 0.5f) / scale - 0.5f, (y + 0.5f) / scale - 0.5f);
          if (mask) p = {p.a, p.a, p.a, 1};
          float check = (((x + ox) / 16 + (y + oy) / 16) & 1) ? 0.16f : 0.24f;
          sheet.At(ox + x, oy + y) = paint::Over(p, Rgba{check, check, check * 1.2f, 1});
        }
    }
    WritePng((fs::path(dir) / "sheet.png").string(), sheet);
  }
  const char* creatures[] = {"witch.dds", "skull.dds", "vampire.dds", "mask.dds", "bat_full.dds"};
  for (const char* name : creatures) {
    Composer c(assetDir);
    Exit(c, "Scene01/bg.jpg", name);
    c.Save((fs::path(dir) / ("exit-" + Flat(name) + ".png")).string());
  }
}

}  // namespace artgen
