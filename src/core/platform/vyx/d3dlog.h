#pragma once
// The graphics log "d3d.log" in the working folder, which core and the back end both write.

// Formats one piece of text and appends it to "d3d.log" and the debugger output.
void d3d_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Starts a new run of the log: the next line truncates the file and writes the header (tests).
void d3d_log_restart();
// Tests read the log as it is written: each formatted text also goes to the observer.
using D3DLogObserver = void (*)(const char* text);
void d3d_log_set_observer(D3DLogObserver observer);
