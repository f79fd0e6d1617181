// Working copies for changes that must commit whole: the copy owns every part such a change may
// touch, and a damage observation of its own so a dropped copy reports nothing.
#include "sim/source.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

SourceMutation::SourceMutation(const World& w, std::size_t) : copy_(std::make_unique<World>(w)) {
  // A sack's list of codes follows its item instances.
  for (Sack& s : copy_->sacks) {
    s.Items.clear();
    for (const ItemInstance& item : s.ItemInstances) s.Items.push_back(item.Code);
  }
  origin_ = w.damageObservation;
  if (origin_ != nullptr) {
    observed_ = std::make_unique<DamageObservation>(*origin_);
    copy_->damageObservation = observed_.get();
  }
}

SourceMutation::~SourceMutation() = default;

void SourceMutation::commit(World& w) {
  if (origin_ != nullptr) origin_->events = std::move(observed_->events);
  copy_->damageObservation = origin_;
  w = std::move(*copy_);
}

SourceMutation sourceMutationCopy(const World& w, std::size_t row) {
  return SourceMutation(w, row);
}

}  // namespace vellmark::sim
