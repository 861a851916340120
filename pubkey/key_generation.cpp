#include "pubkey/key_generation.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/random.h"
#include "common/wipe.h"
#include "common/worker_pool.h"
#include "longnum/numtheory.h"

namespace mites {

namespace {

void set_bit(SecretBytes& bytes, std::uint32_t bit) {
  bytes[bit / 8] = static_cast<std::uint8_t>(bytes[bit / 8] | (1u << (bit % 8)));
}

// A candidate of exactly bits bits: random, the two top bits and the lowest set.
bool draw_candidate(longnumber& candidate, std::uint32_t bits) {
  const std::uint32_t bytes = (bits + 7) / 8;
  SecretBytes draw(bytes);
  if (!os_random_bytes(draw.data(), draw.size())) return false;
  const std::uint32_t top_bits = bits - 8 * (bytes - 1);
  draw[bytes - 1] = static_cast<std::uint8_t>(draw[bytes - 1] & ((1u << top_bits) - 1));
  set_bit(draw, bits - 1);
  set_bit(draw, bits - 2);
  set_bit(draw, 0);
  candidate.frombytes(draw.data(), static_cast<std::int32_t>(bytes));
  // Room above the value for the arithmetic that works in place.
  candidate.resize(bytes + 1, false);
  candidate.countlen(true);
  return true;
}

// ---- the sieve ----------------------------------------------------------------------

// The odd primes a candidate is sieved by, smallest first, in groups whose
// product stays below 2^32: the candidate is reduced once per group, and the
// remainder then by each prime of the group.
struct SievePrimes {
  struct Group {
    std::uint32_t product = 0;
    std::size_t first = 0, last = 0;  // primes[first] .. primes[last - 1]
  };
  std::vector<std::uint32_t> primes;
  std::vector<Group> groups;
};

constexpr std::size_t most_sieve_primes = 4096;

const SievePrimes& sieve_primes() {
  static const SievePrimes table = [] {
    SievePrimes made;
    constexpr std::uint32_t limit = 40000;  // 4202 odd primes lie below
    std::vector<bool> composite(limit, false);
    for (std::uint32_t i = 3; i < limit && made.primes.size() < most_sieve_primes; i += 2) {
      if (composite[i]) continue;
      made.primes.push_back(i);
      for (std::uint32_t m = i * i; m < limit; m += 2 * i) composite[m] = true;
    }
    std::uint64_t product = 1;
    std::size_t first = 0;
    for (std::size_t i = 0; i < made.primes.size(); ++i) {
      if (product * made.primes[i] > UINT32_MAX) {
        made.groups.push_back({static_cast<std::uint32_t>(product), first, i});
        product = 1;
        first = i;
      }
      product *= made.primes[i];
    }
    made.groups.push_back({static_cast<std::uint32_t>(product), first, made.primes.size()});
    return made;
  }();
  return table;
}

// How many sieve primes pay for a candidate of bits bits: a round of the
// probable-prime test grows with the cube of the size, the sieve only
// linearly (and most candidates leave it at one of the first groups), so
// large candidates are sieved further.
std::size_t sieve_primes_for(std::uint32_t bits) { return std::clamp<std::size_t>(bits / 2, 128, most_sieve_primes); }

// Whether one of the sieve primes below the candidate divides it (so that it
// is composite); the candidate has bits bits and is counted.
bool has_small_factor(const longnumber& candidate, std::uint32_t bits) {
  const SievePrimes& table = sieve_primes();
  const std::size_t wanted = sieve_primes_for(bits);
  // The candidate is at least 2^(bits - 1): a sieve prime from there on could be the candidate itself.
  const std::uint64_t least = std::uint64_t{1} << std::min<std::uint32_t>(bits - 1, 63);
  for (const SievePrimes::Group& group : table.groups) {
    if (group.first >= wanted) break;
    const std::uint32_t rest = smallrem(candidate, group.product);
    for (std::size_t i = group.first; i < group.last && i < wanted; ++i) {
      if (table.primes[i] >= least) return false;
      if (rest % table.primes[i] == 0) return true;
    }
  }
  return false;
}

bool is_one(longnumber& x) {
  longnumber one;
  one.setint(1);
  return x.compnum(one) == 0;
}

// Whether e has an inverse modulo p - 1.
bool coprime_to_predecessor(longnumber& p, longnumber& e) {
  longnumber predecessor, divisor;
  predecessor.copynum(p);
  predecessor.decnum();
  predecessor.countlen(true);
  gcdnum(e, predecessor, divisor);
  divisor.countlen(true);
  return is_one(divisor);
}

// ---- the search ---------------------------------------------------------------------

enum class Search { found, stopped, no_random };

// p := the first random candidate of bits bits (see draw_candidate) without a
// small factor, with gcd(e, p - 1) = 1 and passing rounds rounds of the
// probable-prime test. Gives up once stop is set (when given); tested (when
// given) counts the candidates that reach the probable-prime test.
Search search_prime(longnumber& p, std::uint32_t bits, longnumber& e, int rounds, const std::atomic<bool>* stop,
                    std::atomic<std::uint64_t>* tested) {
  longnumber candidate;
  for (;;) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return Search::stopped;
    if (!draw_candidate(candidate, bits)) return Search::no_random;
    if (has_small_factor(candidate, bits) || !coprime_to_predecessor(candidate, e)) continue;
    if (tested != nullptr) tested->fetch_add(1, std::memory_order_relaxed);
    switch (isprime_os(candidate, rounds, stop)) {
      case PrimeVerdict::probable_prime:
        p.copynum(candidate);
        return Search::found;
      case PrimeVerdict::composite:
        break;
      case PrimeVerdict::stopped:
        return Search::stopped;
      case PrimeVerdict::no_random:
        return Search::no_random;
    }
  }
}

// The rounds of the probable-prime test after the first, which the threads
// share out for a candidate that passed its first.
constexpr int shared_rounds = prime_test_rounds - 1;
static_assert(shared_rounds >= 1);

// A candidate that passed its first round, while its other rounds are run.
struct Confirmation {
  explicit Confirmation(const longnumber& candidate) { value.copynum(candidate); }
  longnumber value;                // only read while the rounds are run
  std::atomic<int> handed_out{0};  // rounds taken by a thread so far
  std::atomic<int> passed{0};      // rounds passed so far
  std::atomic<bool> failed{false};
};

// Two different primes for a key set, searched on several threads at once.
class PrimeHunt {
 public:
  PrimeHunt(std::uint32_t bits, const longnumber& e) : bits_(bits), e_(e) {}

  // p, q := the first two different primes the threads find; false when the
  // operating system gave no random bytes.
  bool run(longnumber& p, longnumber& q, std::size_t threads, const KeyProgressFn& progress) {
    std::vector<std::thread> workers = start_threads_without_signals(threads, [this] { search(); });
    if (workers.empty()) {
      search();
    } else {
      // The workers must be stopped and joined however this thread leaves.
      struct Joiner {
        PrimeHunt& hunt;
        std::vector<std::thread>& workers;
        ~Joiner() {
          hunt.finish();
          for (std::thread& worker : workers) worker.join();
        }
      } joiner{*this, workers};
      wait(progress);
    }
    std::unique_lock lock(mutex_);
    if (error_) std::rethrow_exception(error_);
    if (found_ < 2) return false;
    lock.unlock();
    if (progress) progress(tested_.load());
    return p.copynum(primes_[0]) && q.copynum(primes_[1]);
  }

 private:
  void wait(const KeyProgressFn& progress) {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
      if (!progress) continue;
      lock.unlock();
      progress(tested_.load(std::memory_order_relaxed));
      lock.lock();
    }
  }

  // Ends the hunt: every search stops before its next candidate or round.
  void finish() {
    std::lock_guard lock(mutex_);
    finish_locked();
  }

  void finish_locked() {
    done_ = true;
    stop_ = true;
    changed_.notify_all();
  }

  // One thread's work until the hunt is done: it helps with the rounds of the
  // candidate that waits for them, if any, else it searches for a candidate
  // that passes a first round and then has the other threads help with its
  // rounds (or runs them alone while another candidate has their help).
  void search() {
    try {
      longnumber e, candidate;
      {
        // The gcd with e counts e's length: a copy of its own for each thread.
        std::lock_guard lock(mutex_);
        e.copynum(e_);
      }
      for (;;) {
        std::shared_ptr<Confirmation> job;
        {
          std::lock_guard lock(mutex_);
          if (done_) return;
          if (pending_ && pending_->handed_out.load() < shared_rounds) job = pending_;
        }
        if (!job) {
          const Search result = search_prime(candidate, bits_, e, 1, &stop_, &tested_);
          if (result == Search::stopped) return;
          if (result == Search::no_random) {
            finish();
            return;
          }
          job = std::make_shared<Confirmation>(candidate);
          std::lock_guard lock(mutex_);
          if (!pending_) pending_ = job;
        }
        if (!confirm(job)) return;
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      finish_locked();
    }
  }

  // Runs rounds of job until none is left to take or one fails; the thread
  // that runs the last passing round takes the prime. False when the hunt
  // ends meanwhile.
  bool confirm(const std::shared_ptr<Confirmation>& job) {
    longnumber x;
    x.copynum(job->value);
    for (;;) {
      if (job->handed_out.fetch_add(1) >= shared_rounds || job->failed.load()) return true;
      const PrimeVerdict verdict = isprime_os(x, 1, &stop_);
      if (verdict == PrimeVerdict::stopped) return false;
      if (verdict == PrimeVerdict::no_random) {
        finish();
        return false;
      }
      std::lock_guard lock(mutex_);
      if (verdict == PrimeVerdict::composite) {
        job->failed = true;
        if (pending_ == job) pending_.reset();
        return true;
      }
      if (job->passed.fetch_add(1) + 1 < shared_rounds) continue;
      if (pending_ == job) pending_.reset();
      // Another thread may have found the second prime while this round ran.
      if (done_) return false;
      if (found_ == 0 || x.compnum(primes_[0]) != 0) primes_[found_++].copynum(x);
      if (found_ == 2) finish_locked();
      return found_ < 2;
    }
  }

  const std::uint32_t bits_;
  const longnumber& e_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> tested_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  std::shared_ptr<Confirmation> pending_;  // the candidate whose rounds the threads share
  longnumber primes_[2];
  int found_ = 0;
  bool done_ = false;
  std::exception_ptr error_;
};

}  // namespace

bool valid_key_bits(std::uint32_t bits) {
  return bits % 2 == 0 && bits >= smallest_key_bits && bits <= largest_key_bits;
}

bool random_prime(longnumber& p, std::uint32_t bits, longnumber& e) {
  if (bits < 8) return false;
  longnumber prime;
  if (search_prime(prime, bits, e, prime_test_rounds, nullptr, nullptr) != Search::found) return false;
  return p.copynum(prime);
}

std::optional<keyset> make_keyset(const std::string& id, const std::string& name, std::uint32_t bits,
                                  const KeyProgressFn& progress) {
  if (!valid_key_bits(bits)) return std::nullopt;
  longnumber e, p, q;
  e.setint(public_exponent);
  PrimeHunt hunt(bits / 2, e);
  if (!hunt.run(p, q, WorkerPool::default_threads(), progress)) return std::nullopt;

  // d := e^-1 modulo (p - 1)(q - 1); e is coprime to both factors.
  longnumber phi, q_less_one, d;
  phi.copynum(p);
  phi.decnum();
  q_less_one.copynum(q);
  q_less_one.decnum();
  phi.squeezemul(q_less_one);
  phi.countlen(true);
  invmod(e, d, phi);
  keyset key(id, name, 0, e, p, q, d);
  if (key.state != key_state::tested_by_primes) return std::nullopt;
  return key;
}

}  // namespace mites
