// The function table, guarded evaluation, the error handler hook and the helpers that
// every evaluating piece shares.
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

#include "platform/eval/functions.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"

namespace zux::eval {

using namespace zux::literals;

namespace {

// The mutex guards entries and retired. Entries are held by pointer and never erased, so an
// FnEntry found under the lock stays valid after the lock is let go, even when the map grows.
struct Registry {
  std::shared_mutex mu;
  std::unordered_map<std::string, std::unique_ptr<detail::FnEntry>> entries;
  // Replaced functions stay alive: a call may be running one while another thread
  // registers its successor.
  std::vector<std::unique_ptr<const NativeFn>> retired;
};
Registry& registry() {
  static Registry* r = new Registry;  // lives to the end of the process, threads included
  return *r;
}

ErrorHandler& handler() {
  static ErrorHandler h;
  return h;
}

// A count, not a flag, because guarded calls can nest; it is kept per thread, so one thread's
// guarded call does not silence the error handler for another.
thread_local int t_guarded = 0;
thread_local int t_depth = 0;

// Does not call ensureBuiltins itself: the built-ins are registered through here while that
// once-flag is held, and asking for it again would never return.
void registerRaw(std::string_view name, NativeFn fn, unsigned flags) {
  auto& r = registry();
  std::string key = detail::upperName(name);
  auto holder = std::make_unique<const NativeFn>(std::move(fn));
  std::unique_lock lock(r.mu);
  auto& slot = r.entries[key];
  if (!slot) {
    slot = std::make_unique<detail::FnEntry>();
    slot->name = key;
  }
  slot->flags.store(flags, std::memory_order_relaxed);
  // An empty function takes the name away again.
  const NativeFn* old = slot->fn.exchange(*holder ? holder.get() : nullptr, std::memory_order_acq_rel);
  // Set on the first registration only. When a program registers its own STR, fn moves to the new
  // function while first still points at the built-in, and firstRegistered sees the difference.
  if (!slot->first.load(std::memory_order_relaxed)) slot->first.store(holder.get(), std::memory_order_release);
  // The entry's atomics are bare pointers; this list owns the function in use as well as the
  // replaced ones.
  r.retired.push_back(std::move(holder));
  (void)old;
}

}  // namespace

namespace detail {

// Expects the name already in upper case. A name whose function was taken away keeps its entry but
// counts as not found.
FnEntry* findFunction(std::string_view upper) {
  ensureBuiltins();
  auto& r = registry();
  std::shared_lock lock(r.mu);
  auto it = r.entries.find(std::string(upper));
  return it == r.entries.end() || !it->second->fn.load(std::memory_order_acquire) ? nullptr : it->second.get();
}

const NativeFn* g_builtins[2] = {nullptr, nullptr};

void ensureBuiltins() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerBuiltins();
    registerTypedText();
    auto& r = registry();
    std::shared_lock lock(r.mu);
    g_builtins[int(Builtin::Dtos)] = r.entries.at("DTOS")->fn.load(std::memory_order_acquire);
    g_builtins[int(Builtin::Str)] = r.entries.at("STR")->fn.load(std::memory_order_acquire);
  });
}


int& depthLimit() {
  static int limit = 400;
  return limit;
}

// When the limit is passed the constructor throws, so the destructor will not run; the count has
// to be taken back here first.
DepthGuard::DepthGuard() {
  if (++t_depth > depthLimit()) {
    --t_depth;
    raise(EG_LIMIT, "Zbyt głębokie zagnieżdżenie wywołań"_cp, "EVAL");
  }
}
DepthGuard::~DepthGuard() { --t_depth; }

void argError(std::string_view operation, std::vector<Value> args, int subCode) {
  raise(EG_ARG, "Nieprawidłowy typ argumentu"_cp, std::string(operation), std::move(args), subCode);
}

void textOverflow(std::string_view operation) {
  raise(EG_STROVERFLOW, "Zbyt długi tekst"_cp, std::string(operation));
}

// The mark is set before the handler sees the error, so that it can tell a substitute is accepted.
// Any verdict but Substitute ends in a throw.
Value substituteOrRaise(ErrorPtr e) {
  e->canSubstitute = true;
  Answer a = askHandler(e);
  if (a.verdict == Verdict::Substitute) return a.value;
  raise(std::move(e));
}

}  // namespace detail

void setErrorHandler(ErrorHandler h) { handler() = std::move(h); }

bool inGuarded() { return t_guarded > 0; }

// Inside guarded() the handler is not asked: the error goes back to the guarded caller as a value
// instead.
Answer askHandler(const ErrorPtr& e) {
  if (t_guarded > 0 || !handler() || !e) return {};
  return handler()(e);
}

// The built-ins go in first, so that a program's function replaces the built-in of that name and
// is not itself overwritten by their later registration.
void registerFunction(std::string_view name, NativeFn fn, unsigned flags) {
  detail::ensureBuiltins();
  registerRaw(name, std::move(fn), flags);
}

void registerFunctions(std::span<const FnRow> rows) {
  detail::ensureBuiltins();
  for (const FnRow& row : rows) {
    if (row.named) {
      registerRaw(row.name, [fn = row.named, name = row.name](Args& a) { return fn(a, name); }, row.flags);
    } else {
      registerRaw(row.name, row.plain, row.flags);
    }
  }
}

namespace detail {
// Used while the built-in table is being filled (ensureBuiltins holds its once-flag).
void registerBuiltin(std::string_view name, NativeFn fn, unsigned flags) { registerRaw(name, std::move(fn), flags); }
}  // namespace detail

bool functionExists(std::string_view name) { return detail::findFunction(detail::upperName(name)) != nullptr; }

// Compares pointers, and each registration makes a new holder, so registering even the same
// function again under a name gives false. Unknown names give false too.
bool firstRegistered(std::string_view name) {
  detail::FnEntry* e = detail::findFunction(detail::upperName(name));
  return e && e->fn.load(std::memory_order_acquire) == e->first.load(std::memory_order_acquire);
}

Value callFunction(std::string_view name, Args& args) {
  detail::FnEntry* e = detail::findFunction(detail::upperName(name));
  if (!e) raise(EG_NOFUNC, "Nieznana funkcja"_cp, detail::upperName(name));
  detail::DepthGuard g;
  return (*e->fn.load(std::memory_order_acquire))(args);
}

// The error comes back as an ordinary object value, so only `failed` tells it from a function that
// returned such an object. Exceptions other than RuntimeError and bad_alloc pass through, and the
// scope guard still lowers the count.
Value guarded(const std::function<Value()>& fn, bool* failed) {
  if (failed) *failed = false;
  ++t_guarded;
  os::ScopeGuard leave([] { --t_guarded; });
  try {
    return fn();
  } catch (const RuntimeError& e) {
    if (failed) *failed = true;
    return Value(ObjectPtr(e.error()));
  } catch (const std::bad_alloc&) {
    if (failed) *failed = true;
    auto err = std::make_shared<ErrorObject>();
    err->genCode = EG_MEM;
    err->description = "Brak pamięci"_cp;
    return Value(ObjectPtr(err));
  }
}

namespace {
struct NativeBlock : Block {
  std::function<Value(Args&)> fn;
  // Blocks count towards the same depth limit as named functions, so a block that evaluates itself
  // ends in an error, not in an exhausted stack.
  Value call(Args& args) override {
    detail::DepthGuard g;
    return fn(args);
  }
};
}  // namespace

BlockPtr makeBlock(std::function<Value(Args&)> fn) {
  auto b = std::make_shared<NativeBlock>();
  b->fn = std::move(fn);
  return b;
}

Value evalValue(const Value& v, Args args) {
  if (BlockPtr b = v.block()) return b->call(args);
  return v;
}

}  // namespace zux::eval
