// Compiled as a source of one layer, with that layer's include access only:
// the header named by VOBIX_LAYER_PROBE_HEADER is one of a higher layer (the
// build must fail to find it) or of the layer itself or one below (it must
// compile).
#include VOBIX_LAYER_PROBE_HEADER

int VobixLayerProbe() { return 0; }
