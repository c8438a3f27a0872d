// A call made as on a full disk: under a file size limit of 16 bytes, which
// fails a write partway as a full disk does.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testing_support {

template <typename Call>
auto on_a_full_disk(const Call& call) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit small = was;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
  const auto result = call();
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, SIG_DFL);
  return result;
}

}  // namespace testing_support
