// /etc as the test's own: an overlay whose changes stay in a folder of the
// test, inside the private mount namespace of EnterPrivateNetwork, so that
// servers with fixed paths there (lpd's printcap, avahi's services) read
// the test's files and the machine's stay as they are.
#ifndef TEV_TESTS_SUPPORT_PRIVATE_ETC_H_
#define TEV_TESTS_SUPPORT_PRIVATE_ETC_H_

namespace tev::testing {

// Enters the private network first; once per process.
void OverlayEtc();

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_PRIVATE_ETC_H_
