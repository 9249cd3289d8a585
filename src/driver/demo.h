// The show from the help test to the exit report.
#pragma once

// Called after each pass of the main loop; the offline host advances its
// clock and music here. Null in a window, where time runs by itself.
extern void (*AfterFramePass)();

// The scene the show starts at, 1 to 8 (vyr's --scene); the music starts at
// that scene's cue. 1 is the show from its beginning.
extern int StartScene;

// vyr's --loop: after the closing the show plays again from its start, until
// Escape.
extern bool LoopShow;

// Runs the whole show and ends the program with its exit code.
[[noreturn]] void RunDemo();

// The pieces of RunDemo, for the tools that render the show frame by frame.
void PrintHelp();  // the option list
void PrintHelpAndEndIfAsked();
// Start-up after the options: the music, the data loaded, the video mode, the
// keyboard, the module playing from the start (or StartScene).
void StartShow();
// Keyboard, text mode and the music undone, without the report.
void ShutDown();
