#pragma once
// The automation driver: reads script commands (a file or standard input), runs frames and
// prints state as JSON. One command a line, '#' starts a comment:
//   frames N | seconds S | until-scene NAME [N] | call Type.op [ARG] | press PATH
//   set KEY VALUE | static Owner.name VALUE | input NAME VALUE | dump | screenshot FILE | quit
// plus the commands that modules register with the host ("ad", "autopilot").
#include <functional>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace patrol {

class Engine;
struct FieldInfo;
struct TypeInfo;

class Driver {
 public:
  // runFrame advances the game by one frame (fixed 1/60 s in automation).
  Driver(Engine& e, std::function<void()> runFrame) : engine_(e), runFrame_(std::move(runFrame)) {}
  // Runs the script; returns the exit code (0 done or quit, 1 script error).
  int run(std::istream& in);
  // One command; returns "" or an error. Sets quit() on "quit".
  std::string execute(const std::string& line);
  bool quit() const { return quit_; }
  // The state as printed by "dump": one line of JSON.
  std::string dumpText();
  static std::vector<std::string> tokenize(const std::string& line, std::string& error);

 private:
  std::string frames(long long n);
  Engine& engine_;
  std::function<void()> runFrame_;
  bool quit_ = false;
  // Each component type's fields in the order the dump prints them, with their printed keys.
  struct FieldText {
    const FieldInfo* field;
    std::string key;
  };
  std::unordered_map<const TypeInfo*, std::vector<FieldText>> fieldOrder_;
};

}  // namespace patrol
