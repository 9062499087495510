#include <gtest/gtest.h>

#include "queue/QueueUri.h"

namespace moxsupply::testing {
namespace {

TEST(TheUriOfAQueue, IsTakenApart) {
  EXPECT_EQ(parseQueueUri("ipp://server/printers/office"), (QueueUri{"server:631", "office"}));
  EXPECT_EQ(parseQueueUri("ipp://Print.Example:8631/printers/2nd%20floor"),
            (QueueUri{"print.example:8631", "2nd floor"}));
  EXPECT_EQ(parseQueueUri("ipp://jane:w0rd@192.0.2.7/printers/a"),
            (QueueUri{"192.0.2.7:631", "a"}));
  EXPECT_EQ(parseQueueUri("ipp://[2001:db8::7]/printers/a"), (QueueUri{"[2001:db8::7]:631", "a"}));
}

TEST(AUriThatIsOfNoQueue, IsNotTakenApart) {
  for (const char* uri :
       {"", "ipp:", "ipp://server", "ipp://server/", "ipp://server/printers",
        "ipp://server/printers/", "ipp://server/printers/a/b", "ipp://printer/ipp/print",
        "ipps://server/printers/a", "http://server/printers/a", "socket://server/printers/a",
        "ipp://server/printers/a?b", "ipp:///printers/a", "ipp://server:x/printers/a",
        "ipp://server/printers/%", "office"}) {
    EXPECT_EQ(parseQueueUri(uri), std::nullopt) << uri;
  }
}

}  // namespace
}  // namespace moxsupply::testing
