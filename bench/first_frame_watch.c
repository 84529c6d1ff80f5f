// Process start to the first non-black picture on screen: starts the command given, then
// reads the X server's copy of each mapped window of at least 320x180 pixels that the command
// made (_NET_WM_PID) until one shows
// a pixel that is not black, and prints the milliseconds from just before the start. Ends the
// command (SIGTERM) afterwards. Built by bench/first_frame.sh; needs DISPLAY.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int ignoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;  // a window that went away between the query and the read
}

// The process that made a window, as the window says (_NET_WM_PID), or 0.
static long windowPid(Display* d, Window w) {
  static Atom pidAtom = None;
  if (pidAtom == None) pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = 0;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data && n == 1)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

static int lit(Display* d, Window w, pid_t owner) {
  if (windowPid(d, w) != owner) return 0;  // another program's window
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 320 || a.height < 180) return 0;
  XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return 0;
  int found = 0;
  for (int y = 0; y < a.height && !found; y += 2)
    for (int x = 0; x < a.width; x += 2) {
      const unsigned long p = XGetPixel(img, x, y);
      if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) > 24) {
        found = 1;
        break;
      }
    }
  XDestroyImage(img);
  return found;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_frame_watch COMMAND [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "first_frame_watch: no display\n");
    return 2;
  }
  XSetErrorHandler(ignoreErrors);
  const double t0 = nowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double found = -1;
  while (found < 0 && nowMs() - t0 < 20000) {
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && found < 0; ++i)
        if (lit(d, kids[i], child)) found = nowMs() - t0;
      if (kids) XFree(kids);
    }
    if (found < 0) usleep(1000);
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  if (found < 0) {
    printf("none\n");
    return 1;
  }
  printf("%.0f\n", found);
  return 0;
}
