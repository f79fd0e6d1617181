// The script's records in the world's byte form: checks (81 bytes), instants (72) and triggers
// (60), and the sections that carry the extended program and the script state.
#pragma once

#include <cstdint>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/script.h"

namespace vellmark::sim {

inline constexpr std::size_t kScriptCheckRecord = 81;
inline constexpr std::size_t kScriptInstantRecord = 72;
inline constexpr std::size_t kScriptTriggerRecord = 60;
inline constexpr std::size_t kScriptSectionHead = 1421;

struct ScriptRecords {
  std::vector<ScriptCheck> checks;
  std::vector<ScriptInstant> instants;
  std::vector<ScriptTrigger> triggers;
};

// Writes the records at `pos` of a buffer sized for them; returns the position after them.
std::size_t putScriptRecords(Bytes& b, std::size_t pos, const std::vector<ScriptCheck>& checks,
                             const std::vector<ScriptInstant>& instants,
                             const std::vector<ScriptTrigger>& triggers);
// Reads c checks, d instants and t triggers from the start of `b`, which holds at least them.
Result<ScriptRecords> readScriptRecords(ByteSpan b, std::size_t c, std::size_t d, std::size_t t);

// The core form's script section.
struct ScriptBlock {
  std::array<std::int32_t, kRegisters> registers{};
  std::array<std::uint8_t, kLatches> latches{};
  std::uint32_t won = 0;
  std::uint32_t lost = 0;
  std::uint8_t outcome = 0;
  ScriptRef script;
};
// The length of the world's core script section.
std::size_t scriptSectionLen(const World& w);
// Writes the section into space the core form reserved (zeros); returns the position after it.
std::size_t encodeScript(const World& w, Bytes& b, std::size_t pos);
// Reads the section, which must fill `b` exactly; the program is compiled as a first-game
// program with `register_cap` registers (0: the dialect's own).
Result<ScriptBlock> decodeScript(ByteSpan b, std::int64_t register_cap);

// The enveloped sections: each appender returns the form unchanged when the world holds none of
// the section's state; each reader is the section table's decoder of its version.
Result<Bytes> appendScriptSlots(const World& w, Bytes form);
Status unmarshalScriptSlots(World& w, ByteSpan form, bool proven);
Result<Bytes> appendExtendedScript(const World& w, Bytes form);
Status unmarshalExtendedScript(World& w, ByteSpan form, bool proven);
Result<Bytes> appendWideRegisters(const World& w, Bytes form);
Status unmarshalWideRegisters(World& w, ByteSpan form, bool proven);
Result<Bytes> appendScriptGlobals(const World& w, Bytes form);
Status unmarshalScriptGlobals(World& w, ByteSpan form, bool proven);
// The writer's check of the extended program.
std::optional<Error> scriptFormFault(const World& w);

}  // namespace vellmark::sim
