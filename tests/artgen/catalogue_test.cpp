// The generator's table must hold exactly the entries the program loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "registry.h"

namespace {

// Every archive entry the program asks for, from its picture, mesh and sound tables.
const std::vector<std::string> kCatalogue = {
    "splash.jpg", "splash_small.jpg",
    // scene 1
    "Scene01/bg.jpg", "Scene01/bg_new.dds", "Scene01/clouds.dds", "Scene01/clouds_bg.dds", "Scene01/grave.dds",
    "Scene01/oldtree.dds", "Scene01/monster01.dds", "Scene01/monster02_1.dds", "Scene01/monster02_2.dds",
    "Scene01/bulb.dds", "Scene01/spark.dds",
    // scene 2 (folder Scene03)
    "Scene03/bg.jpg", "Scene03/clouds_bg.dds", "Scene03/grave01.dds", "Scene03/grave02.dds", "Scene03/grave03.dds",
    "Scene03/crypt.dds", "Scene03/phantom01.dds", "Scene03/phantom02.dds", "Scene03/window01.dds",
    "Scene03/window02.dds", "Scene03/pumpkin.dds",
    // scene 3 (folder Scene02)
    "Scene02/bg.jpg", "Scene02/clouds_bg.dds", "Scene02/witch_head.dds", "Scene02/eye.dds", "Scene02/cell.dds",
    "Scene02/pumpkin_light.jpg", "Scene02/pumpkin_a.dds", "Scene02/pumpkin_flash.dds", "Scene02/fireplace.dds",
    "Scene02/steam.dds", "Scene02/fire.dds", "Scene02/bg_light.jpg",
    // common pictures
    "bat.dds", "bat_full.dds", "flash.dds", "witch.dds", "skull.dds", "mask.dds", "vampire.dds",
    // meshes
    "bat_frame00.x", "bat_frame01.x", "bat_frame02.x", "Scene02/boiler.x",
    // sounds
    "rain.ogg", "thunder01.ogg", "thunder02.ogg", "thunder03.ogg", "wind.ogg", "exit01.ogg", "exit02.ogg",
    "exit03.ogg", "exit04.ogg", "exit05.ogg", "cat.ogg", "owl.ogg", "hawk.ogg", "wolf.ogg", "crow.ogg", "bats.ogg",
    "scene01/monster01.ogg", "scene01/monster02.ogg", "scene03/monster01.ogg", "scene03/monster02.ogg",
    "scene03/bloodwindow01.ogg", "scene03/bloodwindow02.ogg", "scene02/boiler.ogg", "scene02/witchbla.ogg",
};

// Requiring more than four characters keeps the subtraction from wrapping and leaves a bare ".ogg"
// out. The match is case-sensitive.
bool IsSound(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0; }

// Sounds are dropped from both lists, so a catalogue sound that the generator lacks does not fail
// here. A missing, extra or repeated picture or mesh does.
TEST(ArtgenCatalogue, PicturesAndMeshesMatchTheProgramsCatalogue) {
  std::vector<std::string> registered, expected;
  for (const auto& a : artgen::AllAssets())
    if (!IsSound(a.name)) registered.push_back(a.name);
  for (const auto& n : kCatalogue)
    if (!IsSound(n)) expected.push_back(n);
  // The catalogue is grouped by scene and has to be sorted first. The registered names are left as
  // they came, so the comparison also fails if AllAssets loses its order. The order is by bytes:
  // "Scene01/bg.jpg" comes before "bat.dds".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(registered, expected);  // AllAssets is sorted by name
}

// Takes in the sounds as well, but in one direction only: a registered sound must be in the
// catalogue.
TEST(ArtgenCatalogue, NoNameIsRegisteredTwiceAndNoneOutsideTheCatalogue) {
  std::vector<std::string> names;
  for (const auto& a : artgen::AllAssets()) names.push_back(a.name);
  std::vector<std::string> unique = names;
  // std::unique removes only neighbouring repeats, so this leans on the sorted order: a, a, b
  // shrinks from 3 to 2, while a, b, a would stay at 3 and hide the repeat.
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(unique.size(), names.size());
  // A linear search, because kCatalogue is not in sorted order.
  for (const auto& n : names)
    EXPECT_NE(std::find(kCatalogue.begin(), kCatalogue.end(), n), kCatalogue.end()) << n << " is not loaded by the program";
}

}  // namespace
