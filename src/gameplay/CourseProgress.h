#pragma once
// How far the run has got, on the gameplay HUD: a bar from the start to the finish that fills
// as the driven vehicle goes along the course, with a mark where each checkpoint stands, and
// the distance still to go ("640 m TO GO", "1.2 km TO GO"). When the run crashes, the crash
// panel's line says how far it got and in what time ("820 m OF 1.3 km (64%) IN 0:42.10").
// Nothing is shown on a course without its path (the bar's object is switched off).
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Ui.h"

namespace patrol {

class CourseProgress : public Component {
 public:
  Ref<Image> fill;       // the bar's fill (fillMethod 1): the share of the way done
  Ref<GameObject> track; // the bar's back: the checkpoint marks are made as its children
  Ref<Text> toGoText;    // "640 m TO GO"
  Ref<Text> crashText;   // the crash panel's line, written when the run fails
  Vec4 markColor{1.f, 1.f, 1.f, 0.9f};
  Vec4 passedColor{0.31f, 0.86f, 0.47f, 1.f};  // a mark the car has gone past

  void update() override;

  float fraction() const { return fraction_; }  // 0 at the start .. 1 at the finish
  float metresToGo() const { return toGo_; }
  int marks() const { return static_cast<int>(marks_.size()); }
  // "640 m", "1.2 km" (a distance as the HUD words it).
  static std::string words(float metres);

 private:
  void setUp();
  bool setUp_ = false, reported_ = false;
  float startS_ = 0.f, finishS_ = 0.f, s_ = -1.f, best_ = 0.f, fraction_ = 0.f, toGo_ = 0.f;
  std::vector<std::pair<float, Ref<Image>>> marks_;  // checkpoint s and its mark
};

}  // namespace patrol
