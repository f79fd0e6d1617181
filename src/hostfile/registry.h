// The process-wide registry of temporaries that running transactions own, and the sweep that
// removes leftovers of interrupted writes from a folder. Private to the package.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "hostfile/commit.h"
#include "platform/files.h"

namespace vellmark::hostfile::detail {

// Everything here is guarded by this one mutex.
std::mutex& registryMutex();

// Registers a temporary of a running transaction; returns its number. Caller holds the mutex.
std::uint64_t registerActive(const platform::FileIdentity& dir, const std::string& name);
// Drops registrations. Caller holds the mutex.
void dropActive(const std::vector<std::uint64_t>& ids);
// Keeps a file out of every later sweep for the life of the process: a backup whose restore
// failed may be the only copy of the old content. Caller holds the mutex.
void keepForever(const platform::FileIdentity& dir, const std::string& name);

// Removes from `dir` every file that `recover` claims and that no running transaction of this
// process owns (and that is not kept). Caller holds the mutex.
Status sweepLocked(const std::string& dir, const platform::FileIdentity& dir_id,
                   const std::function<bool(const std::string&)>& recover, Ops& ops);

}  // namespace vellmark::hostfile::detail
