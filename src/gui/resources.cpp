#include "gui/resources.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the resource's init function, which lives at
// global scope in this library.
void loadKestrinResources() {
    Q_INIT_RESOURCE(kestrin);
}
