// The end of the game when the connection to the window system is lost, or
// the window system refuses one of its requests.
#pragma once

// Makes a lost connection to the X server, and an error the X server reports
// for one of the game's requests (a request on its window after another
// client destroyed it), end the process at once: one line on stderr and exit
// code 1, with no exit handler run. The line names the end: "kestovar: the
// connection to the display was lost", or the error and the request it
// answered, "kestovar: X error BadWindow (invalid Window parameter) on
// request 12" (an extension's error by its number). Xlib's own handlers
// write several lines and call exit from whichever thread notices first;
// the game's main thread and the game library's X thread both do, and two
// runs of the exit handlers at once crash or hang. Two threads that meet
// either end at once still give one line. The handlers are each one for the
// whole process, and a toolkit that starts later may put its own in their
// place: call this again after starting one.
void display_loss_handler_install();

// While on, a fault (SIGSEGV, SIGBUS) with the connection to the X server
// hung up ends the process as a lost connection does, with its line and
// exit code 1. Mesa's GLX, asked for the display's configurations while the
// window is being made, reads the reply the X server never sent and faults
// before Xlib notices the lost connection. Any other fault goes on to the
// handler that was there before (the default: the crash it is). On for the
// making of the window only; off puts the handlers back.
void display_loss_fault_guard(bool on);
