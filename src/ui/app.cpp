#include "ui/app.h"

#include <mutex>

namespace vellmark::ui {
namespace {

std::mutex kernel_mutex;
WindowKernel kernel;

}  // namespace

void SetWindowKernel(double b, double c) {
  std::lock_guard<std::mutex> lock(kernel_mutex);
  kernel = WindowKernel{b, c};
}

WindowKernel CurrentWindowKernel() {
  std::lock_guard<std::mutex> lock(kernel_mutex);
  return kernel;
}

// Character generation and the window wait for the user interface.
ChargenPtr NewChargen(const ChargenSetup&) {
  return nullptr;
}
void SetWindowIcon(const std::vector<image::NRGBA>&) {}

Status RunGame(App& app) {
  return app.Run();
}

}  // namespace vellmark::ui
