#include "pubkey/signature.h"

#include "common/files.h"
#include "common/news.h"
#include "common/translate.h"

namespace mites {

bool savesig(const std::string& path, const longnumber& value) {
  AtomicOutput output;
  if (!output.open(path)) {
    shownews(tr("sig_text \n not opened error"));
    return false;
  }
  // todecimal trims its record: work on a copy, the caller's value is only read.
  longnumber number;
  number.copynum(value);
  std::string digits;
  if (!number.todecimal(digits)) return false;
  const std::string text = tr("rsg: ") + digits;
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    shownews(tr("sig_text \n not written error"));
    return false;
  }
  return true;
}

}  // namespace mites
