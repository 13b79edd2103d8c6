// duskmoor-artgen OUTDIR [ARCHIVE] [--only TEXT] [--previews DIR] [--wide DIR]
//
// Makes every registered asset, writes them into OUTDIR as a file tree and packs
// the tree into ARCHIVE (default: resource.dat beside OUTDIR). Assets are made
// on all cores; each one is a pure function of fixed seeds, so the output is
// the same bytes on every run whatever the thread order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Registry.h"
#include "Stage.h"
#include "data/ArchiveWriter.h"
#include "encode/Png.h"
#include "preview/Preview.h"

namespace fs = std::filesystem;

namespace {

// Exit status 2 marks a bad command line; a run that fails later returns 1.
int Usage() {
  std::fprintf(stderr,
               "usage: duskmoor-artgen OUTDIR [ARCHIVE] [--only TEXT] [--previews DIR] [--wide DIR]\n"
               "  writes every asset under OUTDIR and packs them into ARCHIVE\n"
               "  (default: resource.dat beside OUTDIR)\n"
               "  --only TEXT     make only the assets whose name contains TEXT (no archive)\n"
               "  --previews DIR  also write PNG previews of the pictures (the scenes: scripts/scene-previews)\n"
               "  --wide DIR      also paint the backgrounds and their masks 32:9 wide (PNG)\n");
  return 2;
}

// A failure to create the folders is not reported by itself: the file then can't be opened, and
// the stream check at the end catches it.
bool WriteFile(const fs::path& path, const artgen::Bytes& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that an error in flushing the last buffered bytes (a full disk,
  // say) is seen too.
  out.close();
  if (!out) {
    *error = "can't write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string only, previews, wide;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last, without its value, fails this test and ends up in the '-' branch,
    // which prints the usage.
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--previews" && i + 1 < argc) {
      previews = argv[++i];
    } else if (arg == "--wide" && i + 1 < argc) {
      wide = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 2) return Usage();
  const fs::path outDir = positional[0];
  // The path is made absolute and its ".." parts resolved before the parent is taken: run in
  // /work, "build/../out" gives /work/resource.dat.
  fs::path archive = positional.size() > 1 ? fs::path(positional[1])
                                           : fs::absolute(outDir).lexically_normal().parent_path() / "resource.dat";

  std::vector<artgen::AssetEntry> assets;
  for (auto& a : artgen::AllAssets())
    if (only.empty() || a.name.find(only) != std::string::npos) assets.push_back(a);
  // A filter that matches nothing is an error, so a misspelled --only does not pass for a
  // successful run.
  if (assets.empty()) {
    std::fprintf(stderr, "duskmoor-artgen: no asset matches\n");
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  // Both vectors get their full size before the threads start. Each worker then writes only the
  // elements of the assets it took, so no lock is needed and nothing is reallocated under another
  // thread.
  std::vector<artgen::Bytes> made(assets.size());
  std::vector<double> seconds(assets.size());
  // The slow paintings start first so the workers finish together. Results keep their table places, so order never
  // shows.
  std::vector<size_t> work(assets.size());
  for (size_t i = 0; i < work.size(); ++i) work[i] = i;
  // With assets quick, slow, quick, slow the work list becomes 1, 3, 0, 2; being stable, the
  // partition keeps name order within each group.
  std::stable_partition(work.begin(), work.end(), [&](size_t i) { return assets[i].cost == artgen::Cost::Slow; });
  std::atomic<size_t> next{0};
  // hardware_concurrency() may return 0 when the count is unknown; at least one worker must run.
  unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      // fetch_add gives each index to one worker only. Every worker stops on its first index past
      // the end, so 3 assets on 2 workers leave `next` at 5.
      for (size_t k; (k = next.fetch_add(1)) < work.size();) {
        size_t i = work[k];
        auto t0 = std::chrono::steady_clock::now();
        made[i] = assets[i].make();
        seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
    });
  // After the joins the results belong to this thread alone; nothing below may read them earlier.
  for (auto& t : pool) t.join();

  std::string error;
  size_t total = 0;
  std::vector<dm::ArchiveFile> files;
  // Files are written in name order and the first failure ends the run, leaving those already
  // written in OUTDIR but no new archive.
  for (size_t i = 0; i < assets.size(); ++i) {
    if (made[i].empty()) {
      std::fprintf(stderr, "duskmoor-artgen: %s came out empty\n", assets[i].name.c_str());
      return 1;
    }
    if (!WriteFile(outDir / assets[i].name, made[i], &error)) {
      std::fprintf(stderr, "duskmoor-artgen: %s\n", error.c_str());
      return 1;
    }
    total += made[i].size();
    // The preview and the size count need the bytes, so both come before the move into `files`.
    if (!previews.empty()) artgen::WritePreview(assets[i].name, made[i], previews);
    files.push_back({assets[i].name, std::move(made[i])});
  }
  // A filtered run holds only part of the pack, so an archive from an earlier run is left
  // untouched.
  if (only.empty()) {
    if (!dm::WriteArchive(files, archive.string(), &error)) {
      std::fprintf(stderr, "duskmoor-artgen: can't pack %s: %s\n", archive.string().c_str(), error.c_str());
      return 1;
    }
  }
  // These are painted one at a time on this thread, after packing, so a failure here leaves the
  // finished archive in place. --only is matched against the painting's name as well.
  if (!wide.empty()) {
    for (const auto& p : artgen::AllStagePaintings()) {
      if (!only.empty() && p.name.find(only) == std::string::npos) continue;
      fs::path path = fs::path(wide) / (p.name + ".png");
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      if (!artgen::WritePng(path.string(), artgen::PaintStage(p, true))) {
        std::fprintf(stderr, "duskmoor-artgen: can't write %s\n", path.string().c_str());
        return 1;
      }
    }
  }
  // Covers writing, packing and the wide paintings too, whereas `seconds` times only the making of
  // each asset.
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<size_t> order(assets.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not the assets, so that `order` still leads to both the name and the time.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return seconds[a] > seconds[b]; });
  std::printf("duskmoor-artgen: %zu assets, %.1f MB, %.1f s on %u threads%s%s\n", assets.size(), total / 1048576.0,
              elapsed, workers, only.empty() ? ", packed into " : "", only.empty() ? archive.string().c_str() : "");
  // A filtered run may have fewer than five assets to list.
  for (size_t k = 0; k < std::min<size_t>(5, order.size()); ++k)
    std::printf("  slowest: %-32s %.2f s\n", assets[order[k]].name.c_str(), seconds[order[k]]);
  return 0;
}
