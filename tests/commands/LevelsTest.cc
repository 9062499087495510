// `moxsupply levels` as people use it, against simulated printers on TCP and through the real CUPS
// socket backend.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/FilterProcess.h"
#include "tests/support/Hex.h"
#include "tests/support/PortWithoutConnections.h"
#include "tests/support/Processes.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/Run.h"
#include "tests/support/SilentPort.h"
#include "tests/support/SimulatedPrinter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextFile.h"

namespace moxsupply::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

struct Shown {
  int exitStatus;
  int signal;
  std::string output;
  std::string errors;
  std::chrono::duration<double> time;
};

FilterProcess levels(std::vector<std::string> arguments,
                     std::vector<std::string> environment = {}) {
  arguments.insert(arguments.begin(), {MOXSUPPLY_PROGRAM, "levels"});
  environment.insert(environment.begin(), {"LC_ALL=C.UTF-8", "TERM=xterm"});
  return {BackChannel::kClosed, arguments, environment};
}

Shown finish(FilterProcess& process) {
  const auto start = std::chrono::steady_clock::now();
  const auto ending = process.wait();
  return {ending.exitStatus, ending.signal,
          std::string(ending.written.begin(), ending.written.end()), ending.result,
          std::chrono::steady_clock::now() - start};
}

Shown show(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  FilterProcess process = levels(std::move(arguments), std::move(environment));
  return finish(process);
}

TEST(Levels, OfAnInkjetPrinterAreATable) {
  const SimulatedPrinter printer("inkjet-lantern-four-cartridges");
  const Shown shown = show({printer.uri(), "--type", "inkjet"});
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_EQ(shown.errors, "");
  EXPECT_EQ(shown.output,
            "Inkjet printer, Lantern print head, 4 supplies\n"
            "\n"
            "SUPPLY             COLOUR   LEVEL                       STATUS\n"
            "Cyan Cartridge     cyan     █████████████░░░░░░░  61 %  ok\n"
            "Black Cartridge    black    ████████████████░░░░  80 %  ok\n"
            "Magenta Cartridge  magenta  ██████████░░░░░░░░░░  47 %  ok\n"
            "Yellow Cartridge   yellow   ███████████████████░  92 %  ok\n");
}

TEST(Levels, OfALaserPrinterAreATable) {
  const SimulatedPrinter printer("laser-mono-toner");
  const Shown shown = show({printer.uri(), "--type", "laser"});
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_EQ(shown.errors, "");
  EXPECT_EQ(shown.output.find("Laser printer, 1 supply\n\nSUPPLY"), 0U) << shown.output;
}

// The table is the same whichever way the printer is reached.
TEST(Levels, ComeThroughTheRealSocketBackend) {
  for (const char* model : {"inkjet-lantern-in-pieces", "laser-colour-several-packets"}) {
    const SimulatedPrinter printer(model);
    const Shown direct = show({printer.uri()});
    const Shown backend = show({printer.uri(), "--backend"});
    EXPECT_EQ(backend.exitStatus, 0) << backend.errors;
    EXPECT_EQ(backend.output, direct.output);
    EXPECT_TRUE(areGoneWithin(2s, printer.uri())) << "a backend is left";
  }
}

TEST(Levels, AsJsonAreTheReport) {
  const SimulatedPrinter printer("inkjet-lantern-three-colour");
  const Shown shown = show({printer.uri(), "--type", "inkjet", "--format", "json"});
  const Json answer = Json::parse(shown.output);
  EXPECT_EQ(answer["status"], 0);
  EXPECT_EQ(answer["report"]["PrintHeadType"], "Lantern");
  EXPECT_EQ(answer["report"]["SupplyCount"], 2);
  EXPECT_EQ(answer["report"]["Supply 1"]["SupplyColor"], "Color");
}

TEST(Levels, FindOutWhatKindOfPrinterItIs) {
  const SimulatedPrinter laser("laser-colour-full");
  const Shown laserShown = show({laser.uri()});
  EXPECT_EQ(laserShown.output.find("Laser printer, 10 supplies\n"), 0U) << laserShown.output;
  EXPECT_LT(laserShown.time, 4s);

  const SimulatedPrinter inkjet("inkjet-quarry-colour-and-black");
  const Shown inkjetShown = show({inkjet.uri()});
  EXPECT_EQ(inkjetShown.output.find("Inkjet printer, Quarry print head, 2 supplies\n"), 0U)
      << inkjetShown.output;
  // Silence to the laser query costs four reads of a second.
  EXPECT_LT(inkjetShown.time, 7s);
}

TEST(Levels, TellWhatIsNotKnown) {
  const SimulatedPrinter printer("inkjet-lantern-cartridge-faults");
  const Shown shown = show({printer.uri(), "--type", "inkjet"});
  EXPECT_NE(shown.output.find("no cartridge                missing"), std::string::npos)
      << shown.output;
  EXPECT_NE(shown.output.find("not valid here"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("wrong cartridge"), std::string::npos) << shown.output;
}

TEST(Levels, AreColouredOnlyWhenAsked) {
  const SimulatedPrinter printer("laser-mono-toner");
  EXPECT_EQ(show({printer.uri(), "--type", "laser"}).output.find('\x1B'), std::string::npos);
  EXPECT_EQ(show({printer.uri(), "--type", "laser", "--color", "never"}).output.find('\x1B'),
            std::string::npos);
  EXPECT_NE(show({printer.uri(), "--type", "laser", "--color", "always"}).output.find('\x1B'),
            std::string::npos);
}

TEST(Levels, AreAsciiInTheCLocale) {
  const SimulatedPrinter printer("laser-mono-toner");
  const Shown shown = show({printer.uri(), "--type", "laser"}, {"LC_ALL=C"});
  EXPECT_TRUE(std::ranges::all_of(shown.output, [](char c) { return c >= 0; })) << shown.output;
  EXPECT_NE(shown.output.find("###"), std::string::npos) << shown.output;
}

TEST(LevelsOfAPrinterThatIsSilent, FailAfterFourReads) {
  const SilentPort port;
  const Shown shown = show({port.uri(), "--type", "inkjet", "--timeout", "1"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(shown.output, "");
  EXPECT_EQ(shown.errors.find("moxsupply levels: " + port.uri() +
                              " did not answer as an inkjet printer\n"),
            0U)
      << shown.errors;
  EXPECT_GE(shown.time, 3s);
  EXPECT_LT(shown.time, 7s);
}

TEST(LevelsOfAPrinterThatIsSilent, AsJsonHaveTheStatus) {
  const SilentPort port;
  const Shown shown = show({port.uri(), "--type", "laser", "--timeout", "0", "--format", "json"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(Json::parse(shown.output), Json::parse(R"({"status": -6, "report": {}})"));
}

TEST(LevelsOfAPrinterThatIsSilent, EndAtTheDeadline) {
  const SilentPort port;
  const Shown shown = show({port.uri(), "--timeout", "100", "--deadline", "1"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_NE(shown.errors.find("no answer from " + port.uri() + " by the deadline"),
            std::string::npos)
      << shown.errors;
  EXPECT_GE(shown.time, 900ms);
  EXPECT_LT(shown.time, 4s);
}

TEST(LevelsThroughABackend, EndAtTheDeadlineAndLeaveNoBackend) {
  SilentPort port;
  const Shown shown = show({port.uri(), "--backend", "--timeout", "100", "--deadline", "1"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_LT(shown.time, 4s);
  EXPECT_TRUE(areGoneWithin(2s, port.uri())) << "a backend is left";
}

TEST(LevelsThroughABackend, PassOnWhatTheBackendSays) {
  const ReservedPort port;
  const Shown shown = show({port.uri(), "--backend", "--deadline", "2"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_NE(shown.errors.find("The CUPS backend says: "), std::string::npos) << shown.errors;
}

TEST(LevelsOfAHostThatRefuses, FailAtOnceWithAdvice) {
  const ReservedPort port;
  const Shown shown = show({port.uri()});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_NE(shown.errors.find("Connection refused"), std::string::npos) << shown.errors;
  EXPECT_NE(shown.errors.find("is raw printing (port 9100) switched on?"), std::string::npos);
  EXPECT_LT(shown.time, 3s);
}

TEST(LevelsOfAHostThatIsNot, SayThatItCannotBeFound) {
  const Shown shown = show({"socket://printer.invalid", "--deadline", "20"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_NE(shown.errors.find("cannot find the host \"printer.invalid\""), std::string::npos)
      << shown.errors;
}

TEST(LevelsOfAPrinterThatHangsUp, FailAtOnce) {
  const SilentPort port;
  FilterProcess process = levels({port.uri(), "--type", "laser", "--timeout", "100"});
  { const FileDescriptor connection = port.accept(); }
  const Shown shown = finish(process);
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(shown.signal, 0);
  EXPECT_LT(shown.time, 5s);
}

TEST(LevelsWithDetails, ShowWhatIdentifiesCartridges) {
  const SimulatedPrinter laser("laser-mono-levels-in-record");
  for (const auto& way : std::vector<std::vector<std::string>>{{}, {"--backend"}}) {
    std::vector<std::string> options = {laser.uri(), "--details", "--type", "laser"};
    options.insert(options.end(), way.begin(), way.end());
    const Shown shown = show(options);
    EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
    EXPECT_NE(
        shown.output.find("\n\n"
                          "SUPPLY                 PART            SERIAL      PAGES\n"
                          "Black Toner Cartridge  TONER-BLACK-8K  MONO000002  4142 of 8000\n"),
        std::string::npos)
        << shown.output;
  }
  const SimulatedPrinter inkjet("inkjet-lantern-four-cartridges");
  const Shown shown = show({inkjet.uri(), "--details", "--type", "inkjet"});
  EXPECT_NE(shown.output.find("\n\nThe printer tells no part numbers, serial numbers or pages.\n"),
            std::string::npos)
      << shown.output;
}

TEST(LevelsWithDetails, AreASecondLineOfJson) {
  const SimulatedPrinter laser("laser-mono-levels-in-record");
  const Shown shown = show({laser.uri(), "--details", "--format", "json", "--type", "laser"});
  EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
  const std::size_t end = shown.output.find('\n');
  EXPECT_EQ(Json::parse(shown.output.substr(0, end)).at("status"), 0);
  const Json reading = Json::parse(shown.output.substr(end));
  EXPECT_EQ(reading.at("supplies").at(0).at("part"), "TONER-BLACK-8K");
  const ReservedPort nobody;
  const std::string wrong = "--details: goes with the format table, or with json of one PRINTER";
  EXPECT_NE(show({laser.uri(), nobody.uri(), "--details", "--format", "json"}).errors.find(wrong),
            std::string::npos);
  EXPECT_NE(show({laser.uri(), "--details", "--format", "reading"}).errors.find(wrong),
            std::string::npos);
}

TEST(LevelsAsAReading, AreALineThatIsRememberedInEnglish) {
  const TemporaryFolder folder;
  const std::string file = folder.path() / "reading";
  const std::string store = folder.path() / "store";
  const SimulatedPrinter laser("laser-mono-levels-in-record");
  const Shown shown = show({laser.uri() + "/", "--format", "reading", "--type", "laser"});
  EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
  const Json reading = Json::parse(shown.output);
  EXPECT_EQ(reading.at("printer"), laser.uri());
  const Json& toner = reading.at("supplies").at(0);
  EXPECT_EQ(toner, Json::parse(R"({"number": 1, "name": "Black Toner Cartridge", "type": "toner",
      "color": "Black", "level": 45, "status": "ok", "part": "TONER-BLACK-8K",
      "serial": "MONO000002", "pages": {"printed": 4142, "capacity": 8000}})"));

  const SimulatedPrinter inkjet("inkjet-lantern-four-cartridges");
  const ReservedPort nobody;
  const Ran several = run({MOXSUPPLY_PROGRAM, "levels", inkjet.uri(), nobody.uri(), "--format",
                           "reading", "--type", "inkjet"},
                          {"LC_ALL=de_DE.UTF-8", "LANGUAGE=de"});
  EXPECT_EQ(several.exitStatus, 1);
  EXPECT_EQ(Json::parse(several.output).at("supplies").at(0).at("name"), "Cyan Cartridge");

  write(file, shown.output + several.output);
  EXPECT_EQ(run({MOXSUPPLY_PROGRAM, "history", "add", "--store", store, file}).exitStatus, 0);
  const Ran remembered = run({MOXSUPPLY_PROGRAM, "history", "show", "--store", store});
  EXPECT_EQ(remembered.output, contentOf(file));
}

// ---- Several printers at once.

TEST(LevelsOfSeveralPrinters, AreShownInTheOrderGiven) {
  const SimulatedPrinter slow("inkjet-lantern-four-cartridges", {"wake=2000"});
  const SimulatedPrinter quick("laser-mono-toner");
  const ReservedPort nobody;
  const Ran ran =
      run({MOXSUPPLY_PROGRAM, "levels", slow.uri(), nobody.uri(), quick.uri()}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(ran.exitStatus, 1);
  EXPECT_EQ(ran.output.find(slow.uri() + ": Inkjet printer, Lantern print head, 4 supplies\n\n"),
            0U)
      << ran.output;
  EXPECT_NE(ran.output.find(" ok\n\n" + quick.uri() + ": Laser printer, 1 supply\n\n"),
            std::string::npos)
      << ran.output;
  EXPECT_EQ(ran.output.find(nobody.uri()), std::string::npos) << ran.output;
  EXPECT_NE(ran.errors.find("cannot connect to 127.0.0.1 port " + std::to_string(nobody.number())),
            std::string::npos)
      << ran.errors;
}

TEST(LevelsOfSeveralPrinters, AsJsonAreALineEach) {
  const SimulatedPrinter inkjet("inkjet-lantern-four-cartridges");
  const SimulatedPrinter laser("laser-mono-toner");
  const ReservedPort nobody;
  const Ran ran = run(
      {MOXSUPPLY_PROGRAM, "levels", laser.uri(), nobody.uri(), inkjet.uri(), "--format", "json"});
  EXPECT_EQ(ran.exitStatus, 1);
  std::istringstream lines(ran.output);
  std::vector<Json> answers;
  for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
  ASSERT_EQ(answers.size(), 3U) << ran.output;
  EXPECT_EQ(answers[0]["report"]["SupplyCount"], 1);
  EXPECT_EQ(answers[1], Json::parse(R"({"status": -6, "report": {}})"));
  EXPECT_EQ(answers[2]["report"]["SupplyCount"], 4);
}

TEST(LevelsOfSeveralPrinters, AreAskedAtOnce) {
  std::vector<std::string> command = {MOXSUPPLY_PROGRAM, "levels", "--type", "laser"};
  std::list<SimulatedPrinter> printers;
  for (int i = 0; i < 20; ++i) {
    command.push_back(
        printers.emplace_back("laser-mono-toner", std::vector<std::string>{"wake=1500"}).uri());
  }
  const Ran ran = run(command, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
  EXPECT_LT(ran.time, 15s) << "one after the other takes 30";
}

TEST(LevelsOfSeveralPrinters, TellAMistakeBeforeAnyIsAsked) {
  const SilentPort port;
  for (const std::vector<std::string>& mistake : std::vector<std::vector<std::string>>{
           {"socket://"}, {port.uri(), "--record", "x"}, {port.uri(), "--format", "openmetrics"}}) {
    std::vector<std::string> command = {MOXSUPPLY_PROGRAM, "levels", port.uri()};
    command.insert(command.end(), mistake.begin(), mistake.end());
    const Ran ran = run(command);
    EXPECT_EQ(ran.exitStatus, 2) << ran.errors;
    EXPECT_EQ(ran.output, "");
  }
  pollfd asked = {.fd = port.listener(), .events = POLLIN, .revents = 0};
  EXPECT_EQ(::poll(&asked, 1, 0), 0) << "a printer was asked";
}

TEST(LevelsOfSeveralPrinters, MayHaveAddressesInBrackets) {
  const Ran ran = run({MOXSUPPLY_PROGRAM, "levels", "[::1]:1", "[::1]", "--timeout", "1"});
  EXPECT_EQ(ran.exitStatus, 1);
  EXPECT_NE(ran.errors.find("::1 port 1:"), std::string::npos) << ran.errors;
  EXPECT_NE(ran.errors.find("::1 port 9100:"), std::string::npos) << ran.errors;
}

// ---- A printer that must wake up first, and takes one connection for it.

struct Sleeper {
  const char* model;
  std::vector<std::string> options;
  const char* name = "";
};

void PrintTo(const Sleeper& sleeper, std::ostream* out) { *out << sleeper.name; }

class LevelsOfASleepingPrinter : public ::testing::TestWithParam<Sleeper> {};

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelsOfASleepingPrinter,
    ::testing::Values(
        Sleeper{"laser-mono-toner", {}, "Laser"},
        Sleeper{"inkjet-lantern-four-cartridges", {}, "Inkjet"},
        Sleeper{"laser-mono-toner", {"--type", "laser"}, "KnownLaser"},
        Sleeper{"inkjet-lantern-four-cartridges", {"--type", "inkjet"}, "KnownInkjet"},
        Sleeper{"laser-mono-toner", {"--backend"}, "LaserThroughTheBackend"},
        Sleeper{"inkjet-lantern-four-cartridges", {"--backend"}, "InkjetThroughTheBackend"}),
    [](const auto& sleeper) { return std::string(sleeper.param.name); });

// Once it wakes when its other kind is being asked for, and once when all questions are given up.
TEST_P(LevelsOfASleepingPrinter, AreWaitedFor) {
  const auto levelsOf = [](const SimulatedPrinter& printer) {
    std::vector<std::string> command = {MOXSUPPLY_PROGRAM, "levels", printer.uri()};
    command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
    return run(command, {"LC_ALL=C.UTF-8"}, 50s);
  };
  const SimulatedPrinter awake(GetParam().model);
  const Ran expected = levelsOf(awake);
  for (const char* wake : {"wake=5500", "wake=20000"}) {
    const SimulatedPrinter printer(GetParam().model, {wake});
    const Ran ran = levelsOf(printer);
    EXPECT_EQ(ran.exitStatus, 0) << wake << ": " << ran.errors;
    EXPECT_EQ(ran.output, expected.output) << wake;
  }
}

TEST(LevelsOfAPrinterThatSleepsOn, AreGivenUp) {
  const SilentPort port;
  const Ran typed = run({MOXSUPPLY_PROGRAM, "levels", port.uri(), "--type", "laser"}, {}, 50s);
  EXPECT_EQ(typed.exitStatus, 1);
  EXPECT_NE(typed.errors.find("did not answer as a laser printer"), std::string::npos)
      << typed.errors;
  EXPECT_GE(typed.time, 28s);
  EXPECT_LT(typed.time, 35s);
}

TEST(LevelsWithoutAConnection, EndAfter25SecondsWithAWordOnTheDeadline) {
  const PortWithoutConnections port;
  const Ran ran = run({MOXSUPPLY_PROGRAM, "levels", port.uri()}, {}, 50s);
  EXPECT_EQ(ran.exitStatus, 1);
  EXPECT_EQ(ran.errors, "moxsupply levels: no connection to " + port.uri() +
                            " came about\n"
                            "Is the printer switched on and connected? It may be asleep. "
                            "--deadline SECONDS gives it longer.\n");
  EXPECT_GE(ran.time, 24s);
  EXPECT_LT(ran.time, 29s);
}

TEST(LevelsWithoutAConnection, WaitAsLongAsTheyAreTold) {
  const PortWithoutConnections port;
  const Ran ran = run({MOXSUPPLY_PROGRAM, "levels", port.uri(), "--deadline", "1"});
  EXPECT_EQ(ran.exitStatus, 1);
  EXPECT_LT(ran.time, 4s);
}

TEST(LevelsWithoutAConnection, SayThatThePrinterMayBeAsleep) {
  const PortWithoutConnections port;
  const Ran ran =
      run({"script", "--quiet", "--return", "--command",
           fmt::format("{} levels {} --deadline 5", MOXSUPPLY_PROGRAM, port.uri()), "/dev/null"},
          {"LC_ALL=C.UTF-8", "TERM=xterm"});
  const std::string_view shown = ran.output;
  const auto asleep = shown.find("; the printer may be asleep (");
  EXPECT_NE(asleep, std::string_view::npos) << shown;
  EXPECT_GT(asleep, shown.find("(2 s)")) << shown;
}

// A reply that never ends is given up, long before the deadline.
TEST(LevelsOfAPrinterThatFloods, FailInBoundedTime) {
  const SilentPort port;
  FilterProcess process = levels({port.uri(), "--type", "inkjet", "--timeout", "2"});
  const FileDescriptor connection = port.accept();
  std::thread flood([&] {
    const std::string bytes(65536, '\xA5');
    while (::send(connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  const Shown shown = finish(process);
  flood.join();
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_LT(shown.time, 5s);
}

TEST(LevelsWhileTheyWait, EndAtOnceOnInterrupt) {
  const SilentPort port;
  FilterProcess process = levels({port.uri(), "--timeout", "100"});
  const FileDescriptor connection = port.accept();
  std::this_thread::sleep_for(50ms);
  ::kill(process.pid(), SIGINT);
  const Shown shown = finish(process);
  EXPECT_EQ(shown.signal, SIGINT);
  EXPECT_LT(shown.time, 1s);
}

TEST(LevelsWhileTheyWait, TakeTheirBackendWithThem) {
  const SilentPort port;
  FilterProcess process = levels({port.uri(), "--backend", "--timeout", "100"});
  const FileDescriptor connection = port.accept();
  ::kill(process.pid(), SIGTERM);
  EXPECT_EQ(finish(process).signal, SIGTERM);
  EXPECT_TRUE(areGoneWithin(2s, port.uri())) << "a backend is left";
}

TEST(LevelsWhileTheyWait, ShowNothingInAPipe) {
  const SilentPort port;
  const Shown shown = show({port.uri(), "--timeout", "100", "--deadline", "2"});
  EXPECT_EQ(std::ranges::count(shown.errors, '\r'), 0) << shown.errors;
  EXPECT_EQ(shown.errors.find("moxsupply levels: no answer"), 0U) << shown.errors;
}

TEST(LevelsWhileTheyWait, ShowThatSomethingGoesOnOnATerminal) {
  const SilentPort port;
  // `script` gives the program a terminal, and writes down what appears on it.
  FilterProcess process(
      BackChannel::kClosed,
      {"script", "--quiet", "--return", "--command",
       fmt::format("{} levels {} --timeout 100 --deadline 2", MOXSUPPLY_PROGRAM, port.uri()),
       "/dev/null"},
      {"LC_ALL=C.UTF-8", "TERM=xterm"});
  const Shown shown = finish(process);
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_NE(shown.output.find("Asking " + port.uri() + " (1 s)"), std::string::npos)
      << shown.output;
  // The line is gone before the last word.
  EXPECT_NE(shown.output.find("\r\x1B[Kmoxsupply levels: no answer"), std::string::npos)
      << shown.output;
}

// What is opened first then has the number of standard output, in whose place the printer comes.
TEST(LevelsWithoutStandardOutput, PrintNothing) {
  const SimulatedPrinter printer("inkjet-lantern-photo-inks");
  const Ran ran = run({"sh", "-c", "exec \"$@\" >&-", "sh", MOXSUPPLY_PROGRAM, "levels",
                       printer.uri(), "--deadline", "20"});
  EXPECT_EQ(ran.exitStatus, 2);
  EXPECT_EQ(printer.paper(), "");
}

// Neither what is shown, nor what everybody sees of processes.
class UriWithAPassword : public ::testing::Test {
 protected:
  // One of this port's own: other tests may run beside this one.
  static std::string passwordFor(const ReservedPort& port) {
    return fmt::format("p%40ss%2Fw0rd{}", port.number());
  }
  static std::string withPassword(const ReservedPort& port) {
    return fmt::format("socket://jane:{}@127.0.0.1:{}", passwordFor(port), port.number());
  }
  static void expectNotShown(const Shown& shown, const char* named) {
    const std::string all = shown.output + shown.errors;
    EXPECT_NE(all.find(named), std::string::npos) << all;
    EXPECT_EQ(all.find("w0rd"), std::string::npos) << all;
    EXPECT_EQ(all.find("jane"), std::string::npos) << all;
  }
};

TEST_F(UriWithAPassword, IsShownWithoutItByLevels) {
  const SilentPort silent;
  const std::string uri = withPassword(silent);
  const auto shownUri = silent.uri();
  expectNotShown(show({uri, "--type", "laser", "--timeout", "0"}), shownUri.c_str());
  expectNotShown(show({uri, "--timeout", "100", "--deadline", "1"}), shownUri.c_str());
  expectNotShown(show({uri, "--format", "openmetrics", "--type", "laser", "--timeout", "0"}),
                 shownUri.c_str());
  expectNotShown(show({"socket://jane:w0rd@host:port"}), "\"socket://host:port\" is no device URI");
  expectNotShown(show({"socket://jane:w0/w0rd@host/"}), "\"socket://host/\" is no device URI");
  expectNotShown(show({"socket://jane:w0rd@"}), "\"socket://\"");
}

TEST_F(UriWithAPassword, IsShownWithoutItByCheck) {
  const SilentPort silent;
  FilterProcess process(
      BackChannel::kClosed,
      {MOXSUPPLY_PROGRAM, "check", withPassword(silent), "--type", "laser", "--timeout", "0"},
      {"LC_ALL=C.UTF-8"});
  expectNotShown(finish(process), silent.uri().c_str());
}

TEST_F(UriWithAPassword, IsShownWithoutItOnATerminal) {
  const SilentPort silent;
  FilterProcess process(BackChannel::kClosed,
                        {"script", "--quiet", "--return", "--command",
                         fmt::format("{} levels {} --timeout 100 --deadline 2", MOXSUPPLY_PROGRAM,
                                     withPassword(silent)),
                         "/dev/null"},
                        {"LC_ALL=C.UTF-8", "TERM=xterm"});
  expectNotShown(finish(process), ("Asking " + silent.uri()).c_str());
}

// The process `moxsupply levels` gets it in its environment, and so does its backend.
TEST_F(UriWithAPassword, IsInNoCommandLine) {
  const SilentPort silent;
  const std::string variable = "DEVICE_URI=" + withPassword(silent);
  FilterProcess process = levels({"--backend", "--timeout", "100"}, {variable});
  const FileDescriptor connection = silent.accept();
  EXPECT_TRUE(areGoneWithin(0ms, passwordFor(silent))) << "it stands in a command line";
  const auto backend = processWithWord(silent.uri());
  ASSERT_TRUE(backend) << "no command line says which printer is asked";
  EXPECT_NE(contentOf("/proc/" + std::to_string(*backend) + "/environ").find(variable + '\0'),
            std::string::npos);
  ::kill(process.pid(), SIGTERM);
  EXPECT_EQ(finish(process).signal, SIGTERM);
}

TEST(Levels, TakeTheirPrinterFromTheEnvironmentWhereNoneIsGiven) {
  const SimulatedPrinter printer("laser-mono-toner");
  const ReservedPort nobody;
  EXPECT_EQ(show({"--type", "laser"}, {"DEVICE_URI=" + printer.uri()}).exitStatus, 0);
  EXPECT_EQ(show({printer.uri(), "--type", "laser"}, {"DEVICE_URI=" + nobody.uri()}).exitStatus, 0);
  const Shown none = show({}, {"DEVICE_URI="});
  EXPECT_EQ(none.exitStatus, 2);
  EXPECT_NE(none.errors.find("PRINTER is required"), std::string::npos) << none.errors;
}

struct WrongLevels {
  const char* name;
  std::vector<std::string> arguments;
  const char* named;
};

class MistakeOfLevels : public ::testing::TestWithParam<WrongLevels> {};

INSTANTIATE_TEST_SUITE_P(
    Levels, MistakeOfLevels,
    ::testing::Values(WrongLevels{"NoPrinter", {}, "PRINTER"},
                      WrongLevels{"NoScheme", {"://printer"}, "\"://printer\" is no device URI"},
                      WrongLevels{"NoHost", {"socket://"}, "\"socket://\" names no host"},
                      WrongLevels{"UnknownScheme",
                                  {"carrier-pigeon://loft"},
                                  "no CUPS backend carries \"carrier-pigeon\""},
                      WrongLevels{
                          "SchemeThatIsAPath", {"../../bin/sh://x"}, "\"../../bin/sh://x\""},
                      WrongLevels{"UnknownType", {"socket://h", "--type", "Laser"}, "--type"},
                      WrongLevels{"UnknownFormat", {"socket://h", "--format", "xml"}, "--format"},
                      WrongLevels{"UnknownColor", {"socket://h", "--color", "red"}, "--color"},
                      WrongLevels{"TimeoutWithUnit", {"socket://h", "--timeout", "2s"}, "\"2s\""},
                      WrongLevels{"DeadlineOfZero", {"socket://h", "--deadline", "0"}, "\"0\""},
                      WrongLevels{"UnknownOption", {"socket://h", "--colour"}, "--colour"}),
    [](const auto& mistake) { return mistake.param.name; });

TEST_P(MistakeOfLevels, IsNamed) {
  const Shown shown = show(GetParam().arguments);
  EXPECT_EQ(shown.exitStatus, 2);
  EXPECT_EQ(shown.output, "");
  EXPECT_EQ(shown.errors.find("moxsupply levels: "), 0U) << shown.errors;
  const std::string firstLine = shown.errors.substr(0, shown.errors.find('\n'));
  EXPECT_NE(firstLine.find(GetParam().named), std::string::npos) << shown.errors;
}

// A backend that looks its printer up for longer than the questions wait, and then is the real one.
TEST(LevelsThroughABackend, WaitForItsConnection) {
  for (const char* model : {"laser-mono-toner", "inkjet-lantern-four-cartridges"}) {
    const SimulatedPrinter printer(model);
    const TemporaryFolder folder;
    const auto backend = folder.path() / "backend/dnssd";
    std::filesystem::create_directory(backend.parent_path());
    write(backend, fmt::format("#!/bin/sh\nsleep 9\n"
                               "DEVICE_URI={} exec /usr/lib/cups/backend/socket \"$@\"\n",
                               printer.uri()));
    std::filesystem::permissions(backend, std::filesystem::perms(0755));
    const std::string uri = "dnssd://Office._pdl-datastream._tcp.local/";
    const Ran ran = run({MOXSUPPLY_PROGRAM, "levels", uri},
                        {"LC_ALL=C.UTF-8", "CUPS_SERVERBIN=" + folder.path().string()}, 50s);
    EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
    EXPECT_NE(ran.output.find("SUPPLY"), std::string::npos) << ran.output;
  }
}

TEST(LevelsThroughABackend, ThatOnlyRootMayRunSaySo) {
  if (::geteuid() != 0) GTEST_SKIP() << "takes root, to become somebody else";
  // Somebody else may not look into the folder of the build: a copy then, where everybody may.
  namespace fs = std::filesystem;
  const TemporaryFolder folder;
  fs::permissions(folder.path(), fs::perms(0755));
  fs::create_directory(folder.path() / "bin");
  fs::create_directory(folder.path() / "lib");
  fs::copy(MOXSUPPLY_PROGRAM, folder.path() / "bin/moxsupply");
  fs::copy(MOXSUPPLY_MODULE, folder.path() / "lib");
  FilterProcess process(BackChannel::kClosed,
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         folder.path() / "bin/moxsupply", "levels", "usb://Example/Printer"});
  const Shown shown = finish(process);
  EXPECT_EQ(shown.exitStatus, 2);
  EXPECT_EQ(shown.errors,
            "moxsupply levels: only root may run the CUPS backend \"usb\"\n"
            "Run this command again with sudo.\n");
}

TEST(Levels, OnAFullDeviceSayThatTheyCouldNotBeWritten) {
  const SimulatedPrinter printer("laser-mono-toner");
  FilterProcess process(BackChannel::kClosed,
                        {"sh", "-c", R"(exec "$0" levels "$1" --type laser >/dev/full)",
                         MOXSUPPLY_PROGRAM, printer.uri()});
  const Shown shown = finish(process);
  EXPECT_EQ(shown.exitStatus, 2);
  EXPECT_EQ(shown.errors, "moxsupply levels: standard output: No space left on device\n");
}

// A host is typed as it is known.
TEST(LevelsOfAHost, AreThoseOfItsPort9100OrTheOneThatIsGiven) {
  const SimulatedPrinter printer("laser-mono-toner");
  const std::string address = printer.uri().substr(std::string("socket://").size());
  EXPECT_EQ(run({MOXSUPPLY_PROGRAM, "levels", address}).output,
            run({MOXSUPPLY_PROGRAM, "levels", printer.uri()}).output);
  const Ran none = run({MOXSUPPLY_PROGRAM, "levels", "127.77.1.1"}, {"CUPS_SERVER=/nowhere"});
  EXPECT_THAT(none.errors, ::testing::HasSubstr("127.77.1.1 port 9100"));
}

// Where a document is taken, what asks for supplies would come out on paper.
TEST(LevelsOfAPrinter, ThatIsReachedByAPrintProtocolAreNotAskedFor) {
  const SilentPort port;
  for (const std::string& uri :
       {"ipp://" + port.address() + "/ipp/print", "lpd://" + port.address(),
        "http://" + port.address(), "ipps://" + port.address(),
        std::string("dnssd://Printer._ipp._tcp.local/")}) {
    const Ran ran = run({MOXSUPPLY_PROGRAM, "levels", uri, "--deadline", "3"});
    EXPECT_EQ(ran.exitStatus, 2) << uri;
    EXPECT_EQ(ran.output, "");
    EXPECT_THAT(ran.errors, ::testing::StartsWith("moxsupply levels: \"" + uri +
                                                  "\" brings no answers back; nothing was sent\n"));
    EXPECT_THAT(ran.errors, ::testing::HasSubstr("socket://"));
  }
  pollfd called = {.fd = port.listener(), .events = POLLIN, .revents = 0};
  EXPECT_EQ(::poll(&called, 1, 0), 0) << "somebody connected";
}

}  // namespace
}  // namespace moxsupply::testing
