#pragma once
// The vehicle package as the game relies on it: a raycast car per vehicle object, the
// process-wide current vehicle (the active one), engine and effect sounds gated on the
// settings key "Sound" reading 0 and the active scene being "FinalScene", and the chase camera.
//
// A vehicle object carries a VehicleController; on awake it gets a Rigidbody and a BoxCollider
// if the scene gives none, and both are set from the table row (the body's mass and centre of
// mass, the box fitted round the model). Its look is a VehicleModel child; when the object has
// none, the controller builds one for `vehicleIndex` on awake. The object's origin is on the
// ground between the axles, +Z forward: a start marker on the road surface is a spawn point.
//
// Driving input comes only from Engine::input(), read in fixedUpdate by the current vehicle:
//   axis "Horizontal" steer (-1 left .. 1 right), axis "Vertical" throttle (1) / brake and
//   reverse (-1), key "space" brakes, key "left shift" / "gamepad:a" / axis "Boost" boost,
//   key "h" / "gamepad:y" toggles a police vehicle's siren.
// The driver's `input` command and the touch controls feed the same state.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace patrol {

class Rigidbody;
class AudioSource;
struct VehicleRow;

class VehicleController : public Component {
 public:
  int vehicleIndex = 0;  // row of the vehicle table (content/vehicles.json)
  // Engine sound bounds: the engine tone's pitch moves between the pitch bounds with engine
  // speed; its volume never exceeds maxEngineVolume. All 0 silence the engine.
  float minEnginePitch = 0.75f, maxEnginePitch = 1.75f;
  float minEngineVolume = 0.05f, maxEngineVolume = 0.85f;
  void setEngineSoundBounds(float minPitch, float maxPitch, float minVolume, float maxVolume) {
    minEnginePitch = minPitch;
    maxEnginePitch = maxPitch;
    minEngineVolume = minVolume;
    maxEngineVolume = maxVolume;
  }
  bool sirenOn = false;  // police vehicles: the siren sounds (under the sound gate)

  // The vehicle the player drives: the most recently enabled active vehicle; nullptr if none.
  static VehicleController* current();
  // Re-creates the current vehicle's engine and effect sound sources; creates them only while
  // "Sound" reads 0 and the active scene is "FinalScene".
  static void recreateCurrentSounds();
  // The sound gate: "Sound" reads 0 and the active scene is "FinalScene".
  static bool soundAllowed();

  float speedKmh() const;  // forward speed, negative in reverse (0 while kinematic)
  int gear() const;        // 1.. forward gears, -1 reverse
  bool kinematic() const;
  bool boosting() const { return boosting_; }
  float engineSpeed() const { return rpm_; }  // 0 idle .. 1 the limiter
  float steering() const { return steer_; }   // -1 .. 1 of the current steering lock
  float steeringLock() const;                 // degrees the front wheels turn at full lock now
  bool touchingWall() const { return touchingWall_; }  // scraping a wall (as of the last physics step)
  // The controls this vehicle drives by now (the player's devices for the current vehicle,
  // setControls otherwise) ask for throttle, brake or steering; never while it is held kinematic.
  bool driveAsked() const;
  const VehicleRow& row() const;

  // Controls for a vehicle that is not the player's (traffic, benchmarks), used while it is
  // not the current vehicle: steer and throttle -1..1 as the axes.
  void setControls(float steer, float throttle, bool brake = false, bool boost = false) {
    external_ = Controls{steer, throttle, brake, boost};
  }

  // Swaps in another row of the table: rebuilds the model, collider and tuning in place
  // and stops the vehicle (test track, showroom tools).
  void setVehicle(int index);
  // The sound sources made by recreateSounds (nullptr when there are none).
  AudioSource* engineSound() const;
  // Automation: recreateCurrentSounds().
  void RecreateSounds() { recreateCurrentSounds(); }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void update() override;
  void lateUpdate() override;

 private:
  struct Controls {
    float steer = 0, throttle = 0;
    bool brake = false, boost = false;
  };
  void build();
  void configureWheels();
  Controls readInput() const;
  void drive(const Controls& c, float dt);
  void shiftGears(float speedMs, float dt);
  void applyResistance(float dt);
  void followWall(const Controls& c, float dt);
  void recreateSounds();
  void updateSounds();
  void playEffect(const char* child);
  void placeWheels();

  Rigidbody* body() const;
  Controls external_;
  void* configuredFor_ = nullptr;  // the Bullet vehicle the wheels were added to
  float steer_ = 0.f;              // -1..1
  float speedMs_ = 0.f;            // forward, m/s
  int gear_ = 1;
  float rpm_ = 0.f;
  float shiftTimer_ = 0.f;   // torque cut after a shift, game seconds
  float throttle_ = 0.f;     // applied, 0..1
  float boostTank_ = 0.f;    // game seconds of boost left
  bool boosting_ = false, wasBoosting_ = false;
  float crashCooldown_ = 0.f;
  float tyreSlip_ = 0.f;     // 0..1 for the tyre sound
  bool touchingWall_ = false;
  Vec3 wallNormal_{0.f};  // the wall last touched, outward and level
  float wallFor_ = 0.f;   // game seconds it still lines the car up
  int builtIndex_ = -1;
  bool sirenSounding_ = false;
};

// Follows the current vehicle. Switched off (setEnabled(false)) it leaves the camera where it is;
// switched back on it takes up following the current vehicle again.
// The camera follows the vehicle's interpolated pose in lateUpdate (no jitter at any frame
// rate). Each time it is switched on it first holds the pose it was given (a level's camera
// start marker) until the vehicle has moved half a metre along the ground, then glides in
// behind it. It sits behind where the vehicle is going (its heading blended towards the heading
// of its travel, keeping up with it through a turn), looks ahead and a little into the bend, leans into turns, pulls back and
// widens the Camera's field of view a little with speed and boost, and shakes on a crash.
class ChaseCamera : public Component {
 public:
  float distance = 6.2f;    // metres behind the vehicle at rest
  float height = 2.3f;      // metres above the vehicle's origin
  float lookAhead = 5.f;    // metres ahead of the vehicle the camera looks at
  float lookHeight = 1.1f;  // metres above the origin
  float followRate = 7.f;   // 1/s: how quickly the camera closes on its place (game time)
  float turnRate = 4.f;     // 1/s: how quickly it swings round behind the vehicle
  float pullBack = 2.2f;    // extra metres at 200 km/h
  float fovGain = 9.f;      // extra degrees at 200 km/h
  float boostFov = 6.f;     // extra degrees while boosting
  float boostKick = 9.f;    // extra degrees the moment a boost starts, fading in about half a second
  float lean = 3.f;         // degrees of roll into a full turn
  float velocityBlend = 0.6f;  // 0 behind the nose .. 1 behind the travel
  float bendLead = 0.3f;    // seconds of yaw rate the aim leads into a bend (at most 20 degrees)
  float followTurn = 1.f;   // 1: in a steady turn the camera keeps up with the car; 0: it trails by yawRate / turnRate
  // Something static (a barrier, a building, a parked car) between the vehicle's lower body and
  // the camera's place pulls the camera in to this many metres in front of it, never nearer the vehicle than
  // minDistance; it glides back out at followRate once the view is clear.
  float clearance = 0.35f;
  float minDistance = 1.5f;
  float sightHeight = 0.45f;  // metres above the vehicle's origin the camera must see (its lower body)
  bool sightPulled() const { return sightPulled_; }  // the last frame pulled the camera in

  // Detaches the camera from any parent and forgets the vehicle and its body: it stops following.
  void dropTarget();
  bool following() const { return !dropped_; }
  float shake() const { return shake_; }  // 0 still .. 1 a hard crash, fading
  // Shakes every active chase camera (strength 0..1, a hard crash is 1).
  static void shakeAll(float strength);
  // The same, for cameras that have let go of the vehicle too (a crash into a zone drops the
  // camera and shakes it where it stands).
  static void knockAll(float strength);
  float fovKick() const { return kick_; }  // degrees of the boost kick now
  // Automation: setEnabled(true / false).
  void switchOn() { setEnabled(true); }
  void switchOff() { setEnabled(false); }

  void onEnable() override;
  void lateUpdate() override;

 private:
  bool dropped_ = false;
  bool placed_ = false;
  bool holding_ = true;  // keeping the start pose until the vehicle moves
  Vec3 anchor_{0.f};     // the vehicle's position when the hold began
  float heading_ = 0.f;  // yaw the camera sits behind, radians
  float leanNow_ = 0.f, pull_ = 0.f, fovExtra_ = 0.f, baseFov_ = -1.f, lead_ = 0.f;
  float shake_ = 0.f, shakeTime_ = 0.f;
  Vec3 droppedShake_{0.f};  // the shake offset applied last frame while dropped
  float kick_ = 0.f;
  bool boostSeen_ = false;
  bool sightPulled_ = false;
  void shakeInPlace(float dt);
  Vec3 keepSight(const Vec3& from, const Vec3& to);
};

}  // namespace patrol
