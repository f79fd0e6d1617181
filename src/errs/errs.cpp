#include "errs/errs.h"

#include <cstring>

namespace vellmark::errs {

namespace {

struct ErrnoPayload {
  int code;
};

}  // namespace

Error::Error(std::string message) : node_(std::make_shared<Node>(Node{std::move(message)})) {}

Error::Error(const Kind& kind)
    : node_(std::make_shared<Node>(Node{std::string(kind.text), &kind})) {}

Error::Error(std::string message, const Kind& kind)
    : node_(std::make_shared<Node>(Node{std::move(message), &kind})) {}

Error Error::withCause(Error cause) const {
  auto n = std::make_shared<Node>(*node_);
  n->causes.push_back(std::move(cause));
  return Error(std::move(n));
}

bool is(const Error& err, const Kind& kind) {
  if (err.kind() == &kind) return true;
  for (const Error& c : err.causes()) {
    if (is(c, kind)) return true;
  }
  return false;
}

Error wrap(Error cause, std::string_view context) {
  std::string msg(context);
  msg += ": ";
  msg += cause.message();
  return Error(std::move(msg)).withCause(std::move(cause));
}

Error wrapping(std::string message, Error cause) {
  return Error(std::move(message)).withCause(std::move(cause));
}

Error join(std::vector<Error> errs) {
  std::string msg;
  for (size_t i = 0; i < errs.size(); ++i) {
    if (i > 0) msg += '\n';
    msg += errs[i].message();
  }
  Error out(std::move(msg));
  for (Error& e : errs) out = out.withCause(std::move(e));
  return out;
}

Error pathError(std::string op, std::string path, Error cause) {
  std::string msg = op + " " + path + ": " + cause.message();
  return Error(std::move(msg))
      .withCause(std::move(cause))
      .withPayload(PathError{std::move(op), std::move(path)});
}

Error fromErrno(int code) {
  // The host's own words, as the C library gives them, with a lower-case first letter.
  std::string text = std::strerror(code);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  const Kind* kind = nullptr;
  switch (code) {
    case ENOENT:
      kind = &ErrNotExist;
      break;
    case EEXIST:
    case ENOTEMPTY:
      kind = &ErrExist;
      break;
    case EACCES:
    case EPERM:
      kind = &ErrPermission;
      break;
    case EINVAL:
      kind = &ErrInvalid;
      break;
    default:
      break;
  }
  Error e = kind ? Error(std::move(text), *kind) : Error(std::move(text));
  return e.withPayload(ErrnoPayload{code});
}

Error sysError(std::string op, std::string path, int code) {
  return pathError(std::move(op), std::move(path), fromErrno(code));
}

int errnoOf(const Error& err) {
  const ErrnoPayload* p = err.as<ErrnoPayload>();
  return p ? p->code : 0;
}

}  // namespace vellmark::errs
