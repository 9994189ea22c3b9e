// The end of the game when the connection to the window system is lost.
#pragma once

// Makes a lost connection to the X server end the process at once: one line
// on stderr and exit code 1, with no exit handler run. Xlib's own handler
// calls exit from whichever thread notices first; the game's main thread and
// the game library's X thread both do, and two runs of the exit handlers at
// once crash or hang. The handler is one for the whole process, and a
// toolkit that starts later may put its own in its place: call this again
// after starting one.
void display_loss_handler_install();
