// The window's resources (its icons), compiled into this library.
#pragma once

#include <QPixmap>

// Registers them; a static library needs that done by hand. Safe to call more than once.
void loadKestrinResources();

// The picture `name` of `size` x `size` pixels (":/icons/<name>-<size>.rgba"), a null pixmap
// when there is none. The pictures are kept as plain pixels: handing Qt an image file, even a
// PNG, makes it load every image format plugin before the window can first paint.
QPixmap kestrinPicture(const char* name, int size);
