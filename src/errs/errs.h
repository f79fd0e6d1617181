// Failures as values: an Error carries a message, optional wrapped causes, an optional kind
// that callers branch on, and an optional typed payload for callers that need its fields.
#pragma once

#include <cerrno>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vellmark::errs {

// A kind is a sentinel failure: callers test for it by identity with is(), never by text.
// Its text is the message of the sentinel itself.
struct Kind {
  std::string_view text;
};

// The standard kinds, with the texts the program prints for them.
inline constexpr Kind ErrNotExist{"file does not exist"};
inline constexpr Kind ErrExist{"file already exists"};
inline constexpr Kind ErrInvalid{"invalid argument"};
inline constexpr Kind ErrPermission{"permission denied"};
inline constexpr Kind ErrClosed{"file already closed"};
inline constexpr Kind ErrEOF{"EOF"};
inline constexpr Kind ErrUnexpectedEOF{"unexpected EOF"};
inline constexpr Kind ErrCancelled{"cancelled"};
inline constexpr Kind ErrUnsupported{"unsupported"};

class Error {
 public:
  // A plain failure with a message.
  explicit Error(std::string message);
  // The sentinel failure of a kind: its message is the kind's text.
  Error(const Kind& kind);  // NOLINT(google-explicit-constructor): sentinels read as values
  // A failure with its own message that reports itself as `kind`.
  Error(std::string message, const Kind& kind);

  const std::string& message() const { return node_->message; }
  // The kind of this failure itself (not of its causes), or null.
  const Kind* kind() const { return node_->kind; }
  // The wrapped causes: one for a wrapped failure, several for a joined one.
  const std::vector<Error>& causes() const { return node_->causes; }

  // Returns a copy with `cause` recorded as wrapped (the message is unchanged).
  Error withCause(Error cause) const;

  // Attaches a typed payload. `as<T>()` finds it on this failure or any wrapped cause.
  template <class T>
  Error withPayload(T value) const {
    auto n = std::make_shared<Node>(*node_);
    n->payload = std::make_shared<const T>(std::move(value));
    n->payload_type = &typeid(T);
    return Error(std::move(n));
  }

  template <class T>
  const T* as() const {
    if (node_->payload_type != nullptr && *node_->payload_type == typeid(T)) {
      return static_cast<const T*>(node_->payload.get());
    }
    for (const Error& c : node_->causes) {
      if (const T* p = c.as<T>()) return p;
    }
    return nullptr;
  }

 private:
  struct Node {
    std::string message;
    const Kind* kind = nullptr;
    std::vector<Error> causes;
    std::shared_ptr<const void> payload;
    const std::type_info* payload_type = nullptr;
  };
  explicit Error(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// True when `err` or any failure it wraps is `kind`.
bool is(const Error& err, const Kind& kind);

// "context: cause", with the cause still testable.
Error wrap(Error cause, std::string_view context);

// A failure whose message is `message` and that wraps `cause` (the %w of a formatted text).
Error wrapping(std::string message, Error cause);

// Several failures as one: messages separated by a line feed; each stays testable.
Error join(std::vector<Error> errs);

// A failure about a file: "<op> <path>: <cause>", with the PathError payload.
struct PathError {
  std::string op;
  std::string path;
};
Error pathError(std::string op, std::string path, Error cause);

// The host's failure for an errno value, worded as the host words it (lower case) and carrying
// the matching standard kind (ENOENT is ErrNotExist, EEXIST ErrExist, EACCES and EPERM
// ErrPermission, EINVAL ErrInvalid).
Error fromErrno(int code);
// pathError(op, path, fromErrno(errno)).
Error sysError(std::string op, std::string path, int code = errno);

// The errno a host failure came from, or 0.
int errnoOf(const Error& err);

inline std::unexpected<Error> fail(Error err) {
  return std::unexpected<Error>(std::move(err));
}
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

}  // namespace vellmark::errs

namespace vellmark {
using errs::Error;
using errs::Result;
using errs::Status;
}  // namespace vellmark

// Propagation without compiler extensions: VM_TRY(lhs, expr) evaluates a Result; on failure it
// returns the failure from the enclosing function (which must return a Result or Status),
// otherwise it assigns or declares `lhs` with the value: `VM_TRY(auto size, readSize(r));`.
// It expands to several statements, so it stands alone, never as the body of an unbraced if.
#define VM_TRY(lhs, ...) VM_DETAIL_TRY_WITH(VM_DETAIL_TRY_NAME(__COUNTER__), lhs, __VA_ARGS__)
#define VM_DETAIL_TRY_CONCAT(a, b) a##b
#define VM_DETAIL_TRY_NAME(n) VM_DETAIL_TRY_CONCAT(vm_try_result_, n)
#define VM_DETAIL_TRY_WITH(tmp, lhs, ...)                   \
  auto tmp = (__VA_ARGS__);                                 \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  lhs = std::move(*tmp)

#define VM_CHECK(expr)                                                                  \
  do {                                                                                  \
    auto vm_check_result_ = (expr);                                                     \
    if (!vm_check_result_) return std::unexpected(std::move(vm_check_result_).error()); \
  } while (0)
