#include "random/service.h"

#include <array>

namespace vellmark::random {

namespace {

constexpr std::array<std::string_view, 3> kExempt = {"ambient-birds", "bolt-figures", "generator"};

void missionReseeds(random::Session& s) {
  s.Shared = ReseedValue(s.Seed, "mission-loader", s.Reseeds);
  s.Reseeds += 1;
  s.Shared = ReseedValue(s.Seed, "ai-manager", s.Reseeds);
  s.Reseeds += 1;
}

bool sameOwner(const std::weak_ptr<random::Shared>& a, const std::shared_ptr<random::Shared>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

bool Exempt(std::string_view name) {
  for (std::string_view e : kExempt) {
    if (e == name) return true;
  }
  return false;
}

bool Service::SetLaunch(const Launch& launch, std::uint64_t process_seed) {
  Launch l = launch;
  bool unsupported = false;
  if (l.Mode == ModeOriginal && l.Generator != "msvc") {
    l.Mode = ModeDefault;
    unsupported = true;
  }
  configured_ = true;
  launch_ = l;
  random::Session s;
  s.Seed = l.Fixed ? l.Seed : process_seed;
  s.Mode = l.Mode;
  if (l.Mode == ModeOriginal) {
    s.Shared = ReseedValue(s.Seed, "sound-init", 0);
    s.Reseeds = 1;
  }
  process_ = s.Seed;
  Begin(s);
  return unsupported;
}

random::Session Service::Fresh(std::uint64_t seed) {
  const std::uint32_t current = SharedState();
  if (launch_.Fixed || !configured_) seed = launch_.Seed;
  if (launch_.Mode == ModeOriginal) {
    return {seed, ModeOriginal, ReseedValue(seed, "scenario-constructor", 0), 1};
  }
  return {seed, launch_.Mode, current, 0};
}

random::Session Service::Loaded(const random::Session& saved) {
  random::Session s{saved.Seed, launch_.Mode, saved.Shared, saved.Reseeds};
  if (s.Mode == ModeOriginal) missionReseeds(s);
  return s;
}

random::Session Service::Prepared() {
  return pending_ ? *pending_ : Session();
}

void Service::Commit() {
  if (!pending_) return;
  random::Session s = *pending_;
  pending_.reset();
  Begin(s);
}

std::uint32_t Service::MissionStart() {
  if (pending_) {
    missionReseeds(*pending_);
    return pending_->Shared;
  }
  missionReseeds(session_);
  shared_.State = session_.Shared;
  return session_.Shared;
}

void Service::Begin(const random::Session& s) {
  session_ = s;
  shared_.State = s.Shared;
  // Whatever the callback answers now belongs to the session that is ending, even when it was
  // already stale then.
  stale_ = track_ ? track_() : nullptr;
  last_ = nullptr;
  for (auto& [name, stream] : streams_) {
    stream.gen_ = NewGeneral(static_cast<std::uint64_t>(StreamSeed(name)));
  }
}

random::Session Service::Session() {
  random::Session s = session_;
  s.Shared = SharedState();
  return s;
}

std::shared_ptr<random::Shared> Service::holder() const {
  if (!track_) return nullptr;
  std::shared_ptr<random::Shared> h = track_();
  if (!h || sameOwner(stale_, h)) return nullptr;
  return h;
}

void Service::sync() {
  std::shared_ptr<random::Shared> h = holder();
  if (h != last_ && last_) shared_.State = static_cast<std::uint32_t>(last_->RandomState());
  last_ = std::move(h);
}

bool Service::Bound() {
  sync();
  return last_ != nullptr;
}

std::uint32_t Service::SharedState() {
  sync();
  return last_ ? static_cast<std::uint32_t>(last_->RandomState()) : shared_.State;
}

std::int32_t Service::sharedDraw() {
  sync();
  return last_ ? last_->OriginalRand() : shared_.Rand();
}

std::int64_t Service::seedFrom(std::uint64_t base, std::string_view name) const {
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  return static_cast<std::int64_t>(Mix(NameHash(name) + base));
}

std::int64_t Service::StreamSeed(std::string_view name) const {
  return seedFrom(session_.Seed, name);
}

std::int64_t Service::ProcessStreamSeed(std::string_view name) const {
  return seedFrom(process_, name);
}

void Service::SetStreamSeed(std::string_view name, std::int64_t seed) {
  if (auto it = overrides_.find(name); it != overrides_.end()) {
    it->second = seed;
  } else {
    overrides_.emplace(std::string(name), seed);
  }
  if (auto it = streams_.find(name); it != streams_.end()) {
    it->second.gen_ = NewGeneral(static_cast<std::uint64_t>(seed));
  }
}

random::Stream& Service::Stream(std::string_view name) {
  if (auto it = streams_.find(name); it != streams_.end()) return it->second;
  General gen = NewGeneral(static_cast<std::uint64_t>(StreamSeed(name)));
  auto [it, added] = streams_.try_emplace(std::string(name), this, std::string(name), gen);
  return it->second;
}

bool Stream::Shared() const {
  return owner_->session_.Mode == ModeOriginal && !Exempt(name_);
}

std::int32_t Stream::Raw() {
  if (Shared()) return owner_->sharedDraw();
  return gen_.Raw();
}

std::int64_t Stream::Intn(std::int64_t n) {
  if (!Shared()) return gen_.Intn(n);
  if (n <= 1) return 0;
  const std::uint32_t r = static_cast<std::uint32_t>(owner_->sharedDraw());
  const auto product = static_cast<std::int32_t>(r * static_cast<std::uint32_t>(n));
  return product / 32768;
}

std::int64_t Stream::Scaled(std::int64_t n) {
  if (n <= 0) return 0;
  if (!Shared()) return gen_.Intn(n);
  const auto r = static_cast<std::uint64_t>(owner_->sharedDraw());
  const auto product = static_cast<std::int64_t>(r * static_cast<std::uint64_t>(n));
  return (product / 32767) % n;
}

Session SessionOf(Service* service) {
  return service ? service->Session() : Session{};
}
Mode ModeOf(const Service* service) {
  return service ? service->Mode() : ModeDefault;
}
bool BoundOf(Service* service) {
  return service && service->Bound();
}

}  // namespace vellmark::random
