#include "mix/vector.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "common/wipe.h"
#include "mix/vector_group.h"

namespace mites {

namespace {

std::atomic<VectorSet> vector_cap{VectorSet::avx512};

// The vector units are x86-64's; every other processor runs dofeistel.
VectorSet detect_vector() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return VectorSet::avx512;
  if (__builtin_cpu_supports("avx2")) return VectorSet::avx2;
#endif
  return VectorSet::scalar;
}

// The largest work block the lanes take: larger ones (keys of thousands of
// bytes) would not stay in the cache and are rare; dofeistel runs them.
constexpr std::int32_t longest_work = 4096;

// Scratch words for one group, aligned for the widest loads, wiped on release
// since they hold the key and the mixed halves.
class GroupWords {
 public:
  explicit GroupWords(std::size_t count)
      : count_(count), words_(static_cast<std::uint32_t*>(::operator new(count * 4, alignment))) {}
  ~GroupWords() {
    secure_wipe(words_, count_ * 4);
    ::operator delete(words_, alignment);
  }
  GroupWords(const GroupWords&) = delete;
  GroupWords& operator=(const GroupWords&) = delete;
  std::uint32_t* data() { return words_; }

 private:
  static constexpr std::align_val_t alignment{64};
  std::size_t count_;
  std::uint32_t* words_;
};

using GroupsFunction = std::size_t (*)(const detail::VectorJob&, const byte*, byte*, std::size_t,
                                       std::uint32_t*);

// The job for these arguments, or none when the lanes leave them to dofeistel.
bool vector_job(std::int32_t size, std::int32_t klen, const byte* kraw, int rounds, std::int32_t count,
              std::int32_t slen, const byte* skey, detail::VectorJob& job) {
  const auto signed_rounds = static_cast<std::int8_t>(rounds);
  if (size < 2 || size % 2 != 0 || klen < 0 || slen < 0 || count < 1 || signed_rounds == 0) return false;
  if (klen > 0 && kraw == nullptr) return false;
  const std::int32_t half = size / 2;
  if (klen > longest_work - half) return false;
  const std::int32_t work = std::max(20, half + klen);
  job = detail::VectorJob{static_cast<std::uint32_t>(half),
                        static_cast<std::uint32_t>(work),
                        static_cast<std::uint32_t>(klen),
                        skey != nullptr ? static_cast<std::uint32_t>(slen) : 0u,
                        kraw,
                        skey,
                        signed_rounds,
                        count};
  return true;
}

}  // namespace

VectorSet vector_available() {
  static const VectorSet available = detect_vector();
  return available;
}

VectorSet limit_vector(VectorSet cap) { return vector_cap.exchange(cap); }

VectorSet vector_in_use() { return std::min(vector_cap.load(), vector_available()); }

std::size_t vector_width(VectorSet lanes) {
  switch (lanes) {
    case VectorSet::avx512:
      return detail::avx512_width;
    case VectorSet::avx2:
      return detail::avx2_width;
    case VectorSet::scalar:
      break;
  }
  return 1;
}

std::size_t feistel_vector(std::int32_t size, std::int32_t klen, const byte* in, byte* out,
                          std::size_t blocks, const byte* kraw, int rounds, std::int32_t count,
                          std::int32_t slen, const byte* skey) {
  const VectorSet lanes = vector_in_use();
  const std::size_t width = vector_width(lanes);
  detail::VectorJob job{};
  if (lanes == VectorSet::scalar || blocks < width ||
      !vector_job(size, klen, kraw, rounds, count, slen, skey, job))
    return 0;
#if defined(__x86_64__)
  const bool avx512 = lanes == VectorSet::avx512;
  const GroupsFunction groups = avx512 ? detail::feistel_groups_avx512 : detail::feistel_groups_avx2;
  GroupWords words(detail::vector_group_words(job, avx512 ? detail::avx512_widest : detail::avx2_widest));
  return groups(job, in, out, blocks, words.data());
#else
  static_cast<void>(in);
  static_cast<void>(out);
  return 0;  // not reached: vector_available() is scalar here
#endif
}

}  // namespace mites
