// A control's messages seen first by procedures of ours, in the form of the common controls'
// subclass procedures, but found through the control's own user data instead of a window
// property: the common controls look their subclass table up in a property for every message
// and again for every passing on, and under Wine each look-up is a round trip to the window
// server, dozens per file of a run.
#pragma once

#include <windows.h>

namespace controlhooks {

// The procedure gets `data` back as its last argument; the one added last sees a message
// first. A control hooked here keeps its user data for this, so nothing else may use it.
using Procedure = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

bool hook(HWND control, Procedure procedure, DWORD_PTR data);
// Safe on a control that has gone or was never hooked.
void unhook(HWND control, Procedure procedure);
// From inside a procedure: passes the message on to the next one, and at last to the control.
LRESULT passOn(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controlhooks
