// The long-number file: the value's bytes, least significant first, and one zero byte.
#include <cstdint>
#include <limits>

#include "common/files.h"
#include "longnum/internal.h"
#include "longnum/longnumber.h"

namespace mites {

using namespace longnum_detail;

// Written through a temporary file beside the target, renamed over it only
// when complete: a failure never leaves a truncated file or destroys the old one.
bool longnumber::writelonufil(const std::string& name) {
  AtomicOutput output;
  const bool opened = output.open(name);
  countlen();
  trimnum();
  if (!opened) {
    shownews(tr("lonufil \n not opened for writing error\n for: ") + name);
    return false;
  }
  if (!output.write(buf, size) || !output.commit()) {
    shownews(tr("lonufil write error\n for: ") + name);
    return false;
  }
  return true;
}

bool longnumber::readlonufil(const std::string& name) {
  InputFile input;
  if (!input.open(name)) {
    shownews(tr("lonufil \n not opened for reading error\n for: ") + name);
    return false;
  }
  const std::optional<std::uint64_t> length = input.size();
  // A file longer than a record can hold is refused rather than cut short.
  if (!length || *length > std::numeric_limits<std::uint32_t>::max()) {
    shownews(tr("lonufil read error\n for: ") + name);
    return false;
  }
  if (*length == 0) {
    // resize refuses size 0 with its warning; nothing is read and the value stays.
    resize(0, false);
    counted = false;
    countlen();
    trimnum();
    return true;
  }
  // Read into a fresh record, so that a failed read leaves this value alone.
  longnumber incoming(1);
  if (!incoming.resize(static_cast<std::uint32_t>(*length), false)) return false;
  const std::size_t got = input.read(incoming.buf, incoming.size);
  if (got < incoming.size || input.failed()) {
    shownews(tr("lonufil read error\n for: ") + name);
    return false;
  }
  swapnum(incoming);
  counted = false;
  countlen();
  trimnum();
  return true;
}

}  // namespace mites
