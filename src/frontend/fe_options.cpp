// The option screens' shared value step (the settings sliders and the pause screen's volumes).
#include "frontend/fe_main.h"

int32_t FE_StepValue(int32_t value, int32_t min, int32_t max, int32_t step) {
  if (FE_MAIN_DirectionPressed(0x800) && value > min) return value - step < min ? min : value - step;
  if (FE_MAIN_DirectionPressed(0x1000) && value < max) return value + step > max ? max : value + step;
  return value;
}
