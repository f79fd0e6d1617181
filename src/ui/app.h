// The application object that the game loop runs, as the start-up sequence configures it.
// The user interface is not built yet: App is the interface the start-up sequence relies on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"

namespace vellmark::ui {

inline constexpr errs::Kind ErrNotBuilt{"the game window is not available yet"};

// Character generation as the front end sets it up.
struct ChargenChoice {
  std::string Name;
};
struct ChargenStat {
  std::string Name;
  std::int64_t Floor = 0;
  std::int64_t Ceiling = 0;
  std::int64_t Start = 0;
};
struct ChargenSetup {
  std::string Title;
  std::string Name;
  std::vector<ChargenChoice> Choices;
  std::vector<ChargenStat> Stats;
  std::int64_t Cost = 0;
  std::int64_t Budget = 0;
};

// A character-generation model, and what runs when its hero is confirmed.
struct Chargen;
struct GameBegin;
using ChargenPtr = std::shared_ptr<Chargen>;
using BeginPtr = std::shared_ptr<const GameBegin>;

// A fresh character-generation model over the set-up.
ChargenPtr NewChargen(const ChargenSetup& setup);

// The entry of New Game into character generation: a fresh model and the continuation.
using NewGameChargen = std::function<std::pair<ChargenPtr, BeginPtr>()>;

// A screen a mod adds to the menus.
struct ModScreen;
// The stored-character operations the front end hands the flow.
struct CharacterFiles;

// The cubic filter with which the native canvas is scaled to the window.
struct WindowKernel {
  double B = 0;
  double C = 0.5;
};

// Hands the window its icon images.
void SetWindowIcon(const std::vector<image::NRGBA>& icons);

// The application object the game loop runs; built by the front-end controller.
class App {
 public:
  virtual ~App() = default;

  virtual void SetMenuLabel(std::string label) = 0;
  virtual void SetWindowed(bool windowed) = 0;
  virtual void SetCursorInWindow(bool confine) = 0;
  virtual Status SetModScreens(const std::vector<std::shared_ptr<const ModScreen>>& screens) = 0;
  virtual void SetCharacterFiles(std::shared_ptr<const CharacterFiles> files) = 0;
  // Nothing clears the direct New Game entry, so that New Game opens the map picker.
  virtual void SetNewGameDirect(std::nullptr_t) = 0;
  virtual void SetNewGameChargen(NewGameChargen entry) = 0;
  virtual Status OpenChargen(ChargenPtr model, BeginPtr begin) = 0;
  virtual void AcceptChargenHero(bool female, bool mage) = 0;
  virtual void FlushBackground() = 0;
  virtual void StopAudio() = 0;
  // Runs the game loop in a window until it is closed.
  virtual Status Run() = 0;
};

// The game loop with the application object: Run of App.
Status RunGame(App& app);

}  // namespace vellmark::ui
