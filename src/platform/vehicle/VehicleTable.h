#pragma once
// The vehicle table (content/vehicles.json): one row per garage vehicle, in garage order.
//
//   {"vehicles": [ {"name": "Hatch", "price": 0, "police": false,
//                   "stats": {"speed", "handling", "acceleration", "grip"},   0..1 garage bars
//                   "build": {...VehicleBuild},  the look (VehicleModel)
//                   "tuning": {...VehicleTuning}  the driving (VehicleController)}, ... ]}
//
// The stats are written by tools/vehicle_tune from measured driving; prices and the rest are
// authored. A bad file or field is logged (file, vehicle, field) and the built-in default of
// that field is used: a broken table never stops the game.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace patrol {

// How a vehicle looks: sizes in metres, colours RGBA.
struct VehicleBuild {
  // hatch, saloon, suv, coupe, muscle, sports, police, interceptor, van, pickup
  std::string style = "saloon";
  float length = 4.3f, width = 1.8f, height = 1.42f;  // body outline with the cabin
  float clearance = 0.16f;   // underside above the ground
  float wheelRadius = 0.33f, wheelWidth = 0.24f;
  float wheelbase = 2.6f, track = 1.56f;  // axle distance, wheel centre distance across
  float cabinLength = 0.5f;  // fraction of the length under the roof
  float cabinOffset = -0.05f;  // cabin centre along the length, fraction (+ towards the nose)
  float cabinHeight = 0.42f;   // fraction of (height - clearance) that is cabin
  Vec4 paint{0.8f, 0.1f, 0.1f, 1.f};
  Vec4 trim{0.12f, 0.12f, 0.14f, 1.f};  // bumpers, sills
  Vec4 glass{0.1f, 0.14f, 0.2f, 1.f};
  Vec4 rim{0.78f, 0.8f, 0.84f, 1.f};
  Vec4 stripe{0.f, 0.f, 0.f, 0.f};  // alpha 0: none
  Vec4 roof{0.f, 0.f, 0.f, 0.f};    // alpha 0: paint
  bool lightBar = false;
  bool spoiler = false;
};

// How a vehicle drives. SI units unless a name says otherwise.
struct VehicleTuning {
  float mass = 1250.f;          // kg
  float power = 80.f;           // kW at the wheels
  float maxForce = 7000.f;      // N, engine force cap at low speed (traction)
  float topSpeed = 170.f;       // km/h, rev limiter in the top gear
  int gears = 5;
  float dragArea = 0.68f;       // Cd x frontal area, m^2
  float rollingResistance = 0.015f;
  float downforce = 0.f;        // N per (m/s)^2
  float brakeForce = 11000.f;   // N, all wheels together
  float maxSteer = 34.f;        // degrees at standstill
  float steerMargin = 1.5f;     // at speed, full lock asks this many times the grip (see steeringLock)
  float steerSpeed = 160.f;     // degrees per second the wheels turn
  float grip = 1.5f;            // tyre friction (Bullet friction slip)
  float rearGrip = 1.f;         // rear tyres' share of grip (below 1: tail-happy)
  float suspensionStiffness = 30.f;  // per unit mass (1/s^2)
  float suspensionRest = 0.3f;  // m
  float suspensionTravel = 0.2f;  // m
  float dampingCompression = 0.3f, dampingRelaxation = 0.45f;  // fractions of critical
  float rollInfluence = 0.1f;
  float centerOfMassHeight = 0.45f;  // m above the ground
  std::string drive = "rear";   // front, rear, all
  float boostPower = 1.45f;     // power factor while boosting
  float boostTopSpeed = 1.12f;  // limiter factor while boosting
  float boostSeconds = 3.f;     // full boost tank, seconds
  float reverseSpeed = 25.f;    // km/h
};

struct VehicleStats {
  float speed = 0.f, handling = 0.f, acceleration = 0.f, grip = 0.f;
};

struct VehicleRow {
  std::string name = "Vehicle";
  int price = 0;
  bool police = false;
  VehicleStats stats;
  VehicleBuild build;
  VehicleTuning tuning;
};

class VehicleTable {
 public:
  // The table of the engine's content folder, read once (reload() reads it again).
  static const VehicleTable& get();
  static void reload();
  // Reads a table file; problems are appended to errors (one line each).
  static VehicleTable load(const std::string& file, std::vector<std::string>& errors);

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Row index, or a default row (logged once) when out of range.
  const VehicleRow& row(int index) const;
  const std::vector<VehicleRow>& rows() const { return rows_; }
  const std::string& file() const { return file_; }

 private:
  std::vector<VehicleRow> rows_;
  std::string file_;
};

}  // namespace patrol
