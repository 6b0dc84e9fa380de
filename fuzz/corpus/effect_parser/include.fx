float Weights[4] = {1, -2.5e1, 0x10, .5f};
bool On = true;
#include "self.fxh"
#include <missing.fxh>
