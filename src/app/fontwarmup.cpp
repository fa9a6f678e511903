#include "app/fontwarmup.h"

#include <fontconfig/fontconfig.h>

// fontconfig reads and parses every file of its configuration (/etc/fonts) and the font
// caches before it answers its first question: about 3 ms, which Qt would otherwise spend at
// the window's first font, after it has connected to the display. FcInit may be called from
// any thread; Qt's own call later finds the configuration made (or, should it come first,
// makes its own, and the one that loses the race is dropped by fontconfig).
FontConfigWarmUp::FontConfigWarmUp() : thread_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    thread_.join();
}
