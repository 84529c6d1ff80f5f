#pragma once
// One input of the vehicle table fuzzer (fuzz_vehicles.cpp), also replayed by the test suite for
// the inputs kept in fuzz/regressions/ ("vehicles-*").
//
// The bytes are written as vehicles.json into a content folder that is the game's own but for
// that file, and the table is used the ways the game uses it:
//   - read by the vehicle code: every problem is one line naming the file (and, for a row, the
//     vehicle and the field), and the table is still usable;
//   - read by scenes through "$data": the garage (prices, stats and names plucked from the rows,
//     the showroom models built from them, browsing) and a label showing one vehicle's name by
//     pointer; a bad table fails the scene load with a ContentError, never anything else;
//   - driven: a vehicle object for each row (and one past the end) on a ground slab, the
//     current one with full throttle, steering and boost, the others driven by their controls,
//     then swapped to the first and the last row.
// The table is read again for every input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "menus/VehicleSelection.h"
#include "platform/content/FieldTraits.h"
#include "platform/content/SceneLoader.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/VehicleTable.h"

namespace patrol::fuzzing {

struct VehicleTableRun {
  std::string file;                        // the table file written
  std::vector<std::string> problems;       // the vehicle code's reading
  std::vector<std::string> contentErrors;  // scenes refused by the loader
  std::vector<std::string> log;
};

class VehicleTableInput {
 public:
  // `contentDir`: the game's content folder, linked into a fresh folder under the temp dir.
  explicit VehicleTableInput(const std::string& contentDir) {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("patrol-fuzz-vehicles-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (auto& e : fs::directory_iterator(contentDir))
      if (e.path().filename() != "vehicles.json") fs::create_symlink(fs::absolute(e.path()), dir_ / e.path().filename());
  }
  ~VehicleTableInput() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  VehicleTableInput(const VehicleTableInput&) = delete;
  // The folder to set as the engine's content folder.
  std::string contentDir() const { return dir_.string(); }

  // `engine` is the current engine, its content folder contentDir(), with the physics world installed.
  VehicleTableRun run(Engine& engine, const std::uint8_t* data, std::size_t size) const {
    VehicleTableRun out;
    out.file = (dir_ / "vehicles.json").string();
    {
      std::ofstream f(out.file, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const VehicleTable table = VehicleTable::load(out.file, out.problems);
    VehicleTable::reload();

    SceneLoader loader(dir_.string());
    auto play = [&](auto&& makeScene, int frames, auto&& during) {
      try {
        engine.setScene(makeScene());
      } catch (const ContentError& e) {
        out.contentErrors.push_back(e.what());
        return;
      }
      for (int i = 0; i < frames; ++i) {
        during(i);
        engine.runFrame(1.0 / 30.0);
      }
    };
    // Not the garage for a file that is no table at all (its load would fail at the first
    // "$data"; the label shows that).
    const bool isTable = !(table.empty() && !out.problems.empty());
    if (isTable)
      play([&] { return loader.load("Garage"); }, 4,
           [&](int i) {
             if (VehicleSelection* vs = VehicleSelection::instance.get(); vs && i > 0) vs->RightFun();
           });
    play([&] { return loader.loadJson(labelScene(), "label.json", "Label"); }, 1, [](int) {});
    play([&] { return loader.loadJson(drivingScene(table.size()), "driving.json", "FinalScene"); }, 20,
         [&](int i) {
           engine.input().setHeldAxis("Vertical", i < 14 ? 1.f : -1.f);
           engine.input().setHeldAxis("Horizontal", i % 8 < 4 ? 1.f : -1.f);
           engine.input().setKey("left shift", i < 10);
           engine.forEachObject([&](GameObject* o) {
             if (auto* vc = o->getComponent<VehicleController>(); vc && vc != VehicleController::current())
               vc->setControls(-1.f, 1.f, i > 16, true);
           });
         });
    if (VehicleController* vc = VehicleController::current()) {
      vc->setVehicle(0);
      vc->setVehicle(static_cast<int>(table.size()) - 1);
      engine.runFrame(1.0 / 30.0);
    }
    engine.input().clearHeldAxis("Vertical");
    engine.input().clearHeldAxis("Horizontal");
    engine.input().setKey("left shift", false);
    engine.setScene(std::make_unique<Scene>("Empty"));
    engine.runFrame(1.0 / 60.0);
    out.log = engine.log().all();
    engine.log().clear();
    return out;
  }

 private:
  static json drivingScene(size_t rows) {
    json objects = json::array();
    objects.push_back({{"name", "Ground"},
                       {"position", {0, -0.5, 0}},
                       {"components", json::array({{{"type", "BoxCollider"}, {"size", {400, 1, 400}}}})}});
    const size_t n = std::min<size_t>(rows, 15) + 1;  // one past the table's end as well
    for (size_t i = 0; i < n; ++i) {
      json components = json::array({{{"type", "VehicleController"}, {"vehicleIndex", i}},
                                     {{"type", "Rigidbody"}, {"mass", 1200}},
                                     {{"type", "BoxCollider"}, {"center", {0, 0.8, 0}}, {"size", {1.9, 1.3, 4.4}}}});
      objects.push_back({{"name", "Car" + std::to_string(i)},
                         {"position", {static_cast<double>(i) * 8.0 - 60.0, 0.05, 0}},
                         {"components", components}});
    }
    return {{"objects", objects}};
  }
  static const json& labelScene() {
    static const json doc = json::parse(R"({"objects": [{"name": "Label", "components": [
        {"type": "Text", "text": {"$data": "vehicles.json", "pointer": "/vehicles/3/name"}}]}]})");
    return doc;
  }

  std::filesystem::path dir_;
};

}  // namespace patrol::fuzzing
