#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

// The user "nobody", owner of what a test hands to an ordinary user.
constexpr uid_t kNobody = 65534;

// Root may do everything, so a test that runs as root runs `check` in a
// child process that is the ordinary user nobody; as an ordinary user it
// runs here. The answer is `check`'s (0 to 99), or -1 when the child could
// not run it.
template <typename Check>
int asOrdinaryUser(Check check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int answer = WEXITSTATUS(status);
  return answer == 100 ? -1 : answer;
}

}  // namespace test
