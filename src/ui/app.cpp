#include "ui/app.h"

namespace vellmark::ui {

// Character generation and the window wait for the user interface.
ChargenPtr NewChargen(const ChargenSetup&) {
  return nullptr;
}
void SetWindowIcon(const std::vector<image::NRGBA>&) {}

Status RunGame(App& app) {
  return app.Run();
}

}  // namespace vellmark::ui
