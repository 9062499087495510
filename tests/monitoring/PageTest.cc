#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "monitoring/Page.h"
#include "monitoring/ShownPrinter.h"
#include "tests/monitoring/MadeMemory.h"
#include "tests/support/MadeSupply.h"

namespace moxsupply::testing {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::Not;

using Printer = Prober::Printer;

constexpr Prober::Clock::time_point kNow{hours(100)};

Supply toner(const std::string& name, std::optional<int> level,
             const std::string& status = "Correct") {
  return madeSupply({.name = name, .color = "Cyan", .status = status, .level = level});
}

Printer printerWith(const std::string& name, std::vector<Supply> supplies) {
  Printer printer;
  printer.listed = {"target-of-" + name, "socket://" + name, {}, name, ""};
  const Supplies read{PrinterKind::kLaser, "", std::move(supplies)};
  printer.last = {Outcome::kSuccess, {}, {}, milliseconds(50), kNow};
  printer.reading = {read, kNow - seconds(12)};
  return printer;
}

Printer silentPrinter(const std::string& name) {
  Printer printer;
  printer.listed = {name, name, {}, name, ""};
  printer.last = {Outcome::kUnreachable, "cannot be found", "Is it there?", milliseconds(50),
                  kNow - seconds(5)};
  printer.failures = 1;
  printer.notBefore = kNow + seconds(25);
  return printer;
}

std::string pageOf(const std::deque<Printer>& printers, const PageView& view = {},
                   std::string_view listProblem = {}, const PageMemory& memory = {}) {
  std::vector<const Printer*> pointers;
  pointers.reserve(printers.size());
  for (const Printer& printer : printers) pointers.push_back(&printer);
  return page(pointers, view, listProblem, "t0ken", memory, kNow);
}

// Whether these stand there in this order.
bool inOrder(const std::string& html, const std::vector<std::string>& words) {
  std::size_t place = 0;
  for (const std::string& word : words) {
    place = html.find(word, place);
    if (place == std::string::npos) return false;
  }
  return true;
}

std::size_t occurrences(const std::string& html, std::string_view word) {
  std::size_t count = 0;
  for (auto place = html.find(word); place != std::string::npos;
       place = html.find(word, place + 1)) {
    ++count;
  }
  return count;
}

TEST(ThePage, ShowsEachPrinterAndItsSupplies) {
  Printer printer = printerWith("Office", {toner("Cyan Toner", 62)});
  printer.listed.place = "2nd floor";
  const std::string html = pageOf({printer});
  EXPECT_TRUE(
      inOrder(html, {"<h3>Office</h3>", "2nd floor · target-of-Office", "Cyan Toner", "62 %",
                     "<meter class=cyan max=100 value=62>62 %</meter>", "Read 12 s ago."}));
  EXPECT_THAT(html, HasSubstr("<html lang=en>"));
  EXPECT_THAT(html, HasSubstr("1 printer</p>"));
}

TEST(ThePage, HasNoBarWhereThereIsNoLevel) {
  const std::string html =
      pageOf({printerWith("Office", {toner("Cyan Toner", std::nullopt),
                                     toner("Black Toner", std::nullopt, "Missing")})});
  EXPECT_TRUE(inOrder(html, {"level not known", "class=hatched", "no cartridge", "class=hatched"}));
  EXPECT_THAT(html, Not(HasSubstr("<meter")));
}

TEST(ThePage, SaysWhatToDo) {
  const std::string html = pageOf({printerWith(
      "Office", {toner("Low One", 5), toner("Wrong One", 50, "Incorrect"), toner("Empty One", 0),
                 toner("Other One", 50, "Invalid"), toner("No One", std::nullopt, "Missing")})});
  EXPECT_TRUE(
      inOrder(html, {"<b>Wrong One</b> is the wrong one: put in the right one.",
                     "<b>Empty One</b> is empty: replace it.",
                     "<b>Other One</b> is not valid here: put in another.", "And 2 more."}));
}

TEST(ThePage, DoesNotJudgeTheLevelOfAFuserOrAContainer) {
  Supply fuser = toner("Fuser", 0);
  fuser.kind = SupplyKind::kFuser;
  EXPECT_THAT(pageOf({printerWith("Office", {fuser})}), Not(HasSubstr("replace it")));
}

TEST(ThePage, SaysWhyAPrinterDoesNotAnswer) {
  EXPECT_TRUE(
      inOrder(pageOf({silentPrinter("gone")}),
              {"No answer:</b> cannot be found. Is it there?",
               "Asked 5 s ago; it is asked again in 25 s at the earliest.", "Never read."}));
  Printer fallen = printerWith("Office", {toner("Cyan Toner", 62)});
  fallen.last = silentPrinter("gone").last;
  fallen.failures = 3;
  fallen.isPending = true;
  EXPECT_TRUE(inOrder(pageOf({fallen}), {"cannot be found", "62 %", "Read 12 s ago. Being asked"}));
}

TEST(ThePage, HasAButtonForEachPrinterThatIsNotBeingAsked) {
  Printer pending = printerWith("Pending", {});
  pending.isPending = true;
  Printer printer = printerWith("Office", {});
  printer.listed.target = "socket://jane:w0rd@office";
  PageView view;
  view.isByPlace = true;
  view.isRefreshing = false;
  view.find = "o\"f";
  const std::string form =
      "<form id=ask method=post action=ask><input type=hidden name=\"token\" value=\"t0ken\">"
      "<input type=hidden name=order value=place><input type=hidden name=refresh value=off>"
      "<input type=hidden name=find value=\"o&#34;f\"><input type=hidden name=page value=1></form>";
  EXPECT_THAT(pageOf({printer}, view), HasSubstr(form));
  EXPECT_TRUE(
      inOrder(pageOf({printer}), {"Read 12 s ago. <button form=ask name=target "
                                  "value=\"socket://office\" aria-label=\"Ask now: Office\">",
                                  "Ask now</button>"}));
  EXPECT_THAT(pageOf({pending}), HasSubstr("Read 12 s ago. Being asked now.</p>"));
  EXPECT_THAT(pageOf({pending}), Not(HasSubstr("<button form=ask")));
}

TEST(AView, HasAnAddress) {
  EXPECT_EQ(addressOf({}), "?order=worst");
  EXPECT_EQ(
      addressOf({.isByPlace = true, .isRefreshing = false, .number = 3, .find = "a&b\r\n\xff"}),
      "?order=place&find=a%26b%20%EF%BF%BD&page=3&refresh=off");
  EXPECT_LT(addressOf({.find = std::string(9000, '"')}).size(), 300U);
}

TEST(ThePage, ShowsTheWorstFirst) {
  Printer unread;
  unread.listed = {"unread", "unread", {}, "unread", ""};
  const std::deque<Printer> printers = {
      printerWith("fine", {toner("T", 80)}), unread, printerWith("low", {toner("T", 10)}),
      silentPrinter("silent"), printerWith("empty", {toner("T", 0)})};
  EXPECT_TRUE(
      inOrder(pageOf(printers),
              {"<h2>Needs a supply</h2>", "<h3>empty</h3>", "<h2>No answer</h2>", "<h3>silent</h3>",
               "<h2>Running low</h2>", "<h3>low</h3>", "<h2>Not read yet</h2>", "<h3>unread</h3>",
               "<h2>Fine</h2>", "<h3>fine</h3>"}));
  EXPECT_TRUE(inOrder(pageOf(printers),
                      {"<b>1</b> Needs a supply", "<b>1</b> No answer", "<b>1</b> Running low",
                       "<b>1</b> Not read yet", "<b>1</b> Fine"}));
  EXPECT_THAT(pageOf(printers), HasSubstr("<title>1 needs a supply – Printer supplies</title>"));
}

TEST(ThePage, CanBeInTheOrderOfPlaces) {
  std::deque<Printer> printers = {printerWith("a", {}), printerWith("b", {}), printerWith("c", {})};
  printers[1].listed.place = "Roof";
  printers[2].listed.place = "Cellar";
  PageView view;
  view.isByPlace = true;
  EXPECT_TRUE(
      inOrder(pageOf(printers, view), {"<h2>Cellar</h2>", "<h3>c</h3>", "<h2>Roof</h2>",
                                       "<h3>b</h3>", "<h2>No place given</h2>", "<h3>a</h3>"}));
}

TEST(ThePage, FindsNamesPlacesAndTargets) {
  std::deque<Printer> printers = {printerWith("Office", {}), printerWith("Library", {})};
  printers[1].listed.place = "Cellar";
  PageView view;
  for (const char* find : {"LIBR", "cell", "target-of-library"}) {
    view.find = find;
    EXPECT_THAT(pageOf(printers, view), HasSubstr("<h3>Library</h3>"));
    EXPECT_THAT(pageOf(printers, view), Not(HasSubstr("<h3>Office</h3>")));
  }
  view.find = "<nobody>";
  EXPECT_THAT(pageOf(printers, view), HasSubstr("has “&lt;nobody&gt;” in it"));
  EXPECT_THAT(pageOf(printers, view), HasSubstr("value=\"&lt;nobody&gt;\""));
}

TEST(ThePage, ShowsNoPasswords) {
  std::deque<Printer> printers = {printerWith("Office", {})};
  printers[0].listed.target = "ipp://jane:w0rd@office/";
  EXPECT_THAT(pageOf(printers), HasSubstr("ipp://office/"));
  EXPECT_THAT(pageOf(printers), Not(HasSubstr("w0rd")));
  PageView view;
  view.find = "w0";  // nor can it be guessed piece by piece
  EXPECT_THAT(pageOf(printers, view), Not(HasSubstr("<h3>Office</h3>")));
}

TEST(ThePage, SaysThatTheListCannotBeRead) {
  EXPECT_THAT(pageOf({}, {}, "list.json:1:2: <oh>"), HasSubstr("list.json:1:2: &lt;oh&gt;"));
  EXPECT_THAT(pageOf({}), HasSubstr("The list holds no printers."));
}

TEST(ThePage, LoadsItselfAgainUnlessToldNotTo) {
  PageView still;
  still.isRefreshing = false;
  EXPECT_THAT(pageOf({}), HasSubstr("http-equiv=refresh content=30"));
  EXPECT_THAT(pageOf({}, still), Not(HasSubstr("http-equiv")));
  Printer first = printerWith("Office", {});
  first.isPending = true;
  EXPECT_THAT(pageOf({first}), HasSubstr("http-equiv=refresh content=3>"));
}

TEST(ThePage, ShowsTheLifeOfEachCartridge) {
  Printer printer = printerWith("Office", {toner("Cyan Toner", 62), toner("Other Toner", 50)});
  Supply& supply = printer.reading->supplies.list.front();
  supply.part = "24B6015";
  supply.pages.printed = 7312;
  RememberedPrinter remembered;
  remembered.prospects.supplies = {
      madeProspect(1, DaysLeft{12, 9, 20}),
      madeProspect(2, std::nullopt, "this cartridge's level was never known")};
  remembered.cartridges = {{dailyCurve({100, 80, 62})}, {dailyCurve({std::nullopt})}};
  const std::string html = pageOf({printer}, {}, {}, memoryOf(remembered));
  EXPECT_TRUE(inOrder(
      html, {"Cyan Toner", "62 %", "<svg class=\"curve cyan\" role=img", "M0 0l60 6 60 5",
             "<p>About 12 days left (9 to 20)</p>", "Part 24B6015 · 7312 pages printed",
             "Other Toner", "<p>No forecast: this cartridge&#39;s level was never known</p>"}));
  EXPECT_THAT(html, Not(HasSubstr("--no-store")));
}

TEST(ThePage, LeadsToThePageOfEachPrinterAndToTheOrders) {
  Printer printer = printerWith("Office", {});
  printer.listed.target = "ipp://jane:w0rd@office/a&b";
  EXPECT_THAT(pageOf({printer}), HasSubstr("<a href=\"printer?target=ipp%3A%2F%2Foffice%2Fa%26b\" "
                                           "aria-label=\"Details: Office\">Details</a>"));
  EXPECT_THAT(pageOf({}), HasSubstr("<a href=orders>To buy</a>"));
}

TEST(ThePage, SaysThatNothingIsRemembered) {
  EXPECT_THAT(pageOf({}), HasSubstr("started with --no-store"));
  EXPECT_THAT(pageOf({}, {}, {}, {kToday, true, "damaged"}),
              HasSubstr("not remembered at present:</b> damaged"));
}

std::string timeLeftOf(double likely, double earliest, double latest) {
  return timeLeft(madeProspect(1, DaysLeft{likely, earliest, latest}), kToday);
}

TEST(TheTimeLeft, IsToldInDays) {
  EXPECT_EQ(timeLeftOf(12, 9, 20), "about 12 days left (9 to 20)");
  EXPECT_EQ(timeLeftOf(1.2, -3, 1.4), "about 1 day left (0 to 1)");
  EXPECT_EQ(timeLeftOf(0.3, 0.1, 0.4), "about 1 day left (0 to 1)");
  EXPECT_EQ(timeLeftOf(-1, -2, 3), "may be empty any day (0 to 3 days left)");
  EXPECT_EQ(timeLeftOf(-9, -9, -9), "may be empty any day (0 to 0 days left)");
}

TEST(TheTimeLeft, IsNotToldOfAnEmptyCartridge) {
  Prospect empty = madeProspect(1, DaysLeft{0, 0, 0});
  empty.attention = Attention::kEmpty;
  EXPECT_EQ(timeLeft(empty, kToday), "");
}

// Turns the direction of writing; in two pieces, lest it does so here.
const std::string kTurn = std::string("\xE2\x80") + '\xAE';

TEST(ThePage, EscapesAllTextFromElsewhere) {
  const std::string hostile = "<script>alert('1')</script>\"&\x1B[2J\xff" + kTurn;
  Printer printer = printerWith(hostile, {toner(hostile, 5), toner(hostile, 0)});
  printer.listed = {hostile, hostile, {}, hostile + "name", hostile};
  printer.last->what = printer.last->advice = hostile;
  printer.failures = 1;
  printer.reading->supplies.list.front().part = hostile;
  RememberedPrinter remembered;
  remembered.prospects.supplies = {madeProspect(1, std::nullopt, hostile)};
  remembered.cartridges.resize(1);
  remembered.prospects.supplies[0].part = hostile;
  for (const bool isByPlace : {false, true}) {
    PageView view;
    view.isByPlace = isByPlace;
    const std::string html = pageOf({printer}, view, hostile, memoryOf(remembered));
    EXPECT_THAT(html, Not(HasSubstr("<script")));
    EXPECT_THAT(html, Not(HasSubstr("\"&\"")));
    EXPECT_EQ(html.find_first_of("\x1B\xff"), std::string::npos);
    EXPECT_THAT(html, Not(HasSubstr(kTurn)));
    EXPECT_THAT(html,
                HasSubstr("&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;&#34;&amp; [2J\uFFFD"));
  }
  PageView view;
  view.find = hostile;
  EXPECT_THAT(pageOf({}, view), Not(HasSubstr("<script")));
}

TEST(ThePage, HasNoScriptsAndNoStylesOfItsOwn) {
  const std::string html = pageOf({printerWith("Office", {toner("Cyan Toner", 62)})});
  for (const char* forbidden : {"<script", "<style", " style=", "javascript:", " onclick"}) {
    EXPECT_THAT(html, Not(HasSubstr(forbidden)));
  }
}

TEST(ThePage, IsOneOfSeveralWhenThereAreManyPrinters) {
  std::deque<Printer> printers;
  for (int i = 0; i < 1000; ++i) {
    printers.push_back(printerWith("p" + std::to_string(i) + "!", {toner("T", 80)}));
  }
  PageView view;
  EXPECT_THAT(pageOf(printers), HasSubstr("Printers 1 to 100 of 1000"));
  EXPECT_THAT(pageOf(printers), HasSubstr("<h3>p99!</h3>"));
  EXPECT_THAT(pageOf(printers), Not(HasSubstr("<h3>p100!</h3>")));
  EXPECT_THAT(pageOf(printers), HasSubstr("<a href=\"?order=worst&amp;page=2\">Next →</a>"));
  view.number = 10;
  EXPECT_THAT(pageOf(printers, view), HasSubstr("Printers 901 to 1000 of 1000"));
  view.number = 99;  // the last one
  EXPECT_THAT(pageOf(printers, view), HasSubstr("Printers 901 to 1000 of 1000"));
  EXPECT_THAT(pageOf(printers, view), Not(HasSubstr("Next →")));
  view.number = 0;
  EXPECT_THAT(pageOf(printers, view), HasSubstr("Printers 1 to 100 of 1000"));
}

TEST(ThePage, HasABoundOnItsSize) {
  const std::string longest(120, '"');
  Supply supply = toner(std::string(255, '"'), 5, "Invalid");
  supply.part = std::string(255, '"');
  supply.pages.printed = 4'294'967'295;
  RememberedPrinter remembered;
  std::vector<std::optional<int>> levels;
  for (std::size_t i = 0; i < Curve::kMostPoints; ++i) levels.emplace_back(i % 2 == 0 ? 100 : 0);
  for (std::uint32_t number = 1; number <= 255; ++number) {
    remembered.prospects.supplies.push_back(
        madeProspect(number, std::nullopt, "it is the wrong cartridge for this printer or place"));
    remembered.cartridges.push_back({dailyCurve(levels)});
  }
  std::deque<Printer> printers;
  for (int i = 0; i < 1000; ++i) {
    Printer printer = printerWith("p", std::vector<Supply>(255, supply));
    printer.listed = {std::string(512, '"'), "", {}, longest, longest};
    printer.last->what = printer.last->advice = std::string(300, '"');
    printer.failures = 1;
    printers.push_back(std::move(printer));
  }
  const std::string html = pageOf(printers, {}, {}, memoryOf(remembered));
  EXPECT_LT(html.size(), 3'000'000U);
  EXPECT_THAT(html, HasSubstr("And 243 more supplies."));
  EXPECT_EQ(occurrences(html, "<svg"), kPrintersOfAPage * kMostSuppliesOfACard);
}

TEST(ASpan, IsToldInItsLargestUnit) {
  EXPECT_EQ(spanInWords(milliseconds(0)), "0 s");
  EXPECT_EQ(spanInWords(milliseconds(1)), "1 s");
  EXPECT_EQ(spanInWords(seconds(119)), "119 s");
  EXPECT_EQ(spanInWords(seconds(120)), "2 min");
  EXPECT_EQ(spanInWords(minutes(119)), "119 min");
  EXPECT_EQ(spanInWords(hours(2)), "2 h");
  EXPECT_EQ(spanInWords(hours(47)), "47 h");
  EXPECT_EQ(spanInWords(hours(48)), "2 days");
}

}  // namespace
}  // namespace moxsupply::testing
