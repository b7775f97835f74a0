#pragma once
// Positional sound sources.

// Stops every positional source (level shutdown).
void sndsense_stop_all();
