#pragma once
// Keys put on the host's event queue as the keyboard would put them (a scripted run's keys).

// The scan code of a key by its name ("Return", "Escape", "Up", "A", ...); -1 for a name no key
// has.
int host_scancode_from_name(const char* name);
// Puts a key press or release on the event queue.
void host_post_key(int scancode, bool down);
