#include "gl/BindingStates.h"

#include <dlfcn.h>
#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "gl/GL_fault.h"
#include "gl/internal/GlProcessState.h"
#include "sdk/ThreadSafety.h"

namespace FXGL {

namespace {

// Reaches the state bookkeeping glbinding keeps for its own subclasses.
struct StateAccess : glbinding::AbstractFunction {
  using glbinding::AbstractFunction::provideState;
  using glbinding::AbstractFunction::s_maxpos;

  // The position of the state the calling thread uses now: glbinding keeps
  // it per thread and shows only the state itself.
  static int CurrentPosition() {
    using StateOf = State& (glbinding::AbstractFunction::*)() const;
    const StateOf stateOf = &StateAccess::state;
    const glbinding::AbstractFunction& function = glbinding::Binding::Clear;
    const State& current = (function.*stateOf)();
    return static_cast<int>(&current - (function.*(&StateAccess::m_states)).data());
  }

  // Gives a function made here as many states as glbinding's own have.
  static void MatchStates(glbinding::AbstractFunction& function) {
    (function.*(&StateAccess::m_states)).resize(static_cast<std::size_t>(s_maxpos + 1));
  }
};

// Reaches glbinding's list of functions registered besides its own.
struct FunctionLists : glbinding::Binding {
  using glbinding::Binding::s_additionalFunctions;
};

// Shared by the threads inside OpenGL, exclusive for growth. A thread
// waiting for the exclusive hold keeps new shared holds out, so that frames
// rendered back to back on other threads cannot keep it waiting for ever.
class StatesLock {
 public:
  void LockShared() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (!SharedMayBegin()) changed_.wait(mutex_);
    ++readers_;
  }
  void UnlockShared() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (--readers_ == 0) changed_.notify_all();
  }
  void Lock() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    ++writersWaiting_;
    while (!ExclusiveMayBegin()) changed_.wait(mutex_);
    --writersWaiting_;
    writing_ = true;
  }
  void Unlock() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    writing_ = false;
    changed_.notify_all();
  }
  int WritersWaiting() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return writersWaiting_;
  }

 private:
  // A shared hold begins when no thread holds or waits for the exclusive
  // one; the exclusive hold when no thread holds any.
  bool SharedMayBegin() const REQUIRES(mutex_) { return !writing_ && writersWaiting_ == 0; }
  bool ExclusiveMayBegin() const REQUIRES(mutex_) { return !writing_ && readers_ == 0; }

  Mutex mutex_;
  std::condition_variable_any changed_;
  int readers_ GUARDED_BY(mutex_) = 0;
  int writersWaiting_ GUARDED_BY(mutex_) = 0;
  bool writing_ GUARDED_BY(mutex_) = false;
};

// What every copy of the module in the process shares: the states lock,
// and the glbinding states registered for the copies' contexts. Two copies
// (two module files built on this code, or one file loaded twice under two
// names) call OpenGL through the states of the one libglbinding they both
// load, so they must hold one lock between them. They meet in glbinding
// itself, the one thing they share: the first copy loaded registers a
// function of its own with glbinding (Binding::registerAdditionalFunction,
// which any user of glbinding may call), named by kRendezvousName and
// pointing at this block by its name; every later copy finds it by that
// name in glbinding's list. Nothing else is needed: no file, no
// environment, no symbol of one copy seen by the other. The function is a
// plain glbinding::AbstractFunction, whose code is glbinding's, so the
// entry stays sound whichever copy made it unloads first; the last copy to
// unload takes it out and frees the block. Copies join and leave while
// they are loaded and unloaded, which the dynamic loader does one at a
// time.
//
// glbinding gives a new context the state after the last context it
// registered, by a count it keeps to itself and that every registration in
// the process moves (other code's, another copy's), and grows every
// function's states when that one is past their end: nothing glbinding
// shows beforehand tells whether a registration grows them. So the module
// registers only in the exclusive hold, and ahead of need: a batch of
// stand-in handles ("slots") at a time, whose states a context new to a
// copy then takes without registering anything. The slots' handles are
// fixed for one loaded libglbinding (an address range inside its code,
// which no context of anyone else can have), so a block made again after
// every copy had unloaded finds its slots registered already and reuses
// their states.
//
// The name carries the block's layout version: a copy whose block differs
// has another name, other slots and a lock of its own. Layout 2: the locks
// are the annotated Mutex and the states lock waits on a
// condition_variable_any.
constexpr char kRendezvousName[] = "RurozeraSnoozle binding states lock, layout 2";
constexpr int kLayoutVersion = 2;
constexpr int kSlots = 4096;

struct SharedStatesBlock {
  char name[sizeof(kRendezvousName)];  // first: the entry's name leads to the block
  std::atomic<int> copies;
  StatesLock lock;
  glbinding::AbstractFunction* entry;
  std::uintptr_t slotBase;  // the handle of slot 0
  Mutex slotsMutex;
  int slotsRegistered GUARDED_BY(slotsMutex);     // slots [0, slotsRegistered) have a state
  bool slotTaken[kSlots] GUARDED_BY(slotsMutex);  // by a context of some copy
};
static_assert(std::is_standard_layout_v<SharedStatesBlock>);

glbinding::ContextHandle SlotHandle(const SharedStatesBlock& block, int slot) {
  return static_cast<glbinding::ContextHandle>(block.slotBase + static_cast<std::uintptr_t>(slot));
}

// Takes a registered slot no context holds; -1 when there is none.
int TakeFreeSlot(SharedStatesBlock& block) REQUIRES(block.slotsMutex) {
  for (int slot = 0; slot < block.slotsRegistered; ++slot) {
    if (!block.slotTaken[slot]) {
      block.slotTaken[slot] = true;
      return slot;
    }
  }
  return -1;
}

// Registers the next batch of slots with glbinding, and one more that no
// context is given, with states past it for kForeignContextRoom contexts of
// others; the exclusive hold is held. Throws FXGL_Fault when every slot is
// registered.
//
// The unused slot: glbinding 2.1's release of the context with the last
// state (AbstractFunction::neglectState) also drops the state before it.
// Should other code register a context right after a batch and release
// it, the state dropped is the unused slot's, never one a context of the
// module calls through.
void RegisterSlots(SharedStatesBlock& block) REQUIRES(block.slotsMutex) {
  const int count = std::min(ProvidedBindingContexts(), kSlots - block.slotsRegistered - 1);
  if (count <= 0) {
    FXGL_RaiseFault(FaultResourceCreate);
  }
  const int first = block.slotsRegistered;
  const int unused = first + count;
  // The first one's position is glbinding's count of contexts: the states
  // grow once, for the whole batch and the room after it.
  glbinding::Binding::initialize(SlotHandle(block, first), true, false);
  glbinding::Binding::useContext(SlotHandle(block, first));
  StateAccess::provideState(StateAccess::CurrentPosition() + count + kForeignContextRoom);
  for (int slot = first + 1; slot <= unused; ++slot) {
    glbinding::Binding::initialize(SlotHandle(block, slot), false, false);
  }
  block.slotTaken[unused] = true;
  block.slotsRegistered = unused + 1;
}

// glbinding 2.1's thread-local variables, the whole of its library's
// thread-local block: the position of the calling thread's state (an int,
// -1 at first) and the handle of the context it last switched to.
struct BindingThreadLocals {
  int position;
  glbinding::ContextHandle context;
};

// The calling thread's block of glbinding's thread-local variables; null
// when the thread has not touched them yet (they hold their first values).
BindingThreadLocals* ThreadLocalsOf(const void* library) {
  void* block = nullptr;
  if (library == nullptr || dlinfo(const_cast<void*>(library), RTLD_DI_TLS_DATA, &block) != 0) {
    return nullptr;
  }
  return static_cast<BindingThreadLocals*>(block);
}

// Whether the object's thread-local block is laid out as BindingThreadLocals.
int MatchThreadLocalLayout(dl_phdr_info* info, std::size_t, void* wanted) {
  auto* library = static_cast<link_map**>(wanted);
  if (*library == nullptr || info->dlpi_addr != (*library)->l_addr) return 0;
  bool matches = false;
  for (int header = 0; header < info->dlpi_phnum; ++header) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[header];
    if (segment.p_type != PT_TLS) continue;
    int first = 0;
    if (segment.p_filesz == sizeof(int)) {
      std::memcpy(&first, reinterpret_cast<const void*>(info->dlpi_addr + segment.p_vaddr),
                  sizeof first);
    }
    matches = segment.p_filesz == sizeof(int) && segment.p_memsz == sizeof(BindingThreadLocals) &&
              first == -1;
  }
  if (!matches) *library = nullptr;
  return 1;
}

// glbinding as loaded, when its thread-local variables are those above:
// found once per copy of the module, at its load.
const void* FindBindingThreadLocals() {
  Dl_info info{};
  link_map* library = nullptr;
  const auto inGlbinding = reinterpret_cast<std::uintptr_t>(&glbinding::Binding::releaseContext);
  if (dladdr1(reinterpret_cast<void*>(inGlbinding), &info, reinterpret_cast<void**>(&library),
              RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  dl_iterate_phdr(&MatchThreadLocalLayout, &library);
  return library;
}

// This copy's share of the block, from load to unload. Should the shared
// block not be made (no memory at load), the copy keeps one of its own,
// whose slots are handles inside it.
class SharedStates {
 public:
  SharedStates() {
    try {
      shared_ = Join();
    } catch (...) {
      own_.slotBase = reinterpret_cast<std::uintptr_t>(&own_);
      shared_ = &own_;
    }
  }
  ~SharedStates() {
    if (shared_ != &own_) Leave(shared_);
  }
  SharedStates(const SharedStates&) = delete;
  SharedStates& operator=(const SharedStates&) = delete;

  SharedStatesBlock& Get() { return *shared_; }

 private:
  static SharedStatesBlock* Join() {
    for (glbinding::AbstractFunction* function : glbinding::Binding::additionalFunctions()) {
      if (std::strcmp(function->name(), kRendezvousName) == 0) {
        auto* block = reinterpret_cast<SharedStatesBlock*>(const_cast<char*>(function->name()));
        block->copies.fetch_add(1);
        return block;
      }
    }
    auto block = std::make_unique<SharedStatesBlock>();
    std::memcpy(block->name, kRendezvousName, sizeof(kRendezvousName));
    block->copies.store(1);
    // Addresses inside glbinding's code, the same for every copy.
    block->slotBase = reinterpret_cast<std::uintptr_t>(&glbinding::Binding::resolveFunctions) +
                      static_cast<std::uintptr_t>(kLayoutVersion) * kSlots;
    auto entry = std::make_unique<glbinding::AbstractFunction>(block->name);
    // glbinding sizes every function's states alike and reaches them by
    // the calling thread's position.
    StateAccess::MatchStates(*entry);
    glbinding::Binding::registerAdditionalFunction(entry.get());
    block->entry = entry.release();
    return block.release();
  }

  static void Leave(SharedStatesBlock* block) {
    if (block->copies.fetch_sub(1) != 1) return;
    std::vector<glbinding::AbstractFunction*>& functions = FunctionLists::s_additionalFunctions;
    functions.erase(std::remove(functions.begin(), functions.end(), block->entry), functions.end());
    delete block->entry;
    delete block;
  }

  SharedStatesBlock* shared_ = nullptr;
  SharedStatesBlock own_{};
};

// This copy's contexts and the slots they hold, given back at unload.
struct Registrations {
  explicit Registrations(SharedStatesBlock& block) : shared(block) {}
  ~Registrations() {
    const MutexLock lock(shared.slotsMutex);
    for (const auto& [context, slot] : known) shared.slotTaken[slot] = false;
  }
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;

  SharedStatesBlock& shared;
  Mutex mutex;
  std::map<glbinding::ContextHandle, int> known GUARDED_BY(mutex);
};

}  // namespace

// Held by the GL layer's process state (GlProcessState.h), made before, and
// so destroyed after, the registry and the common data, whose records
// switch contexts as they are destroyed at the unload. This copy joins the
// block every copy shares as its state is made and leaves it as it is
// destroyed.
struct BindingStatesStorage {
  SharedStates shared;
  Registrations registrations{shared.Get()};
  const void* threadLocals = FindBindingThreadLocals();
};

void GlStatePartDeleter::operator()(BindingStatesStorage* part) const { delete part; }

GlStatePart<BindingStatesStorage> MakeBindingStates() {
  return GlStatePart<BindingStatesStorage>(new BindingStatesStorage());
}

namespace {

StatesLock& GetStatesLock() { return GlState().bindingStates->shared.Get().lock; }

Registrations& GetRegistrations() { return GlState().bindingStates->registrations; }

// How deep the calling thread is in BindingUseScopes.
thread_local constinit int tUseDepth = 0;

// Gives the context a free registered slot, if there is one, and makes it
// the calling thread's.
bool TakeSlot(Registrations& registrations, glbinding::ContextHandle context)
    REQUIRES(registrations.mutex) {
  int slot = -1;
  {
    const MutexLock lock(registrations.shared.slotsMutex);
    slot = TakeFreeSlot(registrations.shared);
  }
  if (slot < 0) return false;
  registrations.known.emplace(context, slot);
  glbinding::Binding::useContext(SlotHandle(registrations.shared, slot));
  return true;
}

}  // namespace

BindingThreadState SaveBindingThreadState() {
  BindingThreadState saved;
  saved.library = GlState().bindingStates->threadLocals;
  if (const BindingThreadLocals* locals = ThreadLocalsOf(saved.library)) {
    saved.context = locals->context;
    saved.position = locals->position;
  }
  return saved;
}

void RestoreBindingThreadState(const BindingThreadState& saved) {
  if (BindingThreadLocals* locals = ThreadLocalsOf(saved.library)) {
    locals->context = saved.context;
    locals->position = saved.position;
  }
}

int ProvidedBindingContexts() {
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(64, 2 * threads + 2);
}

int BindingStateCapacity() { return StateAccess::s_maxpos + 1; }

int CurrentBindingPosition() { return StateAccess::CurrentPosition(); }

int BindingRegistrationsWaiting() { return GetStatesLock().WritersWaiting(); }

void UseBindingContext(glbinding::ContextHandle context) {
  Registrations& registrations = GetRegistrations();
  {
    const MutexLock lock(registrations.mutex);
    if (const auto known = registrations.known.find(context); known != registrations.known.end()) {
      glbinding::Binding::useContext(SlotHandle(registrations.shared, known->second));
      return;
    }
    if (TakeSlot(registrations, context)) {
      return;
    }
  }
  // No registered slot is free: register more, in the exclusive hold; not
  // while this thread itself is inside OpenGL, which would wait for itself.
  if (tUseDepth > 0) {
    FXGL_RaiseFault(FaultResourceCreate);
  }
  StatesLock& states = GetStatesLock();
  states.Lock();
  try {
    const MutexLock lock(registrations.mutex);
    if (registrations.known.count(context) == 0 && !TakeSlot(registrations, context)) {
      {
        const MutexLock slotsLock(registrations.shared.slotsMutex);
        RegisterSlots(registrations.shared);
      }
      TakeSlot(registrations, context);
    }
    glbinding::Binding::useContext(
        SlotHandle(registrations.shared, registrations.known.at(context)));
  } catch (...) {
    states.Unlock();
    throw;
  }
  states.Unlock();
}

BindingUseScope::BindingUseScope() {
  if (tUseDepth == 0) {
    GetStatesLock().LockShared();
  }
  ++tUseDepth;
}

BindingUseScope::~BindingUseScope() {
  if (--tUseDepth == 0) {
    GetStatesLock().UnlockShared();
  }
}

}  // namespace FXGL
