// The window's resources (its icon), compiled into this library.
#pragma once

// Registers them; a static library needs that done by hand. Safe to call more than once.
void loadKestrinResources();
