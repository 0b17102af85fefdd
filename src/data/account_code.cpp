#include "data/account_code.hpp"

#include <algorithm>
#include <vector>

#include "data/globals.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

using eval::Value;

// ---------------------------------------------------------------------------
// Structure pictures.

std::string splitPicture(std::array<int, 5> positions, int width, char fill) {
  std::string s(std::size_t(std::max(width, 0)), fill);
  std::sort(positions.begin(), positions.end());
  if (positions.front() >= width) return s;
  // From the largest position down, so that an insertion moves none still to come.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it)
    if (width > *it && *it >= 0) s.insert(std::size_t(*it), 1, '-');
  return s;
}

namespace {

std::array<int, 5> accountSplit() {
  const std::array<int, 5> fallback = defaultSplit(dlK());
  std::array<int, 5> out{};
  for (std::size_t i = 0; i < 5; ++i)
    out[i] = int(globals::number("MEMK" + std::to_string(i + 1)).value_or(fallback[i]));
  return out;
}

// The plan of accounts in its code order, the caller's selected area and the
// plan's order and record put back when it goes.
class PlanLookUp {
 public:
  PlanLookUp() : ws_(xbase::workspace()), selected_(ws_.current()) {
    xbase::Area* a = ws_.find("DEFPLK");
    if (!a || !a->used()) {
      OPENDEFP();
      ws_.select(selected_);
      a = ws_.find("DEFPLK");
    }
    if (!a || !a->used()) return;
    plan_ = a;
    order_ = a->order();
    recno_ = a->recno();
    eof_ = a->eof();
    a->setOrder(1);
  }
  ~PlanLookUp() {
    if (plan_) {
      plan_->setOrder(order_);
      if (eof_) plan_->goBottom(), plan_->skip();
      else plan_->goTo(recno_);
    }
    ws_.select(selected_);
  }
  PlanLookUp(const PlanLookUp&) = delete;
  PlanLookUp& operator=(const PlanLookUp&) = delete;
  // The structure of the synthetic account, trimmed; nothing when the plan
  // has no such account.
  std::optional<std::string> structure(const std::string& synthetic) {
    if (!plan_ || synthetic.empty() || !plan_->seek(Value(synthetic))) return std::nullopt;
    return text::trim(plan_->get(plan_->fieldPos("STRUKT")).text());
  }

 private:
  xbase::Workspace& ws_;
  int selected_;
  xbase::Area* plan_ = nullptr;
  int order_ = 0;
  uint32_t recno_ = 0;
  bool eof_ = false;
};

}  // namespace

DefaultStructure defaultStructure() {
  const int k = dlK();
  const std::array<int, 5> split = accountSplit();
  std::string s = text::padRight(text::rtrim(splitPicture(split, k + 4, '#')), k + 4).substr(0, std::size_t(k + 4));
  while (!s.empty() && s.back() == '-') s.pop_back();
  return {*std::min_element(split.begin(), split.end()), "@R " + s};
}

int syntheticLength() { return int(globals::number("MEMSYNT").value_or(3)); }

int pictureLength(const std::string& picture) {
  return int(std::count_if(picture.begin(), picture.end(), [](char c) { return c == '#' || c == '0'; }));
}

bool significantBeyond(const std::string& account, int length) {
  if (length < 0 || std::size_t(length) >= account.size()) return false;
  return account.find_first_not_of("0 ", std::size_t(length)) != std::string::npos;
}

AccountPicture accountPicture(const std::string& account) {
  const DefaultStructure def = defaultStructure();
  const AccountPicture fallback{def.picture, pictureLength(def.picture)};
  const std::string synthetic = account.substr(0, std::size_t(std::max(def.syntheticLength, 0)));
  PlanLookUp plan;
  const std::optional<std::string> strukt = plan.structure(synthetic);
  if (!strukt) return fallback;
  const int length = pictureLength(*strukt);
  const int k = dlK();
  // A code longer than its structure stays visible.
  if (significantBeyond(account, length))
    return {"@R " + *strukt + std::string(std::size_t(std::max(k - length, 0)), '#'), length};
  return {"@R " + text::padRight(*strukt, k + 4), length};
}

// ---------------------------------------------------------------------------
// The code.

namespace {

std::vector<std::string> split(std::string_view s, char at) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == at) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The characters of a code typed with separators, each segment at its place
// in the structure of its synthetic account, a middle segment short of its
// group completed with `fill`; nothing when the parts do not fit the
// structure's groups. A text without separators stays as it is.
std::optional<std::string> withoutSeparators(const std::string& typed, char fill = '0') {
  if (typed.find('-') == std::string::npos) return typed;
  const std::vector<std::string> parts = split(typed, '-');
  const AccountPicture own = accountPicture(parts[0]);
  // A synthetic account without a structure of its own has the default one.
  std::string picture = own.length > 0 ? own.mask : defaultStructure().picture;
  picture = text::trim(picture.substr(std::min<std::size_t>(3, picture.size())));
  std::vector<std::size_t> groups;
  for (const std::string& g : split(picture, '-')) groups.push_back(std::size_t(pictureLength(g)));
  if (parts.size() > groups.size() || parts[0].size() != groups[0]) return std::nullopt;
  std::string code = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].size() > groups[i]) return std::nullopt;
    code += i + 1 < parts.size() ? text::padRight(parts[i], int(groups[i]), fill) : parts[i];
  }
  return code;
}

std::string completed(const std::string& code, int width, char fill = '0') {
  return text::padRight(code, width, fill).substr(0, std::size_t(std::max(width, 0)));
}

// The code without the zeros that complete it: two codes are one account when
// these are equal.
std::string_view withoutCompletingZeros(const std::string& code) {
  std::size_t end = code.find_last_not_of('0');
  return std::string_view(code).substr(0, end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::optional<AccountCode> AccountCode::typed(std::string_view text) {
  std::optional<std::string> code = withoutSeparators(text::trim(text));
  if (!code || code->find_first_of(" +-.") != std::string::npos) return std::nullopt;
  return AccountCode(std::move(*code), true);
}

AccountCode AccountCode::generated(std::string_view text) {
  const std::string t = text::rtrim(text);
  std::string code = withoutSeparators(t).value_or(t);
  for (char& c : code)
    if (c < '0' || c > '9') c = '0';
  return AccountCode(std::move(code), true);
}

AccountCode AccountCode::stored(std::string_view field) { return AccountCode(text::trim(field), false); }

AccountCode AccountCode::given(std::string_view text) { return typed(text).value_or(stored(text)); }

std::string AccountCode::in(AccountField where) const {
  int width = dlK();
  char fill = '0';
  switch (where) {
    case AccountField::Ledger: break;
    case AccountField::Plan: fill = ' '; break;
    case AccountField::Group4: width = dlK4(); break;
    case AccountField::Cost: width = dlK5(); break;
  }
  // No code is a blank field.
  return completed(code_, width, code_.empty() ? ' ' : fill);
}

std::string AccountCode::pictured() const {
  if (code_.empty()) return std::string(std::size_t(std::max(dlK() + 4, 0)), ' ');
  const std::string code = account_ ? text::rtrim(in(AccountField::Ledger)) : code_;
  return text::padRight(eval::transform(Value(code), accountPicture(code).mask), dlK() + 4);
}

std::string AccountCode::shown() const {
  std::string s = pictured();
  while (!s.empty() && (s.back() == ' ' || s.back() == '-')) s.pop_back();
  return s;
}

std::string AccountCode::lowerBound(int width) const { return completed(code_, width, '0'); }
std::string AccountCode::upperBound(int width) const { return completed(code_, width, '9'); }

bool AccountCode::within(const AccountCode& prefix) const {
  return completed(code_, std::max(dlK(), int(code_.size()))).rfind(prefix.code_, 0) == 0;
}

std::string AccountCode::significant() const { return std::string(withoutCompletingZeros(code_)); }

bool operator==(const AccountCode& a, const AccountCode& b) {
  return withoutCompletingZeros(a.code_) == withoutCompletingZeros(b.code_);
}

std::string accountGroupMask(std::string_view typed) {
  const std::string t = text::trim(typed);
  // A middle segment short of its group leaves the rest of the group free.
  return withoutSeparators(t, '?').value_or(t);
}

// ---------------------------------------------------------------------------
// The shown forms of many codes.

const std::string& ShownAccounts::operator()(std::string_view stored) {
  auto done = pictured_.find(stored);
  if (done != pictured_.end()) return done->second;
  return pictured_.emplace(std::string(stored), picture(stored)).first->second;
}

const std::string& ShownAccounts::once(std::string_view stored) {
  // A walk that meets each code once keeps none: no code to look up.
  if (!pictured_.empty()) {
    auto done = pictured_.find(stored);
    if (done != pictured_.end()) return done->second;
  }
  once_ = picture(stored);
  return once_;
}

std::string ShownAccounts::picture(std::string_view stored) {
  // The settings are read at the first code: one printout, one structure.
  if (synthetic_ < 0) {
    synthetic_ = std::max(defaultStructure().syntheticLength, 0);
    width_ = dlK() + 4;
  }
  const std::string account(stored);
  const std::string_view key = stored.substr(0, std::min(stored.size(), std::size_t(synthetic_)));
  // The codes of a chart come by synthetic account: the last one's picture
  // is most often the one wanted.
  if (!last_ || last_->first != key) {
    auto at = pictures_.find(key);
    if (at == pictures_.end()) {
      AccountPicture picture = accountPicture(std::string(key));
      eval::TextPicture mask(picture.mask);
      at = pictures_.emplace(std::string(key), Laid{std::move(picture), std::move(mask)}).first;
    }
    last_ = *at;
  }
  // A code longer than its structure has a picture of its own.
  const eval::TextPicture* mask = &last_->second.mask;
  if (significantBeyond(account, last_->second.picture.length)) {
    // The codes of a synthetic account past its structure come one after
    // another too: the last one's picture first.
    if (!lastLong_ || lastLong_->first != key) {
      auto longer = longPictures_.find(key);
      if (longer == longPictures_.end())
        longer = longPictures_.emplace(std::string(key), eval::TextPicture(accountPicture(account).mask)).first;
      lastLong_ = *longer;
    }
    mask = &lastLong_->second;
  }
  // Padded or cut to the width in place, as padRight would make it anew.
  std::string out = (*mask)(text::trim(account));
  out.resize(std::size_t(std::max(width_, 0)), ' ');
  return out;
}

std::string ShownAccounts::shown(std::string_view stored) {
  std::string s = (*this)(stored);
  while (!s.empty() && (s.back() == ' ' || s.back() == '-')) s.pop_back();
  return s;
}

}  // namespace zux::data
