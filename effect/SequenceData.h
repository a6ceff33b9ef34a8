// The sequence data a host hands to global set-down.
#pragma once

#include "sdk/FX_Interface.h"

// Disposes of the sequence data the in-data carries, if any, and clears the
// out-data's pointer to it. What cannot be cleared is not disposed: without
// the in-data, the out-data or the dispose callback the data stays the
// host's, its pointer as it was, and the result is 6.
FX_Err DisposeSequenceData(const FX_InData* in_data, FX_OutData* out_data);
