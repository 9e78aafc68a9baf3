// Tests that need a process of their own: one that may not get its state
// back (a system call filter, a mount namespace), run in a forked child.
#ifndef TEV_TESTS_SUPPORT_CHILD_RUN_H_
#define TEV_TESTS_SUPPORT_CHILD_RUN_H_

#include <cstddef>
#include <functional>
#include <string>

namespace tev::testing {

// Runs `body` in a forked child and gives the text it returned. A child
// that ends without returning, or that runs past `timeout_ms` (it is then
// killed), gives a text that says so.
std::string RunInChild(const std::function<std::string()>& body,
                       int timeout_ms = 20000);

// For a child only: every later write(2) to `fd` fails with `err`, as a
// driver's refusal would. False when the filter cannot be set.
bool FailWritesTo(int fd, int err);

// For a child only: moves it into a mount namespace of its own (with a
// user namespace when it is not root) and mounts a tmpfs of `bytes` at
// `dir`, a file system as nearly full as the test makes it. False when
// that fails.
bool MountSmallTmpfs(const std::string& dir, std::size_t bytes);

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_CHILD_RUN_H_
