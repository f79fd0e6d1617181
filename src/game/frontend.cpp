#include "game/frontend.h"

namespace vellmark::game {

// The controller and the mods in the running game wait for their subsystems.

Result<std::unique_ptr<FrontEnd>> NewModFrontEnd(const LaunchConfig&, ModDataReport*) {
  return errs::fail(Error(ErrFrontEndNotBuilt));
}

Result<std::string> PackMod(const std::string&, const std::string&, bool,
                            const std::vector<std::string>&) {
  return errs::fail(Error(ErrPackNotBuilt));
}

Result<std::vector<std::shared_ptr<const ui::ModScreen>>> ModScreens(
    const std::shared_ptr<const mod::Data>& data, const std::shared_ptr<const mod::Rules>&) {
  // Without mods there are no screens to install.
  if (!data) return std::vector<std::shared_ptr<const ui::ModScreen>>{};
  return errs::fail(Error(mod::ErrModsNotBuilt));
}

std::vector<std::string> ModCheckLines(const std::vector<mod::Entry>&,
                                       const std::vector<std::string>&) {
  return {};
}

}  // namespace vellmark::game
