#pragma once
// The automation driver: reads script commands (a file or standard input), runs frames and
// prints state as JSON. One command a line, '#' starts a comment:
//   frames N | seconds S | until-scene NAME [N] | call Type.op [ARG] | press PATH
//   set KEY VALUE | static Owner.name VALUE | input NAME VALUE | dump | screenshot FILE | quit
// plus the commands that modules register with the host ("ad", "autopilot").
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace patrol {

class Engine;

class Driver {
 public:
  // runFrame advances the game by one frame (fixed 1/60 s in automation).
  Driver(Engine& e, std::function<void()> runFrame) : engine_(e), runFrame_(std::move(runFrame)) {}
  // Runs the script; returns the exit code (0 done or quit, 1 script error).
  int run(std::istream& in);
  // One command; returns "" or an error. Sets quit() on "quit".
  std::string execute(const std::string& line);
  bool quit() const { return quit_; }
  nlohmann::json dump();
  static std::vector<std::string> tokenize(const std::string& line, std::string& error);

 private:
  std::string frames(long long n);
  Engine& engine_;
  std::function<void()> runFrame_;
  bool quit_ = false;
};

}  // namespace patrol
