#pragma once
// The platform backend: what differs between the desktop and the browser beneath the engine.
// One implementation per folder beside this file (desktop/, web/); CMake builds the one it
// targets (PATROL_BACKEND) with sdl/, which both share, so no other file asks which platform
// it is on. Nothing outside a backend's folder includes a header of it (the build refuses one).
//
//   desktop/  Linux: worker threads, a blocking main loop paced by the display, FFmpeg
//             opened at run time, the window raised by a second copy of the game.
//   web/      the browser: one thread, frames driven by the page's animation frame, the data
//             folder kept in IndexedDB, the page's automation object (the page itself, its
//             script and the tab lock are in web/ at the top of the tree).
//   sdl/      both: the window and its GL context, the frame's presentation, the input
//             devices, links, the clipboard and the display's rate, through SDL.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace patrol::backend {

// "desktop" or "web" (the log's start-up line and the dump name it).
const char* name();

// True where work may go to worker threads. False in the browser: a worker's job runs on the
// main thread instead, a slice a frame (see each worker's comment).
bool hasThreads();

// Names a worker thread for debuggers and the system's tools (at most 15 characters kept).
void nameThread(std::thread& thread, const std::string& name);

// Process start, before anything else: allocator tuning and the like.
void startProcess();

// The main loop. `step` runs one frame (and whatever automation goes with it) and returns
// false once the game is over; `finish` then shuts it down and gives the exit status.
// Desktop: calls step until it returns false, then returns finish(). Browser: hands step to
// the page's animation frame and returns 0 at once (the page then gets the exit status);
// with `fixedFrames` (automation's fixed 1/60 s frames, which follow no clock) it runs as
// many steps an animation frame as fit in a few milliseconds, so a script runs at the
// machine's pace there too.
int runMainLoop(std::function<bool()> step, std::function<int()> finish, bool fixedFrames);

// The end of main(): returns the exit status to give the system. The browser's page is told
// it here when the game ended before its main loop began (a refused option, --help).
int endProcess(int status);

// Whether the window's focus, as the system reports it, is the game's focus (a level pauses
// when it goes). Desktop: always. Browser: not in a scripted run, whose page seldom has the
// focus of a test's browser; the script's "focus" command (and "inject focus") drive it there.
bool followsSystemFocus(bool scripted);

// Windowed play, between frames: waits until `until` (the desktop sleeps; the browser paces
// frames itself and returns at once).
void waitForFrame(std::chrono::steady_clock::time_point until);
// An idle window: waits up to `ms` for an event (the browser never blocks).
void waitForEvents(int ms);

// Whether a window can be opened (a display to open it on; the page's canvas in the browser).
bool haveDisplay();

// The folder of this user's saved progress and settings (os::defaultDataDir()).
std::string defaultDataDir();

// The folder of the executable ("." when unknown), where the content is looked for first.
std::string executableDir();

// Saved data: a commit of the settings store or a data file replaced (a ghost, input.json)
// has reached the data folder. The desktop's files are already on disk (synced); the browser
// copies the folder to its persistent storage (IndexedDB) now, in the background, and until
// that has finished the save is pending.
void persistData();
// True while a save has not yet reached persistent storage (always false on the desktop).
bool persistPending();
// Why saves are not reaching persistent storage ("" when they are): the browser refused its
// storage (private mode, quota). The game shows it as progress that is not being saved and
// tries again about once a second.
std::string persistProblem();

// Through SDL (sdl/): hands a link to the system's browser (a new tab in the browser).
void openLink(const std::string& url);
// Puts text on the system's clipboard; false when there is none (no window).
bool setClipboard(const std::string& text);
// Frames a second of the display the window opened on (os::displayRate()).
double displayRate();

// A second copy of the game was refused on this data folder: bring this one forward.
void raiseWindow();

}  // namespace patrol::backend
