#ifndef DISPLAY_H
#define DISPLAY_H

// Whether the display can take the program's window: it has a keyboard or
// a pointer. (A Wayland compositor may have no input devices at all, a
// headless one; the toolkit then crashes as a modal dialog takes the input.)
bool DisplayTakesInput();

#endif
