#pragma once
// Small components that live on a course's authored objects (see Course.h):
//   CourseTraffic     a car that drives to and fro in one lane: a kinematic crash zone
//   CourseCameraZone  on a slow-motion camera zone: entering it moves the course's
//                     "CameraCine" / "CameraCineStart" pose pair to this zone's view, and
//                     while the camera move runs keeps both on the driven vehicle
//   CourseDressing    on a course's "Environment" object: the weather dressing of the storm
//                     and snow modes, built when the object is first switched on
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace patrol {

class Course;

// The course whose root holds `obj` (the sibling object named "Road"), or null.
Course* courseOfRoot(GameObject* root);

class CourseTraffic : public Component {
 public:
  float s0 = 0.f, s1 = 0.f;  // the stretch it drives, metres along the course
  float lat = 0.f;           // its lane, metres right of the centre line
  float speed = 6.f;         // m/s
  int model = 0;             // which paint it wears

  void awake() override;
  // Game time, fixed step: moves on along the lane, turning round at either end.
  void fixedUpdate() override;

  float distance() const { return s_; }

 private:
  void place();
  Ref<Course> course_;
  float s_ = 0.f;
  int dir_ = 1;
};

// The slow-motion view travels beside the vehicle, turned on it, so the vehicle stays in the
// middle of the picture (clear of the on-screen controls along the bottom and the buttons
// along the top) over the jump or through the finish; it then glides back to a chase pose
// behind the vehicle, where the chase camera takes over. The authored poses are where the
// view starts (and stays when there is no vehicle); their side of the road is the side the
// view travels on.
class CourseCameraZone : public Component {
 public:
  Vec3 cinePosition{0.f}, cineRotation{0.f};            // the view of the jump (Euler degrees)
  Vec3 cineStartPosition{0.f}, cineStartRotation{0.f};  // the pose the camera returns to
  // Where the view travels, from the vehicle: metres out to the side, metres ahead (behind
  // when negative: the finish is watched from behind, the gantry ahead of the car).
  float travelOut = 8.f, travelAhead = 3.f;

  void onTriggerEnter(Collider& other) override;
  // While this zone's camera move runs: aims "CameraCine" at the driven vehicle and puts
  // "CameraCineStart" behind it.
  void update() override;

 private:
  void follow();  // puts both poses by the driven vehicle
  void handBackBeforeTheLanding();
  bool tracking_ = false;
  float side_ = 1.f;  // +1 right of the vehicle, -1 left
};

class CourseDressing : public Component {
 public:
  std::string style;  // the course theme: "storm" puddles and dark rocks, "snow" banks of snow

  void awake() override;
};

}  // namespace patrol
