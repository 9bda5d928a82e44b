#include "playback/startup_instance.h"

void create_startup_instance() {}
