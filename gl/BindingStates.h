// glbinding's per-context states, provided ahead of use.
//
// glbinding keeps, for every OpenGL function, one state per context it has
// been told about, in a vector it grows when it meets a context beyond the
// vector's end. Growing moves every state and frees the old ones while other
// threads may be calling OpenGL through them. So the states are provided
// once, before this module's first context reaches glbinding, for more
// contexts than the process has alive at once; the platform hands a
// deleted context's handle out again, so glbinding meets no more handles
// than that.
#pragma once

namespace FXGL {

// Contexts alive at once that glbinding can take without growing its
// states: at least 64, and twice the hardware threads and then some.
int ProvidedBindingContexts();

// Provides room for that many contexts, in all, unless glbinding has it
// already; once per module copy, later calls do nothing. Throws
// std::bad_alloc when the states cannot be allocated.
void ProvideBindingStates();

// How many contexts glbinding's states have room for now, whoever provided
// them; it grows only when glbinding meets one beyond them.
int BindingStateCapacity();

}  // namespace FXGL
