// The result vocabulary: what each accessor gives on a success and on a
// failure, how a failure is passed on and worded, and the guard that keeps
// exceptions inside an engine.
#include "common/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "test_support.h"

namespace mites {
namespace {

// On a success, ok() and the bool conversion agree, the outcome is done, the failure is none, and
// both detail and describe are empty. Comparing with a plain value compares the value held.
TEST(Result, ASuccessHoldsItsValueAndNoCause) {
  Result<std::string> result = std::string("value");
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(static_cast<bool>(result));
  EXPECT_EQ(*result, "value");
  EXPECT_EQ(result->size(), 5u);
  EXPECT_EQ(result.value(), "value");
  EXPECT_EQ(result.outcome(), Outcome::done());
  EXPECT_EQ(result.failure(), Failure::none);
  EXPECT_EQ(result.detail(), "");
  EXPECT_EQ(describe(result), "");
  EXPECT_EQ(result, std::string("value"));
  EXPECT_FALSE(result == std::string("other"));
}

TEST(Result, AFailureHoldsItsCauseAndIsWordedByItsDetailOrByDescribe) {
  struct Case {
    const char* label;
    Failed failed;
    Outcome outcome;
    std::string text;
  };
  // Even a Failed built from a done outcome yields a failure, with Failure::other and the text
  // "failed", so a Failed never reads as a success.
  const std::vector<Case> cases = {
      {"a detail words the cause", Failed(Failure::malformed_key_file, "the modulus is even"),
       Outcome::failed(Failure::malformed_key_file), "the modulus is even"},
      {"without a detail, describe does", Failed(Outcome::failed(Failure::cannot_open_input, ENOENT)),
       Outcome::failed(Failure::cannot_open_input, ENOENT), "No such file or directory"},
      {"an errno with its fixed text", Failed(Outcome::failed(Failure::read_error, EIO)),
       Outcome::failed(Failure::read_error, EIO), "read error: Input/output error"},
      {"an ok outcome is no failure", Failed(Outcome::done()), Outcome::failed(Failure::other), "failed"},
      {"a new cause has its text", Failed(Failure::wrong_passphrase), Outcome::failed(Failure::wrong_passphrase),
       "wrong passphrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A Failed converts implicitly to a Result of any value type; here it becomes a Result<int>.
    const Result<int> result = c.failed;
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(static_cast<bool>(result));
    EXPECT_EQ(result.outcome(), c.outcome);
    EXPECT_EQ(result.failure(), c.outcome.failure);
    EXPECT_EQ(result.detail(), c.failed.detail());
    // describe words the failure by its detail when there is one; otherwise it uses the cause and
    // any errno text.
    EXPECT_EQ(describe(result), c.text);
    EXPECT_EQ(describe(result.failed()), c.text);
    // A failure compares unequal to every value, including 0.
    EXPECT_FALSE(result == 0) << "a failure equals no value";
  }
}

TEST(Result, AFailureIsPassedOnWithItsDetailToAResultOfAnotherKind) {
  const Result<std::string> read = Failed(Outcome::failed(Failure::read_error, EIO), "line 3: cut short");
  // Converting a failure to another kind keeps its cause, errno and detail, traced here from
  // string to int to void.
  const Result<int> parsed(read);
  EXPECT_EQ(parsed.failed(), read.failed());
  const Result<void> done(parsed);
  EXPECT_EQ(done.failed(), read.failed());
  EXPECT_EQ(describe(done), "line 3: cut short");
}

TEST(Result, WithoutAValueItIsAnOutcomeThatMayCarryADetail) {
  EXPECT_TRUE(Result<void>().ok());
  EXPECT_TRUE(Result<void>(Outcome::done()).ok());
  const Result<void> refused(Outcome::failed(Failure::output_exists));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.outcome(), Outcome::failed(Failure::output_exists));
  EXPECT_EQ(describe(refused), "exists already");
  const Result<void> worded = Failed(Failure::cannot_create_output, "/x/keys: not a folder");
  EXPECT_EQ(describe(worded), "/x/keys: not a folder");
  EXPECT_EQ(Result<void>().outcome(), Outcome::done());
  EXPECT_EQ(describe(Result<void>()), "");
}

TEST(Result, HoldsAValueThatCanOnlyBeMoved) {
  Result<std::unique_ptr<int>> result = std::make_unique<int>(7);
  ASSERT_TRUE(result);
  // value() on an rvalue Result moves the held value out, which is what lets a move-only type like
  // unique_ptr work.
  std::unique_ptr<int> taken = std::move(result).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureEndsTheProgram) {
  const Result<int> failed = Failed(Failure::other);
  // value() on a failure and failed() on a success both end the program; the empty pattern accepts
  // any message.
  EXPECT_DEATH((void)failed.value(), "");
  const Result<int> succeeded = 1;
  EXPECT_DEATH((void)succeeded.failed(), "");
}

struct Escape {
  const char* label;
  std::function<void()> raise;
  Outcome outcome;
};

const std::vector<Escape>& escapes() {
  // The list is built once, on the first call, and reused by both guard tests.
  static const std::vector<Escape> all = {
      {"no memory", [] { throw std::bad_alloc(); }, Outcome::failed(Failure::out_of_memory)},
      {"no thread", [] { throw std::system_error(EAGAIN, std::generic_category()); },
       Outcome::failed(Failure::other, EAGAIN)},
      {"another exception of the library", [] { throw std::length_error("too long"); },
       Outcome::failed(Failure::other)},
  };
  return all;
}

TEST(GuardEngine, AnExceptionBecomesTheFailureOfAnOutcomeOrAResult) {
  for (const Escape& escape : escapes()) {
    SCOPED_TRACE(escape.label);
    // The same exception is raised through an engine returning an Outcome and through one
    // returning a Result<std::string>. The caught exception carries no detail in either case.
    EXPECT_EQ(guard_engine([&] {
                escape.raise();
                return Outcome::done();
              }),
              escape.outcome);
    const Result<std::string> result = guard_engine([&]() -> Result<std::string> {
      escape.raise();
      return std::string("never");
    });
    EXPECT_EQ(result.outcome(), escape.outcome);
    EXPECT_EQ(result.detail(), "");
  }
}

TEST(GuardEngine, WhatTheEngineReturnsPassesUnchanged) {
  EXPECT_EQ(guard_engine([] { return Outcome::failed(Failure::wrong_key); }), Outcome::failed(Failure::wrong_key));
  // A Result<int> holding 5 compares equal to 5, so the guard passes a success through unchanged.
  EXPECT_EQ(guard_engine([]() -> Result<int> { return 5; }), 5);
  const Result<int> refused = guard_engine([]() -> Result<int> { return Failed(Failure::malformed_key_file, "x"); });
  EXPECT_EQ(refused.failed(), Failed(Failure::malformed_key_file, "x"));
}

}  // namespace
}  // namespace mites
