// A module that stands between the headless host and the effect. Every
// command goes on to the effect's entry point unchanged, except where a
// test asks otherwise:
//  - a parameter value the host itself would refuse (outside the valid
//    range, not finite) is handed to the effect at parameter checkout and
//    in the parameter array, as a careless host might;
//  - the world suite's FX_GetPixelFormat, which the GPU stage calls while
//    it holds the thread's render data, waits at a gate until the test
//    opens it, so that a global set-down can arrive at that moment.
// One proxy at a time; its settings are process-wide.
#pragma once

#include <map>
#include <string>

#include "host/Module.h"
#include "sdk/FX_Interface.h"

namespace proxy {

// A module whose entry point forwards to `target`. `path` is what the host
// reports as the module's file.
fxhost::Module Make(FX_EntryPointFunc target, std::string path);

// Values handed out instead of the host's, by parameter index.
void OverrideValues(std::map<int, double> values);
// The same for the commands of the calling thread only; these come first.
void OverrideValuesOnThisThread(std::map<int, double> values);

// The next `count` GPU stages wait inside FX_GetPixelFormat until Open().
void CloseGate(int count);
// Waits until `count` render threads wait at the gate; false when they
// have not come within two minutes (a safety net against a hang only).
bool WaitAtGate(int count);
void OpenGate();

// Forgets every setting (opens the gate).
void Reset();

}  // namespace proxy
