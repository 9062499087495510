#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "monitoring/PrinterPage.h"
#include "tests/monitoring/MadeMemory.h"
#include "tests/support/MadeSupply.h"

namespace moxsupply::testing {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr Prober::Clock::time_point kPageTime{hours(100)};

Prober::Printer officePrinter() {
  Supply toner = madeSupply({.name = "Cyan Toner", .color = "Cyan", .level = 62});
  toner.part = "24B6015";
  toner.serial = "CAB0815";
  toner.pages = {7312, 20000};
  Prober::Printer printer;
  printer.listed = {"socket://office", "socket://office", {}, "Office", "2nd floor"};
  printer.reading = {{PrinterKind::kLaser, "", {toner}}, kPageTime - seconds(12)};
  return printer;
}

RememberedPrinter officeMemory() {
  RememberedPrinter remembered;
  remembered.prospects.supplies = {
      madeProspect(1, DaysLeft{12, 9, 20}, "about 2 % a day lately, by 35 days of this cartridge")};
  remembered.cartridges = {{dailyCurve({100, 80, 62})}};
  remembered.events = {
      {inDays(-1), 1, Event::kReplaced, "serial number CAB0815 instead of CAB0001"},
      {inDays(-3), 1, Event::kLow, "the level is 9, and 10 is low"},
      {inDays(-300), 7, Event::kMissing, ""}};
  return remembered;
}

std::string pageOfPrinter(const Prober::Printer& printer, const PageMemory& memory) {
  return printerPage(printer, "t0ken", memory, kPageTime);
}

TEST(APrintersPage, TellsAllThatIsKnownOfItsSupplies) {
  const RememberedPrinter remembered = officeMemory();
  const std::string html = pageOfPrinter(officePrinter(), memoryOf(remembered));
  EXPECT_THAT(
      html,
      AllOf(HasSubstr("<h1>Office</h1>"), HasSubstr("2nd floor · socket://office"),
            HasSubstr("<meter class=cyan max=100 value=62>62 %</meter>"),
            HasSubstr("<svg class=\"curve large cyan\" role=img"),
            HasSubstr("<p>About 12 days left (9 to 20): about 2 % a day lately, by 35 days of this "
                      "cartridge.</p>"),
            HasSubstr("Part 24B6015 · serial number CAB0815 · 7312 pages printed · a new one "
                      "prints 20000 pages"),
            HasSubstr("Read 12 s ago."), HasSubstr("Ask now</button>")));
}

TEST(APrintersPage, TellsWhatHappenedTheNewestFirst) {
  const RememberedPrinter remembered = officeMemory();
  const std::string html = pageOfPrinter(officePrinter(), memoryOf(remembered));
  const std::string first =
      "<tr><td><time datetime=\"2026-01-14T08:00:00Z\">2026-01-14 08:00</time><td>Toner 1"
      "<td>replaced<td class=quiet>serial number CAB0815 instead of CAB0001\n";
  const std::string second =
      "<tr><td><time datetime=\"2026-01-12T08:00:00Z\">2026-01-12 08:00</time><td>Toner 1"
      "<td>low<td class=quiet>the level is 9, and 10 is low\n";
  EXPECT_THAT(html, HasSubstr(first + second));
  EXPECT_THAT(html, HasSubstr("<td>Supply 7<td>missing<td class=quiet>\n"));
}

TEST(APrintersPage, SaysWhereNothingHappened) {
  RememberedPrinter remembered = officeMemory();
  remembered.events.clear();
  EXPECT_THAT(pageOfPrinter(officePrinter(), memoryOf(remembered)), HasSubstr("Nothing yet:"));
}

TEST(APrintersPage, ShowsAllSuppliesOfAPrinter) {
  Prober::Printer printer = officePrinter();
  printer.reading->supplies.list.assign(255, madeSupply({.name = "Last", .level = 1}));
  printer.reading->supplies.list.back().name = "The 255th";
  EXPECT_THAT(pageOfPrinter(printer, {}), HasSubstr("The 255th"));
}

TEST(APrintersPage, SaysThatNothingIsRemembered) {
  EXPECT_THAT(pageOfPrinter(officePrinter(), {}),
              AllOf(HasSubstr("started with --no-store"), HasSubstr("62 %"),
                    Not(HasSubstr("What happened"))));
  PageMemory broken{kToday, true, "the file <x> is damaged"};
  EXPECT_THAT(pageOfPrinter(officePrinter(), broken),
              AllOf(HasSubstr("the file &lt;x&gt; is damaged"), Not(HasSubstr("--no-store"))));
}

TEST(APrintersPage, LoadsItselfAgainWhileThePrinterIsAsked) {
  Prober::Printer printer = officePrinter();
  EXPECT_THAT(pageOfPrinter(printer, {}), Not(HasSubstr("http-equiv")));
  printer.isPending = true;
  EXPECT_THAT(pageOfPrinter(printer, {}),
              AllOf(HasSubstr("http-equiv=refresh content=3>"), HasSubstr("Being asked now.")));
}

TEST(APrintersPage, ComesBackToItselfWhenItHasAskedOnPurpose) {
  EXPECT_THAT(pageOfPrinter(officePrinter(), {}),
              AllOf(HasSubstr("<input type=hidden name=\"token\" value=\"t0ken\">"),
                    HasSubstr("<input type=hidden name=from value=printer>")));
}

TEST(APrintersPage, EscapesAllTextFromElsewhereAndShowsNoPassword) {
  const std::string hostile = "</title></svg><script>alert('1')</script>\"&\x1B[2J\xff";
  Prober::Printer printer = officePrinter();
  printer.listed = {"ipp://jane:w0rd@office/" + hostile, "", {}, hostile, hostile};
  Supply& supply = printer.reading->supplies.list.front();
  supply.name = supply.part = supply.serial = hostile;
  printer.last = Prober::Attempt{Outcome::kUnreachable, hostile, hostile, {}, kPageTime};
  printer.failures = 1;
  RememberedPrinter remembered = officeMemory();
  remembered.prospects.supplies[0].name = hostile;
  remembered.prospects.supplies[0].part = hostile;
  remembered.prospects.supplies[0].forecast.because = hostile;
  remembered.events[0].because = hostile;
  const std::string html = pageOfPrinter(printer, memoryOf(remembered));
  EXPECT_THAT(html, HasSubstr("&lt;/svg&gt;&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;"));
  for (const char* forbidden : {"<script", "</title></", "\"&\"", " style=", " onclick", "w0rd"}) {
    EXPECT_THAT(html, Not(HasSubstr(forbidden)));
  }
  EXPECT_EQ(html.find_first_of("\x1B\xff"), std::string::npos);
}

}  // namespace
}  // namespace moxsupply::testing
