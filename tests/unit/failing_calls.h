#pragma once

// Fails a call of the system's table of calls (calls_under_test.h) as the
// system fails it, whichever system the test runs on: every call is counted
// as it is made, and the one whose turn it is does nothing, or lets go of
// what it was given, and the system's error says why.

#include <functional>
#include <string>
#include <vector>

#include "calls_under_test.h"

namespace failing_calls {

using calls_under_test::Calls;
using calls_under_test::Error;
using calls_under_test::NamedError;

struct Injection {
  Calls below;  // what a call does when it does not fail
  int made = 0;
  int failing = 0;  // none when 0
  Error error{};
  std::vector<const char*> calls;    // their names, in order
  std::function<void()> atEachCall;  // looks at the files as a run killed there would leave them
};
inline Injection injection;

enum class Fails { DoingNothing, LettingGoAnyway };

template <auto kCall>
struct Counted;

template <typename Result, typename... Arguments, Result (CALLS_UNDER_TEST_CONVENTION* Calls::*kCall)(Arguments...)>
struct Counted<kCall> {
  static inline const char* name = nullptr;
  static inline Result failed{};
  static inline Fails how = Fails::DoingNothing;

  static Result CALLS_UNDER_TEST_CONVENTION Call(Arguments... arguments) {
    injection.calls.push_back(name);
    if (injection.atEachCall) injection.atEachCall();
    if (++injection.made != injection.failing) return (injection.below.*kCall)(arguments...);
    if (how == Fails::LettingGoAnyway) (injection.below.*kCall)(arguments...);
    calls_under_test::SetError(injection.error);
    return failed;
  }
};

// The table as the test found it, put back however the test ends.
class CallsReplaced {
 public:
  CallsReplaced() : m_saved(calls_under_test::table) {}
  ~CallsReplaced() { calls_under_test::table = m_saved; }
  CallsReplaced(const CallsReplaced&) = delete;
  CallsReplaced& operator=(const CallsReplaced&) = delete;

 private:
  Calls m_saved;
};

// From here on, every call of the table is counted, doing what the table did
// so far unless it is the one to fail. Waiting is not: it cannot fail, and a
// test need not wait.
inline void CountEveryCall() {
  injection.below = calls_under_test::table;
  injection.made = 0;
  injection.failing = 0;
  injection.calls.clear();
  injection.atEachCall = nullptr;
#define FAILING_CALLS_COUNT(call, function, failedWith, howItFails) \
  Counted<& Calls::call>::name = #call;                             \
  Counted<& Calls::call>::failed = failedWith;                      \
  Counted<& Calls::call>::how = Fails::howItFails;                  \
  calls_under_test::table.call = &Counted<&Calls::call>::Call;
  CALLS_UNDER_TEST(FAILING_CALLS_COUNT)
#undef FAILING_CALLS_COUNT
  calls_under_test::DoNotWait();
}

// The calls of a run that fails none, so that each can be failed in a run of
// its own: the same calls come in the same order up to the one that fails.
template <typename Run>
std::vector<const char*> CallsOf(Run run) {
  injection.failing = 0;
  run();
  return injection.calls;
}

inline std::string Failed(const std::vector<const char*>& calls, int number, const NamedError& error) {
  return std::string(calls[static_cast<std::size_t>(number) - 1]) + " (call " + std::to_string(number) + " of " +
         std::to_string(calls.size()) + ") failing with " + error.name;
}

}  // namespace failing_calls
