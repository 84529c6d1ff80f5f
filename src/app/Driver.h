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
  // The same a frame at a time, for a main loop that owns the frames (the browser's): start()
  // takes the script (read a line at a time as it runs; it must outlive the run), and each
  // step() runs the commands up to the next frame and that one frame. False once the script
  // is over; status() is then the exit code run() would have returned.
  void start(std::istream& in);
  bool step();
  int status() const { return status_; }
  // One command, with all the frames it runs; returns "" or an error. Sets quit() on "quit".
  std::string execute(const std::string& line);
  bool quit() const { return quit_; }
  // The state as printed by "dump": one line of JSON.
  std::string dumpText();
  static std::vector<std::string> tokenize(const std::string& line, std::string& error);

 private:
  // A command that runs frames leaves them pending: begin() starts a command, and each
  // advance() runs at most one of its frames ("" or the command's error).
  std::string begin(const std::string& line);
  bool pending() const { return framesLeft_ > 0 || until_; }
  std::string advance(bool& ranFrame);
  void frame();
  Engine& engine_;
  std::function<void()> runFrame_;
  bool quit_ = false;
  long long framesLeft_ = 0;
  bool until_ = false;      // until-scene: waiting, for which scene, its frame limit and count
  std::string untilScene_;
  long long untilLimit_ = 0, untilCount_ = 0;
  std::istream* script_ = nullptr;
  int line_ = 0, status_ = 0;
  bool done_ = false;
  // Each component type's fields in the order the dump prints them, with their printed keys.
  struct FieldText {
    const FieldInfo* field;
    std::string key;
  };
  std::unordered_map<const TypeInfo*, std::vector<FieldText>> fieldOrder_;
};

}  // namespace patrol
