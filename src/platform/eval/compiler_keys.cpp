// The compiled keys: a sum of texts joined in place into room on the stack or
// room the caller keeps, fields read as the provider shows them and DTOS()/STR()
// written in place. It reads fields and variables only and selects no area of
// its own; the nodes themselves are declared in compiler_internal.hpp. A key
// text of the usual forms, over a provider that shows its record as bytes, is
// written straight from them (RecordKeys, with the plan of record_plan.cpp).
#include <optional>
#include <type_traits>

#include "platform/eval/compiler_internal.hpp"

namespace zux::eval::compiled {

bool Node::text(Ctx& c, TextBuffer& out, Value& other) const { return putText(eval(c), out, other); }

bool NameRef::text(Ctx&, TextBuffer& out, Value& other) const {
  AreaNow now;
  FieldView f;
  if (view(now, f)) return putText(f, out, other);
  return putText(read(now), out, other);
}

bool FieldRef::text(Ctx& c, TextBuffer& out, Value& other) const {
  FieldView f;
  if (!view(f)) return Node::text(c, out, other);
  return putText(f, out, other);
}

void Concat::add(NodeP n) {
  Kind k = Kind::Other;
  if (auto* l = dynamic_cast<const Literal*>(n.get()); l && l->v.isText()) k = Kind::Text;
  else if (dynamic_cast<const NameRef*>(n.get())) k = Kind::Name;
  else if (dynamic_cast<const FieldRef*>(n.get())) k = Kind::Field;
  else if (auto* f = dynamic_cast<const Call*>(n.get()); f && f->inlined != Inline::None) k = Kind::Call;
  items.push_back({k, n.get()});
  parts.push_back(std::move(n));
}

template <class Out>
inline bool Concat::join(Ctx& c, Out& out, Value& other) const {
  // A key written into kept room reads the fields as the provider shows them;
  // eval() reads them as values, as everything else does.
  constexpr bool kViews = std::is_same_v<Out, TextBuffer>;
  const std::size_t base = out.size();
  AreaNow now;
  const Part* part = items.data();
  const std::size_t count = items.size();
  std::size_t i = 0;
  // An operand that is not text ends the join with the rest of the sum taken by
  // the addition's rules; that is the rare way out, kept out of the loop (the
  // frame of the usual one stays small).
  for (; i < count; ++i) {
    const Node* n = part[i].node;
    switch (part[i].kind) {
      case Kind::Text: put(out, static_cast<const Literal*>(n)->v.text()); break;
      case Kind::Name: {
        const NameRef* r = static_cast<const NameRef*>(n);
        if constexpr (kViews) {
          FieldView f;
          if (r->view(now, f)) {
            if (f.type != Type::Text) return viewStop(c, out, base, i, f, other);
            put(out, f.text);
            break;
          }
        }
        if (!putOrStop(c, out, base, i, r->read(now), other)) return false;
        break;
      }
      case Kind::Field: {
        const FieldRef* r = static_cast<const FieldRef*>(n);
        if constexpr (kViews) {
          FieldView f;
          if (r->view(f)) {
            if (f.type != Type::Text) return viewStop(c, out, base, i, f, other);
            put(out, f.text);
            break;
          }
        }
        if (!putOrStop(c, out, base, i, r->eval(c), other)) return false;
        break;
      }
      case Kind::Call:
        if constexpr (kViews)
          if (static_cast<const Call*>(n)->writeField(now, out)) break;
        if (!call(c, out, base, i, now, other)) return false;
        break;
      case Kind::Other: {
        Value v = n->eval(c);
        now.known = false;
        if (!putOrStop(c, out, base, i, std::move(v), other)) return false;
        break;
      }
    }
    // The first operand alone is whatever it is; the sum may not outgrow a text.
    if (i > 0 && out.size() - base > detail::kMaxText) detail::textOverflow("+");
  }
  return true;
}

Value Concat::eval(Ctx& c) const {
  KeyText out;
  Value other;
  if (join(c, out, other)) return out.value();
  return other;
}

bool Concat::text(Ctx& c, TextBuffer& out, Value& other) const {
  const std::size_t base = out.size();
  if (join(c, out, other)) return true;
  if (!other.isText()) return false;
  out.truncate(base);
  put(out, other.text());
  other = Value();
  return true;
}

template <class Out>
bool Concat::call(Ctx& c, Out& out, std::size_t base, std::size_t i, AreaNow& now, Value& other) const {
  std::optional<Value> v;
  if (static_cast<const Call*>(items[i].node)->writeCall(c, out, v, now)) return true;
  other = rest(c, out, base, i, std::move(*v));
  return false;
}

template <class Out>
bool Concat::viewStop(Ctx& c, Out& out, std::size_t base, std::size_t i, const FieldView& f, Value& other) const {
  other = rest(c, out, base, i, f.value());
  return false;
}

template <class Out>
bool Concat::putOrStop(Ctx& c, Out& out, std::size_t base, std::size_t i, Value&& v, Value& other) const {
  if (!v.isText()) {
    other = rest(c, out, base, i, std::move(v));
    return false;
  }
  put(out, v.text());
  return true;
}

template <class Out>
Value Concat::rest(Ctx& c, Out& out, std::size_t base, std::size_t i, Value v) const {
  Value sum = i == 0 ? std::move(v) : binary(Op::Add, joined(out, base), v);
  for (++i; i < parts.size(); ++i) sum = binary(Op::Add, std::move(sum), parts[i]->eval(c));
  return sum;
}

bool RecordKeys::write(const std::string& text, TextBuffer& out) const {
  if (!possible_) return false;
  DataProvider* dp = g_provider.load(std::memory_order_acquire);
  RecordAtHand r;
  if (!dp || !dp->recordAtHand(r) || !r.bytes || !r.fields) return false;
  const Planned* p = at_.load(std::memory_order_acquire);
  if (!p || p->stamp != r.stamp || p->area != r.area) p = replan(text, r);
  if (!p->plan) return false;
  out.clear();
  if (p->plan->write(r.bytes, out.room(std::size_t(p->width)))) return true;
  out.clear();
  return false;
}

[[gnu::noinline]] const RecordKeys::Planned* RecordKeys::replan(const std::string& text, const RecordAtHand& r) const {
  auto p = std::make_unique<Planned>();
  p->area = r.area;
  p->stamp = r.stamp;
  p->plan = RecordExpr::plan(text, *r.fields);
  if (p->plan && !p->plan->isText()) p->plan.reset();
  if (p->plan) p->width = p->plan->width();
  std::lock_guard<std::mutex> lock(made_);
  kept_.push_back(std::move(p));
  const Planned* made = kept_.back().get();
  at_.store(made, std::memory_order_release);
  return made;
}

}  // namespace zux::eval::compiled
