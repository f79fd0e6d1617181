#pragma once

// Taking a byte form's outermost section apart and closing it again, for tests that hand the
// section readers payloads of their own.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"

namespace vellmark::sim::simtest {

// The form beneath the outermost section, with its own version byte back, and the section's
// payload.
struct Section {
  Bytes inner;
  Bytes payload;
};

inline Section splitSection(const Bytes& form, std::uint8_t version) {
  const Opened o = readWrapper(form, version);
  EXPECT_TRUE(o.ok) << "no section " << int(version);
  if (!o.ok) return {};
  Section s{Bytes(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart)),
            Bytes(form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart),
                  form.begin() + static_cast<std::ptrdiff_t>(o.payloadEnd))};
  s.inner[0] = o.inner;
  return s;
}

// The form with the sections around section `version` peeled off.
inline Bytes peelTo(Bytes form, std::uint8_t version) {
  while (!form.empty() && form[0] > version && readWrapper(form, form[0]).ok) {
    form = splitSection(form, form[0]).inner;
  }
  return form;
}

// Whether the form holds section `version` somewhere inside.
inline bool holdsSection(const Bytes& form, std::uint8_t version) {
  const Bytes peeled = peelTo(form, version);
  return !peeled.empty() && peeled[0] == version && readWrapper(peeled, version).ok;
}

// The section `version` somewhere inside the form.
inline Section innerSection(const Bytes& form, std::uint8_t version) {
  return splitSection(peelTo(form, version), version);
}

inline Bytes closeSection(Section s, std::uint8_t version) {
  const std::uint8_t prior = s.inner[0];
  const std::size_t inner_len = s.inner.size();
  s.inner.insert(s.inner.end(), s.payload.begin(), s.payload.end());
  return *endWrapper(std::move(s.inner), prior, inner_len, version);
}

// One edit of a section's payload that its reader must refuse.
struct BadPayload {
  const char* name;
  std::function<void(Bytes&)> edit;
};

// Each edit of the section's payload is refused with `want` by a world `fresh` makes, and that
// world's units stay as they were.
inline void expectPayloadsRefused(const Section& s, std::uint8_t version,
                                  std::span<const BadPayload> bads, const std::string& want,
                                  const std::function<World()>& fresh) {
  for (const BadPayload& b : bads) {
    Section bad = s;
    b.edit(bad.payload);
    World r = fresh();
    const World before = r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, closeSection(bad, version))), want) << b.name;
    EXPECT_EQ(r.entities, before.entities) << b.name;
  }
}

}  // namespace vellmark::sim::simtest
