#include "app/App.h"

int main(int argc, char** argv) { return patrol::runApp(argc, argv); }
