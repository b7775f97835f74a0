#pragma once
// The reporter and main() of every benchmark now live in bench/support/ratio.h.
#include "../support/ratio.h"
