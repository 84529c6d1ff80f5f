#include <malloc.h>

#include "app/App.h"

int main(int argc, char** argv) {
  // Two malloc arenas instead of one per thread that allocates: the GL driver's dozen rasteriser
  // threads, the sound, ad and loader workers each left an arena of their own mostly empty,
  // about 6 MB of the windowed game's resident memory. The main thread does nearly all of the
  // game's allocating, so the workers sharing one arena costs no frame time.
  mallopt(M_ARENA_MAX, 2);
  return patrol::runApp(argc, argv);
}
