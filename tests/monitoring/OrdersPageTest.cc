#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "monitoring/OrdersPage.h"
#include "tests/monitoring/MadeMemory.h"

namespace moxsupply::testing {
namespace {

using std::chrono::days;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

const ListedPrinter kListedOffice = {"socket://jane:w0rd@office", "", {}, "Office", "2nd floor"};

std::string pageOfOrders(const Orders& orders, const PageMemory& memory = {kToday, true},
                         std::size_t unknown = 0) {
  const FindListed find = [](std::string_view printer) {
    return printer == "socket://office" ? &kListedOffice : nullptr;
  };
  return ordersPage(orders, days(14), unknown, find, memory);
}

Order orderOf(const std::string& part, const std::string& name, std::vector<Order::Needed> needed) {
  return {part, name, SupplyKind::kToner, std::move(needed)};
}

TEST(TheOrdersPage, HasARowForEachKind) {
  Orders orders;
  orders.list = {orderOf("24B6015", "Black Toner",
                         {{"socket://office", 1, "2nd floor", inDays(-1)},
                          {"socket://other", 4, std::nullopt, inDays(3)}}),
                 orderOf("", "Cyan Toner", {{"socket://office", 2, "2nd floor", inDays(5)}})};
  const std::string html = pageOfOrders(orders);
  EXPECT_THAT(html, HasSubstr("<tr><td>24B6015<td>Black Toner<td>toner<td class=count>2<td>now"
                              "<td><ul>\n"
                              "<li><a href=\"printer?target=socket%3A%2F%2Foffice\">Office</a>, "
                              "supply 1 (2nd floor)\n"
                              "<li>socket://other, supply 4\n</ul>\n"));
  EXPECT_THAT(html, HasSubstr("<tr><td>–<td>Cyan Toner<td>toner<td class=count>1<td>2026-01-20"));
  EXPECT_THAT(html, HasSubstr("3 cartridges of 2 kinds."));
  EXPECT_THAT(html, HasSubstr("within 14 days, as of 2026-01-15"));
  EXPECT_THAT(html, HasSubstr("<a href=\"orders.csv?within=14\">"));
  EXPECT_THAT(html, Not(HasSubstr("w0rd")));
}

TEST(TheOrdersPage, SaysWhenNothingIsNeeded) {
  EXPECT_THAT(pageOfOrders({}), HasSubstr("Nothing, by what is known."));
  Orders orders;
  orders.silent = 2;
  EXPECT_THAT(pageOfOrders(orders), HasSubstr("2 printers were not read for 90 days"));
  EXPECT_THAT(pageOfOrders({}, {kToday, true}, 1),
              HasSubstr("Of 1 printer nothing is remembered yet, and it is not counted."));
}

TEST(TheOrdersPage, SaysThatNothingIsRemembered) {
  EXPECT_THAT(pageOfOrders({}, {}),
              AllOf(HasSubstr("started with --no-store"), Not(HasSubstr("Nothing, by what")),
                    Not(HasSubstr("orders.csv"))));
  EXPECT_THAT(pageOfOrders({}, {kToday, true, "damaged"}),
              AllOf(HasSubstr("not remembered at present:</b> damaged"),
                    Not(HasSubstr("Nothing, by what"))));
}

TEST(TheOrdersPage, EscapesAllTextFromElsewhere) {
  const std::string hostile = "<script>alert('1')</script>\"&\x1B[2J\xff";
  Orders orders;
  orders.list = {orderOf(hostile, hostile, {{hostile, 1, hostile, inDays(1)}})};
  const std::string html = pageOfOrders(orders);
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_EQ(html.find_first_of("\x1B\xff"), std::string::npos);
  EXPECT_THAT(html, HasSubstr("&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;&#34;&amp; [2J"));
}

TEST(TheOrdersPage, HasABoundOnItsSize) {
  const std::string longest(600, '"');
  Orders orders;
  orders.list.assign(1000,
                     orderOf(longest, longest,
                             std::vector<Order::Needed>(1000, {longest, 1, longest, inDays(1)})));
  const std::string html = pageOfOrders(orders);
  EXPECT_LT(html.size(), 2'000'000U);
  EXPECT_THAT(html, HasSubstr("<li>and 950 more\n"));
  EXPECT_THAT(html, HasSubstr("more kinds, which the file has.</p>"));
}

}  // namespace
}  // namespace moxsupply::testing
