// Every file the program writes to the host goes through one transaction: the new content of
// each file is staged in a temporary beside its target, then all files are published under
// their final names (never replacing a file unless asked), and a failure rolls back what was
// already published, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "platform/files.h"

namespace vellmark::hostfile {

using Bytes = std::vector<std::uint8_t>;

// Where content is written to.
class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `data` or fails.
  virtual Status Write(std::span<const std::uint8_t> data) = 0;
};

// A freshly created temporary file, open for writing.
class TempFile : public Writer {
 public:
  virtual Status Close() = 0;
  // The path it was created under.
  virtual std::string Name() const = 0;
  virtual Status Sync() = 0;
};

struct PublishResult {
  bool Committed = false;           // the file is now at its final name
  std::optional<Error> CleanupErr;  // a later tidy-up failed; the publication stands
};

// The host operations of a transaction. Tests and callers may supply their own, usually
// wrapping OS.
class Ops {
 public:
  virtual ~Ops() = default;
  // Creates a new file in `dir` named after `pattern`, its last "*" (or its end) replaced by
  // a random part; created exclusively with mode 0600.
  virtual errs::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir,
                                                             const std::string& pattern) = 0;
  // Moves `temp` to `final_path`; never replaces an existing file.
  virtual errs::Result<PublishResult> Publish(const std::string& temp,
                                              const std::string& final_path) = 0;
  // Deletes a file or an empty folder.
  virtual Status Remove(const std::string& path) = 0;
  // Moves `temp` to `final_path`, replacing what is there. Also renames the folders of a
  // folder swap.
  virtual Status Replace(const std::string& temp, const std::string& final_path) = 0;
};

// The operating system's operations.
class OS : public Ops {
 public:
  errs::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir,
                                                     const std::string& pattern) override;
  errs::Result<PublishResult> Publish(const std::string& temp,
                                      const std::string& final_path) override;
  Status Remove(const std::string& path) override;
  Status Replace(const std::string& temp, const std::string& final_path) override;
};

// True when the failure is the host's "already exists" (a name taken by another file).
bool IsCollision(const Error& err);

enum class OverwriteMode : std::uint8_t {
  Never = 0,    // an existing file makes the commit fail
  Replace = 1,  // replace it
  Backup = 2,   // replace it, keeping what the caller saw there to restore on failure
};

enum class StagingMode : std::uint8_t {
  Temp = 0,    // stage in a temporary, then publish
  Direct = 1,  // write straight to the path
};

enum class SeenMode : std::uint8_t {
  NotLooked = 0,
  Absent = 1,
  Present = 2,  // with the content in Prior
};

enum class DirsMode : std::uint8_t {
  None = 0,
  Parents = 1,   // create missing parents of a direct write
  Undoable = 2,  // create each missing folder below Root, removed again on failure
};

enum class Step : std::uint8_t {
  Stage = 0,    // before staging file i
  Publish = 1,  // before publishing file i (and before each claim attempt)
  Restore = 2,  // before restoring deleted file i during roll-back
};

struct File {
  std::string Path;
  Bytes Data;
  std::uint32_t Perm = 0;  // applied to the staged file when non-zero; mode of a direct write
  OverwriteMode Overwrite = OverwriteMode::Never;
  StagingMode Staging = StagingMode::Temp;
  SeenMode Seen = SeenMode::NotLooked;
  Bytes Prior;          // what was seen at Path: the backup of Remove and OverwriteMode::Backup
  bool Remove = false;  // delete Path instead of writing it
  std::string Folder;   // a prepared folder to move into place at Path
  std::string Backup;   // where the old folder goes during the swap
  bool Stale = false;   // remove a leftover folder at Backup first
  std::function<Status(Writer&)> Stream;  // content of an exclusive direct write
  bool Keep = false;  // a direct write's new file stays when the transaction fails
};

// The caller's messages, each a format given the arguments noted; an empty word passes the
// failure through unchanged. "%w" keeps the failure testable.
struct Words {
  std::string Create;           // (failure)
  std::string Write;            // (failure)
  std::string Sync;             // (failure)
  std::string Close;            // (failure)
  std::string Stage;            // (failure)
  std::string StageBackup;      // (failure)
  std::string Publish;          // (path or claimed name, failure)
  std::string NoCommit;         // (path or claimed name)
  std::string NoName;           // plain text
  std::string Cleanup;          // (temporary's base name, failure)
  std::string CloseCleanup;     // (failure)
  std::string Restore;          // (path, backup path, failure)
  std::string RestoreNoCommit;  // plain text
  std::string RestoreFolder;    // (rename failure, backup folder, restore failure)
};

struct Set {
  std::vector<File> Files;  // published in this order
  std::string Dir;          // folder of temporaries; else each target's parent
  std::string Temp;         // temporary name pattern; "*" becomes a random part
  bool Sync = false;        // flush staged files and direct writes before closing
  DirsMode Dirs = DirsMode::None;
  std::uint32_t DirPerm = 0755;
  std::string Root;
  bool MakeRoot = false;
  std::string Discard;  // a folder removed with its contents when the transaction ends
  // Publish every file under a claimed name inside its temporary folder: attempt number ->
  // candidate, or nothing when none are left.
  std::function<std::optional<std::string>(int)> Claim;
  // Whether a file name in Dir is one of this caller's temporaries; enables the sweep of
  // leftovers before each new temporary.
  std::function<bool(const std::string&)> Recover;
  // Identity of Dir (read from Dir when not given).
  std::optional<platform::FileIdentity> DirInfo;
  // Called before each step; a failure stops the transaction.
  std::function<Status(Step, std::size_t)> Check;
  std::shared_ptr<hostfile::Ops> Ops;  // the operating system's when null
  hostfile::Words Words;
};

struct Result {
  int Done = 0;      // files published
  std::string Name;  // the name claimed
};

// Runs the transaction. The result is returned also on failure.
std::pair<Result, Status> Commit(const Set& set);

}  // namespace vellmark::hostfile
