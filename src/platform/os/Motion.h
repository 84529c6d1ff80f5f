#pragma once
// The phone's orientation sensor, as the game asks for it: the readings themselves arrive as
// Input::tilt(). A browser may want the player's leave before it sends any; the platform that
// needs one installs its request here at start-up (the prompt then comes with the player's next
// touch, the only moment a page may ask). Elsewhere asking does nothing.
#include <functional>

namespace patrol::os {

void requestMotionSensor();
void setMotionSensorRequest(std::function<void()> request);
// How many times the game asked (for the automation dump).
int motionSensorRequests();

}  // namespace patrol::os
