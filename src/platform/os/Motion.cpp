/*
 * Counts each request for the orientation sensor and passes it to the installed callback, so
 * without one only the count rises.
 */
#include "platform/os/Motion.h"

#include <utility>

namespace patrol::os {

namespace {
std::function<void()> g_request;
int g_requests = 0;
}  // namespace

void requestMotionSensor() {
  ++g_requests;
  if (g_request) g_request();
}

void setMotionSensorRequest(std::function<void()> request) { g_request = std::move(request); }

int motionSensorRequests() { return g_requests; }

}  // namespace patrol::os
