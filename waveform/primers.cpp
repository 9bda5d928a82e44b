#include "waveform/primers.h"

void prime_renderer() {}
void prime_decoder() {}
