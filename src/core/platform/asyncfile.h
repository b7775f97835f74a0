#pragma once
// The asynchronous file reader.
#include <cstdint>

void async_startup();
void async_shutdown();
// The reader's running word (its first word); the start-up sets it to 1 before the first frame.
void async_set_running(uint32_t running);
