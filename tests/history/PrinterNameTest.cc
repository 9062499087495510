#include <gtest/gtest.h>

#include "history/PrinterName.h"

namespace moxsupply::testing {
namespace {

TEST(PrinterName, IsTheSameForEveryWayToWriteIt) {
  for (const auto* uri :
       {"socket://192.0.2.7", "192.0.2.7", "192.0.2.7:9100", "socket://192.0.2.7/",
        "socket://192.0.2.7:9100", "socket://192.0.2.7:9100/", "socket://192.0.2.7:9100//",
        "socket://jane:secret@192.0.2.7:9100", "jane:secret@192.0.2.7", "192.0.2.7/"}) {
    EXPECT_EQ(printerName(uri), "socket://192.0.2.7") << uri;
  }
}

TEST(PrinterName, KeepsWhatTellsOnePrinterFromAnother) {
  for (const auto* uri :
       {"socket://192.0.2.7:9101", "socket://[2001:db8::7]", "usb://Example/Printer?serial=1",
        "ipp://localhost/printers/office", "dnssd://Office._pdl-datastream._tcp.local/?uuid=1",
        "ipp://192.0.2.7:9100", "serial:/dev/ttyS0?baud=9600", "socket://192.0.2.70"}) {
    EXPECT_EQ(printerName(uri), uri) << uri;
  }
  EXPECT_EQ(printerName("ipp://jane@h/printers/office/"), "ipp://h/printers/office");
}

TEST(PrinterName, IsItsOwnName) {
  for (const auto* uri :
       {"h:9100:9100", "h:9100/:9100/", "socket://a@b:x/c@d", "a@b@c", "h//:9100"}) {
    const auto name = printerName(uri);
    ASSERT_TRUE(name) << uri;
    EXPECT_EQ(printerName(*name), name) << uri;
  }
}

TEST(PrinterName, IsNothingForWhatNamesNoPrinter) {
  for (const auto* uri : {"", "/", "socket://", "socket://jane@", "a b", "socket://h\n", ":9100"}) {
    EXPECT_EQ(printerName(uri), std::nullopt) << uri;
  }
}

}  // namespace
}  // namespace moxsupply::testing
