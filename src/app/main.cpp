/*
 * Runs the app between backend start and end; endProcess's result is the exit code.
 */
#include "app/App.h"
#include "platform/backend/Backend.h"

int main(int argc, char** argv) {
  patrol::backend::startProcess();
  return patrol::backend::endProcess(patrol::runApp(argc, argv));
}
