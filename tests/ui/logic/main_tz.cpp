// Times of these tests are UTC whatever the machine's zone.
#include <cstdlib>
#include <ctime>

namespace {
const bool kUtc = [] {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return true;
}();
}  // namespace
