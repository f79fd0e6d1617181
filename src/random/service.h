// The session's random service: the session seed and mode, the named streams seeded from
// them, and the shared generator that, in the original mode, streams and the running mission
// draw from in one global sequence as the installed game does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "random/generators.h"

namespace vellmark::random {

// 0: each stream has its own generator. 1 (original): streams but the exempt ones share the
// game's generator with the running mission.
using Mode = std::uint8_t;
inline constexpr Mode ModeDefault = 0;
inline constexpr Mode ModeOriginal = 1;

// What a save carries.
struct Session {
  std::uint64_t Seed = 0;
  random::Mode Mode = 0;
  std::uint32_t Shared = 0;   // the shared generator's state
  std::uint32_t Reseeds = 0;  // reseeds of the shared generator made in this session
  bool operator==(const Session&) const = default;
};

// The launch settings from the command line.
struct Launch {
  std::uint64_t Seed = 0;  // -seed
  bool Fixed = false;      // a seed was given
  random::Mode Mode = 0;   // 1 with -original-random
  std::string Generator;   // the edition's original generator: "msvc" or ""
  bool operator==(const Launch&) const = default;
};

// A holder of the shared generator: the running mission's world in the original mode.
class Shared {
 public:
  virtual ~Shared() = default;
  // Advances the holder's generator by the game's recurrence; 0..32767.
  virtual std::int32_t OriginalRand() = 0;
  // The holder's generator state (the service keeps the low 32 bits).
  virtual std::uint64_t RandomState() = 0;
};

// The three streams that never draw from the shared generator.
bool Exempt(std::string_view name);

class Service;

// A named stream. Consumers keep a reference; it lives as long as its service.
class Stream {
 public:
  Stream(Service* owner, std::string name, General gen)
      : owner_(owner), name_(std::move(name)), gen_(gen) {}

  // 0..32767.
  std::int32_t Raw();
  // 0..n-1.
  std::int64_t Intn(std::int64_t n);
  // 0..n-1; in the original mode ((r * n) / 32767) mod n, so r = 32767 gives 0.
  std::int64_t Scaled(std::int64_t n);
  // True when this stream draws from the shared generator now.
  bool Shared() const;
  const std::string& name() const { return name_; }

 private:
  friend class Service;
  Service* owner_;
  std::string name_;
  General gen_;
};

class Service {
 public:
  Service() = default;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Stores the launch settings and begins the process session. True when the original mode
  // was asked for and the game has no generator for it (the default mode runs instead).
  bool SetLaunch(const Launch& launch, std::uint64_t process_seed);
  const Launch& LaunchSettings() const { return launch_; }

  // The session for a new game (seed: the caller's clock seed) and for a loaded save.
  random::Session Fresh(std::uint64_t seed);
  random::Session Loaded(const random::Session& saved);

  void Prepare(const random::Session& s) { pending_ = s; }
  // The pending session, else the current one with its shared state brought up to date.
  random::Session Prepared();
  void Commit();
  void Cancel() { pending_.reset(); }
  // The mission-load reseeds, on the pending session if there is one, else the current one;
  // returns the new shared state for the new mission's world.
  std::uint32_t MissionStart();
  void Begin(const random::Session& s);

  // The current session with its shared state brought up to date.
  random::Session Session();
  random::Mode Mode() const { return session_.Mode; }

  // Installs the callback that answers the current holder of the shared generator, or null.
  void Track(std::function<std::shared_ptr<random::Shared>()> f) { track_ = std::move(f); }
  bool Bound();
  std::uint32_t SharedState();

  // The stream of a name, made on first use.
  random::Stream& Stream(std::string_view name);
  std::int64_t StreamSeed(std::string_view name) const;
  // As StreamSeed, from the process seed: unchanged when a new session begins.
  std::int64_t ProcessStreamSeed(std::string_view name) const;
  void SetStreamSeed(std::string_view name, std::int64_t seed);

 private:
  friend class random::Stream;
  std::shared_ptr<random::Shared> holder() const;
  void sync();
  std::int32_t sharedDraw();
  std::int64_t seedFrom(std::uint64_t base, std::string_view name) const;

  random::Session session_;
  MSVC shared_;
  std::function<std::shared_ptr<random::Shared>()> track_;
  // Kept alive until its state has been taken back.
  std::shared_ptr<random::Shared> last_;
  // Compared by identity only.
  std::weak_ptr<random::Shared> stale_;
  std::map<std::string, random::Stream, std::less<>> streams_;
  std::map<std::string, std::int64_t, std::less<>> overrides_;
  Launch launch_;
  bool configured_ = false;
  std::optional<random::Session> pending_;
  std::uint64_t process_ = 0;
};

// Session, mode and binding of a service that may be absent.
Session SessionOf(Service* service);
Mode ModeOf(const Service* service);
bool BoundOf(Service* service);

}  // namespace vellmark::random
